// The module-player functions: one tracker module (MOD or XM, played by libopenmpt) at a time through
// the shared audio output. Plain functions for the GUI thread; every call is harmless without Init.
//
// Flag bits of BASSMOD_MusicLoad:
//   2    sensitive volume ramping: libopenmpt's volume ramping at its recommended strength (without
//        the bit, ramping is off and volume changes are instant);
//   4    loop the module when it reaches its end (without it the module plays once, then silence);
//   256  stop all notes on a change of song position: a loop back to the start and the restart by
//        MusicPlay cut every ringing note (without it the loop is seamless, notes ring on into it);
//   512  surround: a gentle mid/side widening of the module's output (mid lowered to 0.8, side kept,
//        so the image widens and no peak grows).
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

namespace qv {

using BOOL = int32_t;
using DWORD = uint32_t;

constexpr DWORD BassmodRampSensitive = 2;
constexpr DWORD BassmodLoop = 4;
constexpr DWORD BassmodStopNotesOnPosition = 256;
constexpr DWORD BassmodSurround = 512;

// Hears the name of every module-player call as it is made ("BASSMOD_MusicStop", ...), whether or
// not the player is initialised. An empty function removes the observer.
void SetBassmodObserver(std::function<void(std::string_view call)> observer);

// device: -1 for the default output (every value selects it: there is one output). freq: the rate
// asked of the device if the output is not open yet, 0 for 44100 Hz. flags: none are defined (0).
// TRUE when the player is ready; FALSE if already initialised or no output could be opened.
BOOL BASSMOD_Init(int device, DWORD freq, DWORD flags);

// mem FALSE: file is a zero-terminated file name (relative to the working directory); the file is
// read completely here. mem TRUE: file points at the module bytes in memory. offset: first byte of
// the module in the file or memory; length: its byte count, 0 for "to the end" (files only).
// A module already loaded is freed first. TRUE when the module is loaded (stopped, at its start).
BOOL BASSMOD_MusicLoad(BOOL mem, const void* file, DWORD offset, DWORD length, DWORD flags);

// Plays the loaded module from its start, in the background. FALSE when none is loaded.
BOOL BASSMOD_MusicPlay();
// Silences the loaded module. FALSE when none is loaded.
BOOL BASSMOD_MusicStop();
// Stops and releases the loaded module; nothing happens when none is loaded.
void BASSMOD_MusicFree();
// Frees the module and closes the player (and the output, if nothing else uses it).
void BASSMOD_Free();

} // namespace qv
