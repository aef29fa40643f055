// What the capture's runs share: the exit codes, how a failure is told, the frame's size and the
// names of the parts the workers make.
#pragma once

#include <cstdint>
#include <string>

#include "tools/capture/Capture.h"
#include "tools/capture/CaptureOptions.h"

namespace qv {

inline constexpr const char* CaptureName = "qvvororeve1-capture";
// After a quit signal the status is QuitExitStatus() (System.h). A worker whose failure may pass
// (its ffmpeg ended by a signal, or gone from its input) ends with ExitMayPass.
inline constexpr int ExitDone = 0, ExitFailed = 1, ExitUsage = 2, ExitMayPass = 75;
// How long ffmpeg may take to finish its file after a quit signal.
inline constexpr int QuitGraceMs = 3000;

// Prints "qvvororeve1-capture: message" to stderr and returns code.
int Fail(int code, const std::string& message);
// "123 frames (2.05 s)".
std::string SecondsText(uint64_t frames);
// The end of a capture whose frames are all written: an interrupted one says how many it kept; a
// whole one names its files when a terminal watches. Returns the exit code.
int Kept(uint64_t frames, bool interrupted, bool terminal, const std::string& picture,
         const std::string& wav);

class TLeftoverGuard;
// Tells the guard the files the show writes into the working directory (its font and tunes) that
// are not there yet, for it to remove should the capture be killed.
void GuardShowFiles(TLeftoverGuard& guard);

TCaptureSettings SettingsOf(const TCaptureOptions& options);
int32_t FrameWidth(const TCaptureOptions& options);
int32_t FrameHeight(const TCaptureOptions& options);

// The video parts' container: NUT for MKV (exact 1/60 s times), MPEG-TS for MP4.
std::string SegmentExtension(TCaptureFormat format);

// The names of a part's files in the workers' shared folder: its video, the mark of the worker
// that took it (a folder: making one is atomic everywhere, so exactly one worker gets it) and the
// number of frames its video holds, written once the video is finished.
std::string ChunkName(uint64_t chunk, const std::string& suffix);

} // namespace qv
