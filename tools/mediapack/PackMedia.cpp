// Writes a medium's packed form, checked by unpacking it again:
//   pack_media MEDIUM PACKED
// A stretch of samples is kept raw where gzip at its best makes it no larger than the sample
// coder does: the page's transfer compresses whatever is raw.
#include <zlib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "assets/MediaPack.h"

namespace {

size_t GzipSize(std::span<const uint8_t> bytes) {
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    std::vector<uint8_t> out(size);
    if (compress2(out.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK)
        return bytes.size();
    return size;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: pack_media MEDIUM PACKED\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "pack_media: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> medium{std::istreambuf_iterator<char>(in), {}};
    const auto packed = qv::PackMedium(medium, GzipSize);
    const auto back = qv::UnpackMedium(packed);
    if (!back || *back != medium) {
        std::fprintf(stderr, "pack_media: %s does not unpack to itself\n", argv[1]);
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    if (!out.flush()) {
        std::fprintf(stderr, "pack_media: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
