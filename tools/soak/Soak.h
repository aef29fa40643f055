// The long run: the whole program headless on the virtual clock for a given number of main-scene
// frames with random key presses (tunes and the effects switch), checking at every presented
// frame what must hold for as long as the show runs, and sampling the process's memory.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace qv {

struct TSoakOptions {
    uint64_t MainFrames = 1'000'000; // presented frames of the main scene to run
    uint32_t ShowSeed = 1;           // the program's random seed (ball places and speeds)
    uint32_t KeySeed = 7;            // the key schedule's own seed
    uint32_t MeanKeyGap = 300;       // frames between key presses, on average (gaps 1 .. 2 x this)
    uint64_t SampleEvery = 10'000;   // main-scene frames between memory samples
    size_t MaxViolationsKept = 20;   // the first ones are kept word for word, the rest only counted
};

// Resident set and live heap, in bytes.
struct TMemorySample {
    uint64_t MainFrame = 0; // main-scene frames run when taken
    uint64_t ResidentBytes = 0;
    uint64_t HeapBytes = 0; // live allocations (the sanitizer's count when it owns the heap)
};

struct TSoakReport {
    uint64_t MainFrames = 0, TotalFrames = 0;
    double ShowSeconds = 0; // virtual time at the end
    uint64_t KeyPresses = 0, TuneKeys = 0, EffectToggles = 0, TuneChanges = 0;
    size_t MaxSprites = 0, MaxLetters = 0;
    uint64_t URLWraps = 0, GreetingsWraps = 0, TextWraps = 0, LettersSpawned = 0, BallsReplaced = 0;
    // Taken after the same key ('0', so the same tune is loaded) at the start and at the end.
    TMemorySample Start, End;
    std::vector<TMemorySample> Samples;
    uint64_t ViolationCount = 0;
    std::vector<std::string> Violations; // the first ones, "main frame N: what was wrong"
    int ExitCode = -1;                   // of the program's normal shut-down at the end
    bool Completed = false;              // all frames ran (the program did not stall or end)
};

TMemorySample SampleMemory(uint64_t mainFrame);

// Runs the soak; onSample (optional) hears every memory sample as it is taken.
TSoakReport RunSoak(const TSoakOptions& options,
                    const std::function<void(const TMemorySample&)>& onSample = {});

// The report as the soak tool prints it.
std::string FormatSoakReport(const TSoakOptions& options, const TSoakReport& report);

} // namespace qv
