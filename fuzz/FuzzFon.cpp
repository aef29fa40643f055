// Fuzz target: a whole .fon file (NE executable, resource table, font directory and fonts), read
// from memory and, as the font calls read it, from a file that is installed, looked up, drawn
// with and uninstalled again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz/FaceChecks.h"

namespace {

// One scratch file per process, rewritten for every input.
const std::string& ScratchFile() {
    static const std::string name = [] {
        char path[] = "/tmp/qv-fuzz-fon-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0) std::abort();
        close(fd);
        return std::string(path);
    }();
    return name;
}

void WriteScratch(const uint8_t* data, size_t size) {
    std::FILE* f = std::fopen(ScratchFile().c_str(), "wb");
    if (!f) std::abort();
    if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto faces = qv::ReadFonFile({data, size});
    if (faces) {
        if (faces->empty()) std::abort(); // a file without a font is refused, not an empty success
        for (const qv::TRasterFace& face : *faces) {
            qv::fuzz::CheckFace(face);
            qv::fuzz::ExerciseFace(face);
        }
    }

    // The path the program takes: install from the file, find the face by name, draw, uninstall.
    WriteScratch(data, size);
    qv::TFontTable table;
    const int32_t added = table.AddFile(ScratchFile());
    if (added != (faces ? static_cast<int32_t>(faces->size()) : 0)) std::abort();
    if (faces) {
        const auto found = table.Find(faces->front().FaceName, faces->front().PointSize);
        if (!found || found->FaceName.size() != faces->front().FaceName.size()) std::abort();
        qv::fuzz::ExerciseFace(*found);
    }
    if (table.RemoveFile(ScratchFile()) != (faces.has_value())) std::abort();
    if (table.InstalledFaceCount() != 0) std::abort();
    return 0;
}
