// gen_waves <outdir>: writes the four effect images Commodore.wav, Woosh.wav, Plop.wav, Decrunch.wav.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/sfx/Effects.h"

// Renders all effect images in memory, then writes them into the given directory, creating it if
// needed; exit code 2 means wrong usage, 1 a failed write.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_waves <outdir>\n");
        return 2;
    }
    std::error_code error;
    // A failure is not reported here; it shows when the first file cannot be opened below.
    std::filesystem::create_directories(argv[1], error);
    for (const qv::TWaveImage& image : qv::BuildWaveImages()) {
        const std::string path = std::string(argv[1]) + "/" + image.Name + ".wav";
        std::ofstream file(path, std::ios::binary | std::ios::trunc);
        file.write(reinterpret_cast<const char*>(image.Bytes.data()),
                   static_cast<std::streamsize>(image.Bytes.size()));
        if (!file) {
            std::fprintf(stderr, "gen_waves: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
