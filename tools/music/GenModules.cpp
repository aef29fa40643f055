// gen_modules <outdir>: composes the ten tunes and writes MOD01.xm and MOD02.mod .. MOD10.mod.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/music/ModuleWriter.h"
#include "tools/music/Songs.h"

// Turns each song from BuildSongs into file bytes with WriteModule and writes them under the given
// directory, stopping at the first failure. It exits with 2 on wrong arguments and 1 on an
// exception or a failed write; files written before a failure stay.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_modules <outdir>\n");
        return 2;
    }
    try {
        const std::vector<qv::music::TModule> songs = qv::music::BuildSongs();
        for (size_t i = 0; i < songs.size(); ++i) {
            const std::vector<uint8_t> bytes = qv::music::WriteModule(songs[i]);
            const std::string path =
                std::string(argv[1]) + "/" + qv::music::ModuleFileName(static_cast<int>(i));
            std::ofstream out(path, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
            // A failed open ends up here too: it sets the stream's fail state, and the write above
            // then does nothing.
            if (!out) {
                std::fprintf(stderr, "gen_modules: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_modules: %s\n", e.what());
        return 1;
    }
    return 0;
}
