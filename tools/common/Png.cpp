// PNG encoding: 8-bit truecolour with or without alpha, filter none or Up per row, stored or
// zlib-compressed deflate.
#include "tools/common/Png.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace qv {
namespace {

// Builds a PNG image in memory and optionally saves it. Both public encoders go through EncodePng,
// which puts a filter byte before each row, turns the result into a zlib stream and wraps header,
// data and end mark as chunks in that order. The file writers only add pixel conversion and file
// handling around that. Nothing is shared between calls: each step hands its byte vector to the
// next.
void Put32(std::vector<uint8_t>& v, uint32_t x) {
    // Most significant byte first, as PNG and the zlib trailer need: 300 gives 00 00 01 2C.
    for (int s = 24; s >= 0; s -= 8)
        v.push_back(static_cast<uint8_t>(x >> s));
}

void PutChunk(std::vector<uint8_t>& png, const char* type, const uint8_t* data, size_t size) {
    Put32(png, static_cast<uint32_t>(size));
    // Taken after the length, because the CRC covers the type and the data but not the length
    // field.
    const size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    if (size > 0) png.insert(png.end(), data, data + size);
    const uLong crc = crc32(0L, png.data() + start, static_cast<uInt>(size + 4));
    Put32(png, static_cast<uint32_t>(crc));
}

// The zlib stream of raw in stored blocks of at most 65535 bytes: no compression at all.
std::vector<uint8_t> StoredDeflate(const std::vector<uint8_t>& raw) {
    std::vector<uint8_t> z{0x78, 0x01};
    // Each block costs 5 header bytes. The 16 spare ones cover the last block's header, the 2-byte
    // stream header and the 4-byte checksum.
    z.reserve(raw.size() + raw.size() / 65535 * 5 + 16);
    size_t pos = 0;
    // The body runs once even for empty input, since the stream needs a final block. 70000 bytes
    // make blocks of 65535 and 4465, and only the second is marked last.
    do {
        const size_t n = std::min<size_t>(65535, raw.size() - pos);
        const bool last = pos + n == raw.size();
        z.push_back(last ? 1 : 0);
        // Unlike PNG's own fields, the block length goes low byte first, followed by its ones'
        // complement.
        z.push_back(static_cast<uint8_t>(n));
        z.push_back(static_cast<uint8_t>(n >> 8));
        z.push_back(static_cast<uint8_t>(~n));
        z.push_back(static_cast<uint8_t>(~n >> 8));
        z.insert(z.end(), raw.begin() + static_cast<long>(pos), raw.begin() + static_cast<long>(pos + n));
        pos += n;
    } while (pos < raw.size());
    Put32(z, static_cast<uint32_t>(adler32(1L, raw.data(), static_cast<uInt>(raw.size()))));
    return z;
}

std::vector<uint8_t> ZlibDeflate(const std::vector<uint8_t>& raw, int level) {
    z_stream z{};
    deflateInit(&z, level);
    // Room for the worst case lets the single Z_FINISH call below complete. The bound depends on
    // the level, so it is asked after deflateInit.
    std::vector<uint8_t> packed(deflateBound(&z, static_cast<uLong>(raw.size())));
    z.next_in = const_cast<uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    z.next_out = packed.data();
    z.avail_out = static_cast<uInt>(packed.size());
    deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    return packed;
}

// The PNG of 8-bit pixels of `channels` samples each: 3 truecolour, 4 truecolour with alpha.
std::vector<uint8_t> EncodePng(int32_t width, int32_t height, const uint8_t* rgb, int channels,
                               const TPngOptions& options) {
    const size_t stride = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> raw((stride + 1) * height);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = rgb + stride * y;
        uint8_t* out = raw.data() + (stride + 1) * y;
        // With RepeatRows 3, rows 0, 3 and 6 go unfiltered. Row 0 never gets here, so there is
        // always a row above to read.
        if (options.RepeatRows > 1 && y % options.RepeatRows != 0) {
            out[0] = 2; // Up: the difference from the row above
            const uint8_t* above = row - stride;
            // Differences wrap modulo 256 (10 - 250 gives 16) and the reader adds them back, so
            // rows that are not equal still decode exactly.
            for (size_t i = 0; i < stride; ++i)
                out[1 + i] = static_cast<uint8_t>(row[i] - above[i]);
            continue;
        }
        // No filter: dithered pictures pack smaller unfiltered than with any of the predicting
        // filters.
        out[0] = 0;
        std::memcpy(out + 1, row, stride);
    }
    // A negative level never reaches zlib, where -1 would mean its default compression.
    const std::vector<uint8_t> z = options.Level < 0 ? StoredDeflate(raw) : ZlibDeflate(raw, options.Level);

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Signature, header data and the framing of three chunks take 8 + 13 + 36 = 57 bytes.
    png.reserve(z.size() + 64);
    std::vector<uint8_t> header;
    Put32(header, static_cast<uint32_t>(width));
    Put32(header, static_cast<uint32_t>(height));
    // 8 bits, truecolour (2) or truecolour with alpha (6), deflate, no interlace.
    header.insert(header.end(), {8, static_cast<uint8_t>(channels == 4 ? 6 : 2), 0, 0, 0});
    PutChunk(png, "IHDR", header.data(), header.size());
    PutChunk(png, "IDAT", z.data(), z.size());
    PutChunk(png, "IEND", nullptr, 0);
    return png;
}

} // namespace

std::vector<uint8_t> EncodePngRgb(int32_t width, int32_t height, const uint8_t* rgb,
                                  const TPngOptions& options) {
    return EncodePng(width, height, rgb, 3, options);
}

std::vector<uint8_t> EncodePngRgba(int32_t width, int32_t height, const uint8_t* rgba,
                                   const TPngOptions& options) {
    return EncodePng(width, height, rgba, 4, options);
}

bool WritePngRgb(const std::string& path, int32_t width, int32_t height, const uint8_t* rgb,
                 const TPngOptions& options) {
    const auto bytes = EncodePngRgb(width, height, rgb, options);
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that the file is closed even after a short write; it also reports
    // errors from flushing buffered bytes.
    return std::fclose(f) == 0 && ok;
}

bool WritePng(const std::string& path, const TSurface16& surface) {
    // Widened before multiplying, so the size is not computed in 32 bits.
    std::vector<uint8_t> rgb(static_cast<size_t>(surface.Width()) * surface.Height() * 3);
    for (int32_t y = 0; y < surface.Height(); ++y)
        for (int32_t x = 0; x < surface.Width(); ++x) {
            uint8_t* p = &rgb[(static_cast<size_t>(y) * surface.Width() + x) * 3];
            Rgb888From565(surface.At(x, y), p[0], p[1], p[2]);
        }
    return WritePngRgb(path, surface.Width(), surface.Height(), rgb.data());
}

} // namespace qv
