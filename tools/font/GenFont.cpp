// gen_font <outdir>: writes the Topaz raster font file <outdir>/topaz.fon.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "tools/font/FonWriter.h"
#include "tools/font/TopazArt.h"

namespace {

// Builds the face description in memory and saves it as a font file. TopazFace joins the metrics
// with the glyph rows, BuildFixedFon checks and packs them, and main writes the bytes under a
// temporary name before renaming. Any standard exception on the way ends in one message and exit
// code 1.
qv::TFixedFace TopazFace() {
    qv::TFixedFace s;
    s.FaceName = "Topaz";
    s.Copyright = "Topaz 8x8 raster face, drawn for QVVororEve1";
    s.ModuleName = "TOPAZ";
    s.Description = "FONTRES 100,96,96:Topaz 6";
    s.Points = 6; // 8 pixels at 96 dots per inch
    s.VertRes = s.HorizRes = 96;
    s.Height = 8;
    s.Ascent = 7;
    s.Weight = 400;
    s.CharSet = 0;
    s.FirstChar = 32;
    s.LastChar = 255;
    s.DefaultChar = 32;
    s.BreakChar = 32;
    // Glyphs come in code order from 32, as Rows needs: 224 glyphs of 8 rows give 1792 bytes. A
    // range or height that disagrees makes BuildFixedFon throw.
    for (const qv::TTopazGlyph& g : qv::MakeTopazGlyphs())
        s.Rows.insert(s.Rows.end(), g.begin(), g.end());
    return s;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: gen_font <outdir>\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> fon = qv::BuildFixedFon(TopazFace());
        const std::string path = std::string(argv[1]) + "/topaz.fon";
        const std::string temp = path + ".tmp";
        {
            // The inner block closes the stream, flushing it, before the rename.
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(fon.data()), static_cast<std::streamsize>(fon.size()));
            if (!out) throw std::runtime_error("cannot write " + temp);
        }
        if (std::rename(temp.c_str(), path.c_str()) != 0)
            throw std::runtime_error("cannot rename to " + path);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "gen_font: %s\n", e.what());
        return 1;
    }
    return 0;
}
