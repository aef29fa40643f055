// A 44.1 kHz 16-bit stereo RIFF WAVE file written as it grows, its header kept up to date so that
// the file stays a valid wave up to the last patch even when the writer never gets to close it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qv {

// Where a capture's sound goes: 16-bit stereo frames at 44.1 kHz, in order.
class IAudioSink {
  public:
    virtual ~IAudioSink() = default;
    // False once anything failed; Error() says what.
    virtual bool Append(const int16_t* stereo, size_t frames) = 0;
    // Called once a second of frames: makes what was written so far usable (a WAV's header).
    virtual bool Checkpoint() { return true; }
    // True when a failed Append gave up because a quit was asked for, not because of an error.
    virtual bool Interrupted() const { return false; }
    virtual std::string Error() const = 0;
};

class TWavWriter final : public IAudioSink {
  public:
    static constexpr uint32_t Rate = 44100; // Hz
    static constexpr uint32_t Channels = 2;
    static constexpr uint32_t BytesPerFrame = Channels * 2;
    static constexpr size_t HeaderBytes = 44;

    TWavWriter() = default;
    ~TWavWriter();
    TWavWriter(const TWavWriter&) = delete;
    TWavWriter& operator=(const TWavWriter&) = delete;

    // Creates (or empties) the file and writes a header for no samples.
    bool Open(const std::string& path);
    bool IsOpen() const { return FFile != nullptr; }
    // Appends interleaved stereo float frames, clipped to -1..1 and rounded to 16 bits.
    bool AppendFloat(const float* stereo, size_t frames);
    bool Append(const int16_t* stereo, size_t frames) override;
    bool Checkpoint() override { return Patch(); }
    // Cuts the file back to its first `frames` frames (no effect when it holds fewer).
    bool Truncate(uint64_t frames);
    // Writes the current length into the header.
    bool Patch();
    // Patches and closes; false when anything failed since Open.
    bool Close();
    // Closes the file holding its first `frames` frames, or fewer when fewer reached the disk
    // (after a failed write, such as on a full disk), with a header that says so. Works also after
    // a failure; false when the file could not be cut or patched. Frames() then counts them.
    bool CloseAt(uint64_t frames);

    uint64_t Frames() const { return FFrames; }
    const std::string& Path() const { return FPath; }
    std::string Error() const override { return FError; }

  private:
    bool Fail(const char* what);

    std::FILE* FFile = nullptr;
    std::string FPath, FError;
    uint64_t FFrames = 0; // stereo frames written
    bool FFailed = false;
};

// 16-bit sample of a float sample: clipped to -1..1, scaled by 32767 and rounded to nearest.
int16_t PcmFromFloat(float x);

} // namespace qv
