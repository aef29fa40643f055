// Test fixtures shared by the program-level tests.
#include "tests/support/Fixtures.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <random>

#include "platform/headless/NullAudioDevice.h"
#include "platform/toolkit/Forms.h"
#include "platform/toolkit/Trace.h"
#include "tools/common/Bmp.h"

namespace qv::test {

namespace fs = std::filesystem;

// The generator is static and seeded once per process, so several scratch directories made in one
// process draw successive numbers for their names. The old working directory has to be read before
// the switch, since the destructor goes back to it.
TScratchDir::TScratchDir() {
    static std::mt19937_64 gen{std::random_device{}()};
    FOld = fs::current_path();
    FPath = fs::temp_directory_path() / ("qv-test-" + std::to_string(gen()));
    fs::create_directories(FPath);
    fs::current_path(FPath);
}

// Leaves the directory before removing it, because some systems refuse to delete a current
// directory. Owner rights are added back in case a test took them away. The error_code overloads
// report failures without throwing, which a destructor must not do.
TScratchDir::~TScratchDir() {
    std::error_code ec;
    fs::current_path(FOld, ec);
    fs::permissions(FPath, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(FPath, ec);
}

std::vector<std::string> TScratchDir::Files() const {
    std::vector<std::string> names;
    std::error_code ec;
    // is_directory follows links, so the symlink test keeps a link to a directory in the list
    // while real directories are left out. A directory that can't be opened gives an empty list.
    for (const auto& e : fs::directory_iterator(FPath, ec))
        if (!e.is_directory() || e.is_symlink()) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFileText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

namespace {
// Stores the low byte first, as RIFF fields need; v must already reach at + 1, since nothing is
// grown here.
void Put16(std::vector<uint8_t>& v, size_t at, uint16_t x) {
    v[at] = static_cast<uint8_t>(x);
    v[at + 1] = static_cast<uint8_t>(x >> 8);
}
void Put32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}
} // namespace

std::vector<uint8_t> MakeBmp(int32_t width, int32_t height, const std::vector<uint32_t>& palette,
                             uint8_t (*fill)(int32_t, int32_t), bool topDown) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = fill(x, y);
    // biSizeImage stays 0, which the loader must accept for an uncompressed picture.
    return EncodeBmp8(width, height, pixels, palette, {.TopDown = topDown, .StoreImageSize = false});
}

std::vector<uint8_t> MakeWave(uint32_t rate, uint16_t bits, uint32_t samples) {
    // A 44-byte header precedes the samples. For example, 2205 samples of 16 bits make 4410 data
    // bytes, a vector of 4454 bytes and a RIFF size of 4446, which leaves out the first tag and
    // the size field itself.
    const uint32_t bytes = samples * (bits / 8);
    std::vector<uint8_t> w(44 + bytes);
    auto tag = [&](size_t at, const char* t) { std::copy(t, t + 4, w.begin() + static_cast<long>(at)); };
    tag(0, "RIFF");
    Put32(w, 4, static_cast<uint32_t>(w.size() - 8));
    tag(8, "WAVE");
    tag(12, "fmt ");
    Put32(w, 16, 16);
    Put16(w, 20, 1);
    Put16(w, 22, 1);
    Put32(w, 24, rate);
    Put32(w, 28, rate * (bits / 8));
    Put16(w, 32, static_cast<uint16_t>(bits / 8));
    Put16(w, 34, bits);
    tag(36, "data");
    Put32(w, 40, bytes);
    for (uint32_t i = 0; i < samples; ++i) {
        // Flips every 20 samples, starting low: samples 0 to 19 get -20, 20 to 39 get 20. As 8-bit
        // data, unsigned around 128, that is 108 and 148; as 16-bit data it is scaled to -2000 and
        // 2000.
        const int v = (i / 20) % 2 ? 20 : -20; // a quiet square wave
        if (bits == 8)
            w[44 + i] = static_cast<uint8_t>(128 + v);
        else
            Put16(w, 44 + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(v * 100)));
    }
    return w;
}

void TFixtureCatalogue::AddWaves(uint32_t ms) {
    FBlobs.push_back({TResourceType::FormData, "Wave.Commodore", MakeWave(22050, 16, 22050 * ms / 1000)});
    for (const char* name : {"Wave.Woosh", "Wave.Plop", "Wave.Decrunch"})
        FBlobs.push_back({TResourceType::FormData, name, MakeWave(11025, 8, 11025 * ms / 1000)});
    // Discards the catalogue built from the earlier list, so that the next Catalogue() call
    // includes the waves.
    FCatalogue.reset();
}

