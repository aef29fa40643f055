// render_module <in> <out.wav> [seconds]: renders a module with libopenmpt to 44.1 kHz 16-bit stereo.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <libopenmpt/libopenmpt.hpp>

namespace {

void PutLe(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: render_module <in> <out.wav> [seconds]\n");
        return 2;
    }
    try {
        std::ifstream in(argv[1], std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        openmpt::module module(bytes);
        constexpr int32_t Rate = 44100;
        // Without a length, one pass of the song as the library measures it.
        const double seconds = argc == 4 ? std::stod(argv[3]) : module.get_duration_seconds();
        const size_t frames = static_cast<size_t>(std::llround(seconds * Rate));
        std::vector<int16_t> pcm;
        pcm.reserve(frames * 2);
        std::vector<float> buffer(2 * 4096);
        size_t done = 0;
        while (done < frames) {
            const size_t want = std::min<size_t>(4096, frames - done);
            const size_t got = module.read_interleaved_stereo(Rate, want, buffer.data());
            if (got == 0) break;
            for (size_t i = 0; i < 2 * got; ++i)
                pcm.push_back(
                    static_cast<int16_t>(std::clamp(std::lround(buffer[i] * 32767.0f), -32768L, 32767L)));
            done += got;
        }
        pcm.resize(frames * 2, 0); // a song shorter than asked ends in silence

        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
        out.write("RIFF", 4);
        PutLe(out, 36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        PutLe(out, 16, 4);
        PutLe(out, 1, 2);
        PutLe(out, 2, 2);
        PutLe(out, Rate, 4);
        PutLe(out, Rate * 4, 4);
        PutLe(out, 4, 2);
        PutLe(out, 16, 2);
        out.write("data", 4);
        PutLe(out, dataBytes, 4);
        for (int16_t v : pcm)
            PutLe(out, static_cast<uint16_t>(v), 2);
        if (!out) {
            std::fprintf(stderr, "render_module: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_module: %s\n", e.what());
        return 1;
    }
    return 0;
}
