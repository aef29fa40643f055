// Fuzz target: a whole .fon file (NE executable, resource table, font directory and fonts), read
// from memory and every face it yields checked. Measuring and drawing a face is fuzz_fnt's (one
// font resource at a time), and the same bytes as a file in the working directory, through the
// read-back and the font table, are fuzz_readback's: this target stays on the container, fast.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz/FaceChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto faces = qv::ReadFonFile({data, size});
    if (!faces) return 0;
    if (faces->empty()) std::abort(); // a file without a font is refused, not an empty success
    for (const qv::TRasterFace& face : *faces)
        qv::fuzz::CheckFace(face);
    return 0;
}
