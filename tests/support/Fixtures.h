// Shared test fixtures: a scratch working directory, small BMP images, a fixture resource
// catalogue, and a headless run of the whole program on a virtual clock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/Program.h"
#include "assets/Resources.h"
#include "platform/headless/HeadlessVideo.h"
#include "platform/toolkit/Clock.h"

namespace qv::test {

// Makes a fresh directory the working directory for the test's life and restores the old one.
class TScratchDir {
  public:
    TScratchDir();
    ~TScratchDir();
    const std::filesystem::path& Path() const { return FPath; }
    std::vector<std::string> Files() const; // names of the files and links in it, sorted

  private:
    std::filesystem::path FPath, FOld;
};

// The whole file as bytes in a string; empty when it cannot be read.
std::string ReadFileText(const std::filesystem::path& path);

// An 8-bit uncompressed BMP file image; pixel (x, y) = fill(x, y); palette entry i = palette[i].
std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                             uint8_t (*fill)(int32_t x, int32_t y), bool topDown = false);

// A RIFF WAVE image of silence-ish PCM: mono, 8-bit unsigned or 16-bit signed.
std::vector<uint8_t> MakeWave(uint32_t rate, uint16_t bits, uint32_t samples);

// Every resource the program loads at start-up, each small but well-formed, so that start-up can
// be tested without the generated media. Entries can be dropped by name.
class TFixtureCatalogue {
  public:
    TFixtureCatalogue();
    void Drop(std::string_view name);
    // Adds the four effects as short waves of the given length (ms), so that plays really sound
    // and the waiting play really waits.
    void AddWaves(uint32_t ms);
    const TResourceCatalogue& Catalogue();
    std::vector<uint8_t> Bytes(std::string_view name) const;

  private:
    struct TBlob {
        TResourceType Type;
        std::string Name;
        std::vector<uint8_t> Bytes;
    };
    std::vector<TBlob> FBlobs;
    std::unique_ptr<TResourceCatalogue> FCatalogue;
};

// Records the platform calls the program makes, in order.
class TCallLog {
  public:
    TCallLog();
    ~TCallLog();
    std::vector<std::string> Calls;
    // Index of the first call equal to `call`, or -1.
    int IndexOf(std::string_view call) const;
};

// The whole program, headless, on a virtual clock with a fixed seed and audio pulled by nobody.
class THeadlessRun {
  public:
    explicit THeadlessRun(uint32_t seed = 1, int32_t desktopWidth = 640, int32_t desktopHeight = 480);
    ~THeadlessRun();
    TProgram& Program() { return *FProgram; }
    THeadlessVideo& Video() { return *FVideo; }
    TVirtualClock& Clock() { return FClock; }
    void Start() { FProgram->Start(); }
    // Runs loop passes until `presents` more frames have been presented (or the program ended).
    void RunPresents(uint64_t presents, uint64_t maxPasses = 10'000'000);
    void Key(char c);
    int Finish();

  private:
    TVirtualClock FClock;
    THeadlessVideo* FVideo = nullptr;
    std::unique_ptr<TProgram> FProgram;
    bool FFinished = false;
};

} // namespace qv::test
