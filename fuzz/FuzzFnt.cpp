// Fuzz target: one font resource (raster font format 2.00 or 3.00) as the reader takes it from a
// font file: header, character table, face name and glyph bits.
#include <cstddef>
#include <cstdint>

#include "fuzz/FaceChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (auto face = qv::ReadFntResource({data, size})) {
        qv::fuzz::CheckFace(*face);
        qv::fuzz::ExerciseFace(*face);
    }
    return 0;
}