TFixtureCatalogue::TFixtureCatalogue() {
    const std::vector<uint32_t> palette{0x000000, 0x0000FF, 0x00FF00, 0xFF0000, 0xFFFFFF};
    // Squares of 4 by 4 pixels cycle through palette entries 1 to 4: (0, 0) gives 1, (4, 0) gives
    // 2, and (12, 4) gives 1 again.
    auto checker = [](int32_t x, int32_t y) -> uint8_t {
        return static_cast<uint8_t>(1 + ((x / 4 + y / 4) % 4));
    };
    auto bmp = [&](const char* name, int32_t w, int32_t h) {
        FBlobs.push_back({TResourceType::RCData, name, MakeBmp(w, h, palette, checker)});
    };
    bmp("BALLANIM", 798, 114);
    bmp("BIGLOGO", 624, 185);
    bmp("BACKGROUND", 640, 480);
    bmp("BALLSHRINK", 798, 114);
    bmp("BIGFONT", 2520, 81);
    FBlobs.push_back({TResourceType::RCData, "C64RULES", MakeBmp(640, 480, palette, checker, true)});
    bmp("SC_LOGO", 240, 81);
    bmp("SC_DILDO", 180, 81);
    bmp("SC_GRUFFO", 120, 81);
    FBlobs.push_back({TResourceType::RCData, "TOPAZ", std::vector<uint8_t>{'M', 'Z', 0, 0}});
    for (int i = 1; i <= 10; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "MOD%02d", i);
        std::vector<uint8_t> bytes(64 + i, static_cast<uint8_t>(i));
        FBlobs.push_back({TResourceType::RCData, name, bytes});
    }
    auto text = [&](const char* name, const std::string& s) {
        FBlobs.push_back({TResourceType::FormData, name, std::vector<uint8_t>(s.begin(), s.end())});
    };
    text("MainScrollerMemo", "                        hello \"world\"!\r\nline two\r\n");
    text("URLScrollerMemo", "links:\r\nwww.example.org\r\n\r\nmore:\r\nwww.example.net\r\n");
    text("GreetingsScrollerMemo", "Greetings to everyone!\r\n.......... \r\n");
}

void TFixtureCatalogue::Drop(std::string_view name) {
    FBlobs.erase(std::remove_if(FBlobs.begin(), FBlobs.end(), [&](const TBlob& b) { return b.Name == name; }),
                 FBlobs.end());
    FCatalogue.reset();
}

// Built on first use and kept until Drop or AddWaves discards it, so the returned reference holds
// only until then.
const TResourceCatalogue& TFixtureCatalogue::Catalogue() {
    if (!FCatalogue) {
        std::vector<TResourceEntry> entries;
        for (const auto& b : FBlobs)
            entries.push_back({b.Type, b.Name, LangGerman, b.Bytes});
        FCatalogue = std::make_unique<TResourceCatalogue>(std::move(entries));
    }
    return *FCatalogue;
}

std::vector<uint8_t> TFixtureCatalogue::Bytes(std::string_view name) const {
    for (const auto& b : FBlobs)
        if (b.Name == name) return b.Bytes;
    return {};
}

// The observer captures this, so the destructor has to withdraw it before the object goes.
TCallLog::TCallLog() {
    SetPlatformObserver([this](std::string_view e) { Calls.emplace_back(e); });
}

TCallLog::~TCallLog() {
    SetPlatformObserver(nullptr);
}

int TCallLog::IndexOf(std::string_view call) const {
    for (size_t i = 0; i < Calls.size(); ++i)
        if (Calls[i] == call) return static_cast<int>(i);
    return -1;
}

THeadlessRun::THeadlessRun(uint32_t seed, int32_t desktopWidth, int32_t desktopHeight) {
    auto video = std::make_unique<THeadlessVideo>();
    video->DesktopWidth = desktopWidth;
    video->DesktopHeight = desktopHeight;
    // Taken before ownership moves into the config; moving the unique_ptr leaves the object where
    // it is.
    FVideo = video.get();
    TPlatformConfig config;
    config.Clock = &FClock;
    config.Video = std::move(video);
    config.RandomSeed = seed;
    config.SoundCard = CreateNullAudioDevice();
    FProgram = std::make_unique<TProgram>(std::move(config));
}

THeadlessRun::~THeadlessRun() {
    if (!FFinished) Finish();
}

// The target counts from the frames already presented: at 10, asking for 5 runs until 15.
// maxPasses ends the loop if the program stops presenting.
void THeadlessRun::RunPresents(uint64_t presents, uint64_t maxPasses) {
    const uint64_t target = FVideo->PresentCount + presents;
    for (uint64_t i = 0; i < maxPasses && FVideo->PresentCount < target && !FProgram->Terminated(); ++i)
        FProgram->Step();
}

void THeadlessRun::Key(char c) {
    Application().PostKeyChar(static_cast<uint8_t>(c));
}

int THeadlessRun::Finish() {
    // Set first, so the destructor does not finish the program again even if a step throws.
    FFinished = true;
    // Messages still queued are handled before the quit request that ends the loop.
    if (!FProgram->Terminated()) Application().Terminate();
    while (!FProgram->Terminated())
        FProgram->Step();
    return FProgram->Finish();
}

} // namespace qv::test
