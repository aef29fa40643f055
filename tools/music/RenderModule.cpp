// render_module <in> <out.wav> [seconds] [--rate hz] [--solo c,c,...]: renders a module with
// libopenmpt to 16-bit stereo (44.1 kHz unless asked), all channels or only the listed ones.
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
#include <libopenmpt/libopenmpt_ext.hpp>

namespace {

// Emits the lowest `bytes` bytes of the value, least significant first, so the WAV comes out
// little-endian whatever the host's byte order. 44100 is 0xAC44, so in four bytes it goes out as
// 44 AC 00 00.
void PutLe(std::ofstream& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out.put(static_cast<char>((value >> (8 * i)) & 0xFF));
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args;
    int32_t rate = 44100;
    std::string solo;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if ((a == "--rate" || a == "--solo") && i + 1 < argc) {
            if (a == "--rate")
                rate = std::stoi(argv[i + 1]);
            else
                solo = argv[i + 1];
            ++i;
        } else {
            args.push_back(a);
        }
    }
    if (args.size() != 2 && args.size() != 3) {
        std::fprintf(stderr, "usage: render_module <in> <out.wav> [seconds] [--rate hz] [--solo c,c,...]\n");
        return 2;
    }
    try {
        std::ifstream in(args[0], std::ios::binary);
        const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        // The ext class is needed for get_interface, through which channels are muted below. Data
        // the library cannot load makes the constructor throw, which ends in the catch block with
        // exit code 1.
        openmpt::module_ext module(bytes);
        if (!solo.empty()) {
            auto* interactive =
                static_cast<openmpt::ext::interactive*>(module.get_interface(openmpt::ext::interactive_id));
            std::vector<bool> keep(module.get_num_channels(), false);
            // Channel numbers count from 0. For "0,2" the first pass reads "0" and moves to index
            // 2; the second finds no comma, so min gives the string's end, reads "2" and leaves
            // the loop. Numbers beyond the module's channels are ignored.
            for (size_t from = 0; from < solo.size();) {
                const size_t comma = std::min(solo.find(',', from), solo.size());
                const int c = std::stoi(solo.substr(from, comma - from));
                if (c >= 0 && c < static_cast<int>(keep.size())) keep[c] = true;
                from = comma + 1;
            }
            for (size_t c = 0; c < keep.size(); ++c)
                interactive->set_channel_mute_status(static_cast<int32_t>(c), !keep[c]);
        }
        // Without a length, one pass of the song as the library measures it.
        const double seconds = args.size() == 3 ? std::stod(args[2]) : module.get_duration_seconds();
        // A frame is one left and right pair: 2 seconds at 44100 Hz are 88200 frames, or 176400
        // values in pcm.
        const size_t frames = static_cast<size_t>(std::llround(seconds * rate));
        std::vector<int16_t> pcm;
        pcm.reserve(frames * 2);
        std::vector<float> buffer(2 * 4096);
        size_t done = 0;
        while (done < frames) {
            const size_t want = std::min<size_t>(4096, frames - done);
            const size_t got = module.read_interleaved_stereo(rate, want, buffer.data());
            if (got == 0) break;
            // The float mix can pass full scale, so it is clamped before narrowing, which would
            // otherwise wrap into loud clicks: 1.2 scales to about 39320 and is stored as 32767.
            for (size_t i = 0; i < 2 * got; ++i)
                pcm.push_back(
                    static_cast<int16_t>(std::clamp(std::lround(buffer[i] * 32767.0f), -32768L, 32767L)));
            done += got;
        }
        pcm.resize(frames * 2, 0); // a song shorter than asked ends in silence

        std::ofstream out(args[1], std::ios::binary | std::ios::trunc);
        const uint32_t dataBytes = static_cast<uint32_t>(pcm.size() * 2);
        out.write("RIFF", 4);
        // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of
        // the data chunk's header, then the samples.
        PutLe(out, 36 + dataBytes, 4);
        out.write("WAVEfmt ", 8);
        // A 16-byte format body: PCM, two channels, the rate, bytes per second, bytes per frame
        // and bits per sample. At 44100 Hz the bytes per second are 176400.
        PutLe(out, 16, 4);
        PutLe(out, 1, 2);
        PutLe(out, 2, 2);
        PutLe(out, static_cast<uint32_t>(rate), 4);
        PutLe(out, static_cast<uint32_t>(rate) * 4, 4);
        PutLe(out, 4, 2);
        PutLe(out, 16, 2);
        out.write("data", 4);
        PutLe(out, dataBytes, 4);
        for (int16_t v : pcm)
            PutLe(out, static_cast<uint16_t>(v), 2);
        if (!out) {
            std::fprintf(stderr, "render_module: cannot write %s\n", args[1].c_str());
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "render_module: %s\n", e.what());
        return 1;
    }
    return 0;
}
