// fuzz_seeds <media dir> <corpus dir>: the seed corpora of the fuzz targets, made from the
// project's generated media. Each target gets the media it parses as they are, and small
// well-formed pieces of them (a corner of each picture, the first samples of each effect, the
// font resources out of the font file), so mutations start from valid structure and run fast.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz/Catalogue.h"
#include "platform/audio/RiffWave.h"
#include "platform/toolkit/Bitmap.h"
#include "tools/common/Bmp.h"

namespace fs = std::filesystem;

namespace {

using TBytes = std::vector<uint8_t>;

TBytes ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void WriteAll(const fs::path& p, const TBytes& b) {
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

void Put16(TBytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(TBytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
uint16_t Get16(const TBytes& b, size_t at) {
    return static_cast<uint16_t>(b[at] | (b[at + 1] << 8));
}
uint32_t Get32(const TBytes& b, size_t at) {
    return Get16(b, at) | (uint32_t{Get16(b, at + 2)} << 16);
}

// A w by h piece of the bitmap from (x0, y0), as an 8-bit BMP with the whole palette and the
// original's row order.
TBytes CropBmp(const qv::TBitmap8& bmp, int32_t x0, int32_t y0, int32_t w, int32_t h, bool topDown) {
    TBytes pixels(static_cast<size_t>(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] = bmp.Index(x0 + x, y0 + y);
    return qv::EncodeBmp8(w, h, pixels, bmp.Palette, {.TopDown = topDown, .StoreImageSize = false});
}

// The first samples of an effect as a RIFF WAVE image of the same format.
TBytes CutWave(const qv::TWaveData& wave, size_t samples) {
    const size_t n = std::min(samples, wave.Samples.size());
    const uint16_t bytesPerSample = static_cast<uint16_t>(wave.BitsPerSample / 8);
    TBytes b(44 + n * bytesPerSample, 0);
    std::copy_n("RIFF", 4, b.begin());
    Put32(b, 4, static_cast<uint32_t>(b.size() - 8));
    std::copy_n("WAVEfmt ", 8, b.begin() + 8);
    Put32(b, 16, 16);
    Put16(b, 20, 1);
    Put16(b, 22, 1);
    Put32(b, 24, static_cast<uint32_t>(wave.Rate));
    Put32(b, 28, static_cast<uint32_t>(wave.Rate) * bytesPerSample);
    Put16(b, 32, bytesPerSample);
    Put16(b, 34, static_cast<uint16_t>(wave.BitsPerSample));
    std::copy_n("data", 4, b.begin() + 36);
    Put32(b, 40, static_cast<uint32_t>(n * bytesPerSample));
    for (size_t i = 0; i < n; ++i) {
        if (bytesPerSample == 1)
            b[44 + i] = static_cast<uint8_t>(wave.Samples[i] * 128.0f + 128.0f);
        else
            Put16(b, 44 + 2 * i, static_cast<uint16_t>(static_cast<int16_t>(wave.Samples[i] * 32768.0f)));
    }
    return b;
}

// The font resources (type 0x8008) of a .fon file, cut out through its NE resource table.
std::vector<TBytes> FontResources(const TBytes& fon) {
    std::vector<TBytes> fonts;
    if (fon.size() < 64) return fonts;
    const size_t ne = Get32(fon, 0x3C);
    if (ne + 0x26 > fon.size()) return fonts;
    size_t at = ne + Get16(fon, ne + 0x24);
    const unsigned shift = Get16(fon, at);
    at += 2;
    while (at + 8 <= fon.size() && Get16(fon, at) != 0) {
        const uint16_t type = Get16(fon, at), count = Get16(fon, at + 2);
        at += 8;
        for (uint16_t i = 0; i < count && at + 12 <= fon.size(); ++i, at += 12) {
            const size_t offset = size_t{Get16(fon, at)} << shift,
                         length = size_t{Get16(fon, at + 2)} << shift;
            if (type == 0x8008 && offset + length <= fon.size())
                fonts.emplace_back(fon.begin() + static_cast<long>(offset),
                                   fon.begin() + static_cast<long>(offset + length));
        }
    }
    return fonts;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fuzz_seeds <media dir> <corpus dir>\n");
        return 2;
    }
    const fs::path media = argv[1], corpus = argv[2];
    for (const char* target : {"bmp", "fon", "fnt", "wave", "catalogue", "readback"})
        fs::create_directories(corpus / target);
    size_t written = 0;
    auto seed = [&](const char* target, const std::string& name, const TBytes& bytes) {
        WriteAll(corpus / target / name, bytes);
        ++written;
    };

    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(media))
        if (e.is_regular_file()) files.push_back(e.path());
    std::sort(files.begin(), files.end());

    TBytes catalogue{0};
    std::vector<std::pair<qv::TResourceType, std::string>> names;
    for (const fs::path& p : files) {
        const std::string stem = p.stem().string(), ext = p.extension().string();
        const TBytes bytes = ReadAll(p);
        if (ext == ".bmp") {
            seed("bmp", stem + ".bmp", bytes);
            const qv::TBitmap8 bmp = qv::DecodeBmp(bytes);
            const bool topDown = static_cast<int32_t>(Get32(bytes, 22)) < 0;
            const int32_t w = std::min(bmp.Width, 37), h = std::min(bmp.Height, 21);
            seed("bmp", stem + "-corner.bmp", CropBmp(bmp, 0, 0, w, h, topDown));
            seed("bmp", stem + "-middle.bmp",
                 CropBmp(bmp, (bmp.Width - w) / 2, (bmp.Height - h) / 2, w, h, topDown));
            names.emplace_back(qv::TResourceType::RCData, stem);
        } else if (ext == ".fon") {
            seed("fon", stem + ".fon", bytes);
            TBytes file{0x00}; // the read-back target's first byte: a font
            file.insert(file.end(), bytes.begin(), bytes.end());
            seed("readback", stem + ".fon", file);
            const std::vector<TBytes> fonts = FontResources(bytes);
            for (size_t i = 0; i < fonts.size(); ++i)
                seed("fnt", stem + "-" + std::to_string(i) + ".fnt", fonts[i]);
            names.emplace_back(qv::TResourceType::RCData, "TOPAZ");
        } else if (ext == ".wav") {
            seed("wave", stem + ".wav", bytes);
            qv::TWaveData wave;
            if (qv::ReadRiffWave(bytes.data(), bytes.size(), wave)) {
                seed("wave", stem + "-start.wav", CutWave(wave, 1500));
                seed("wave", stem + "-tiny.wav", CutWave(wave, 7));
            }
            names.emplace_back(qv::TResourceType::FormData, "Wave." + stem);
        } else if (ext == ".xm" || ext == ".mod") {
            // A module, with the flags the program plays it with; its start only, which the player
            // takes as a module cut short, so that mutations stay fast.
            TBytes file{0x8F};
            file.insert(file.end(), bytes.begin(),
                        bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), 16384)));
            seed("readback", stem + ext, file);
            names.emplace_back(qv::TResourceType::RCData, stem);
        } else if (ext == ".txt") {
            names.emplace_back(qv::TResourceType::FormData, stem);
        } else if (ext == ".ico") {
            names.emplace_back(qv::TResourceType::FormData, "Icon");
        } else {
            continue;
        }
        // The catalogue seed: every resource under its name with the first bytes of its medium.
        const TBytes head(bytes.begin(),
                          bytes.begin() + static_cast<long>(std::min<size_t>(bytes.size(), 64)));
        qv::fuzz::AppendEntry(catalogue, names.back().first, names.back().second, head);
        ++catalogue[0];
    }
    // Lookups as the loaders make them, in other cases, of the other type, and of a missing name.
    for (const auto& [type, name] : names) {
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c);
        qv::fuzz::AppendLookup(catalogue, type, name);
        qv::fuzz::AppendLookup(catalogue, type, lower);
        qv::fuzz::AppendLookup(catalogue,
                               type == qv::TResourceType::RCData ? qv::TResourceType::FormData
                                                                 : qv::TResourceType::RCData,
                               name);
    }
    qv::fuzz::AppendLookup(catalogue, qv::TResourceType::RCData, "SC_GRUFF");
    seed("catalogue", "media.cat", catalogue);

    std::printf("fuzz_seeds: %zu seeds from %s\n", written, media.c_str());
    return 0;
}
