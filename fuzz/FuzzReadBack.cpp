// Fuzz target: the program's files as it reads them back from its working directory, with random
// bytes in them: the font through the font table (install, look up, draw, uninstall) and a module
// through the module player (load, play a few milliseconds, free), both through the read-back that
// opens the file without blocking and reads it once. The first byte picks which; the rest is the
// file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "fuzz/FaceChecks.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bassmod.h"
#include "platform/base/ReadBack.h"
#include "platform/headless/NullAudioDevice.h"

namespace {

// One scratch file per process, rewritten for every input.
const std::string& ScratchFile() {
    static const std::string name = [] {
        char path[] = "/tmp/qv-fuzz-readback-XXXXXX";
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

void Font(const uint8_t* data, size_t size) {
    const auto faces = qv::ReadFonFile({data, size});
    qv::TFontTable table;
    const int32_t added = table.AddFile(ScratchFile());
    if (added != (faces ? static_cast<int32_t>(faces->size()) : 0)) std::abort();
    if (faces) {
        const auto found = table.Find(faces->front().FaceName, faces->front().PointSize);
        if (!found || found->FaceName.size() != faces->front().FaceName.size()) std::abort();
        qv::fuzz::ExerciseFace(*found);
    }
    if (table.RemoveFile(ScratchFile()) != faces.has_value()) std::abort();
}

void Module(uint8_t flagsByte) {
    // Flags as the program passes them (ramping, loop, stop notes, surround), picked by the input.
    const qv::DWORD flags =
        (flagsByte & 1 ? qv::BassmodRampSensitive : 0) | (flagsByte & 2 ? qv::BassmodLoop : 0) |
        (flagsByte & 4 ? qv::BassmodStopNotesOnPosition : 0) | (flagsByte & 8 ? qv::BassmodSurround : 0);
    if (!qv::BASSMOD_MusicLoad(0, ScratchFile().c_str(), 0, 0, flags)) return;
    if (!qv::BASSMOD_MusicPlay()) std::abort();
    std::vector<float> out(2 * 512);
    for (int block = 0; block < 4; ++block)
        qv::TAudioOutput::Instance().Render(out.data(), 512);
    qv::BASSMOD_MusicStop();
    qv::TAudioOutput::Instance().Render(out.data(), 512); // the fade-out
    qv::BASSMOD_MusicFree();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The output is rendered on demand here: no sound card.
    qv::TAudioOutput::Instance().SelectSoundCard(qv::CreateNullAudioDevice(22050));
    if (!qv::BASSMOD_Init(-1, 22050, 0)) std::abort();
    qv::SetReadBackReporter([](const std::string&) {}); // a refusal is an answer, not a finding
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    WriteScratch(data + 1, size - 1);
    if (data[0] & 0x80)
        Module(data[0]);
    else
        Font(data + 1, size - 1);
    return 0;
}
