// Growing WAVE file with a patched header.
#include "tools/capture/WavWriter.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <vector>

namespace qv {

namespace {

// Writes 16-bit stereo samples behind a 44-byte header whose two size fields are rewritten as the
// data grows. Open comes first; Append adds at the end and counts in FFrames, and Patch derives
// both sizes from that count. The first failure sets FFailed, which stops further appends, cuts
// and patches until the next Open. CloseAt still works then, because it reopens the file by its
// path.
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// A RIFF size field cannot exceed 32 bits; a longer file keeps the largest value that fits.
uint32_t DataBytes(uint64_t frames) {
    const uint64_t bytes = frames * TWavWriter::BytesPerFrame;
    // Leaves room for the 36 header bytes that the RIFF size also counts. The cap is rounded down
    // to whole frames: 4294967259 becomes 4294967256.
    const uint64_t limit = 0xFFFFFFFFull - 36;
    return static_cast<uint32_t>(bytes < limit ? bytes : limit - limit % TWavWriter::BytesPerFrame);
}

} // namespace

int16_t PcmFromFloat(float x) {
    // NaN fails both range checks below and would reach lrintf, which has no defined result for
    // it.
    if (std::isnan(x)) return 0;
    if (x <= -1.0f) return -32767;
    if (x >= 1.0f) return 32767;
    return static_cast<int16_t>(std::lrintf(x * 32767.0f));
}

TWavWriter::~TWavWriter() {
    if (FFile) Close();
}

bool TWavWriter::Fail(const char* what) {
    // Only the first failure's message is kept. errno is read here, so Fail has to be called
    // before anything else can change it.
    if (!FFailed) FError = std::string(what) + " '" + FPath + "': " + std::strerror(errno);
    FFailed = true;
    return false;
}

bool TWavWriter::Open(const std::string& path) {
    if (FFile) Close();
    FPath = path;
    FFrames = 0;
    FFailed = false;
    FError.clear();
    FFile = std::fopen(path.c_str(), "wb+");
    if (!FFile) return Fail("cannot write");
    uint8_t header[HeaderBytes] = {};
    std::memcpy(header, "RIFF", 4);
    std::memcpy(header + 8, "WAVEfmt ", 8);
    Put32(header + 16, 16);
    Put16(header + 20, 1); // PCM
    Put16(header + 22, Channels);
    Put32(header + 24, Rate);
    Put32(header + 28, Rate * BytesPerFrame);
    Put16(header + 32, BytesPerFrame);
    Put16(header + 34, 16);
    std::memcpy(header + 36, "data", 4);
    if (std::fwrite(header, 1, sizeof header, FFile) != sizeof header) return Fail("cannot write");
    return Patch();
}

bool TWavWriter::AppendFloat(const float* stereo, size_t frames) {
    int16_t pcm[2048];
    while (frames > 0) {
        const size_t n = frames < 1024 ? frames : 1024;
        for (size_t i = 0; i < 2 * n; ++i)
            pcm[i] = PcmFromFloat(stereo[i]);
        if (!Append(pcm, n)) return false;
        stereo += 2 * n;
        frames -= n;
    }
    return true;
}

bool TWavWriter::Append(const int16_t* stereo, size_t frames) {
    if (!FFile || FFailed) return false;
    uint8_t bytes[4096];
    while (frames > 0) {
        const size_t n = frames < 1024 ? frames : 1024;
        for (size_t i = 0; i < 2 * n; ++i)
            Put16(bytes + 2 * i, static_cast<uint16_t>(stereo[i]));
        // Counted in whole frames, and FFrames grows only after a full chunk, so after a short
        // write the file may hold more than FFrames says.
        if (std::fwrite(bytes, BytesPerFrame, n, FFile) != n) return Fail("cannot write");
        FFrames += n;
        stereo += 2 * n;
        frames -= n;
    }
    return true;
}

bool TWavWriter::Truncate(uint64_t frames) {
    if (!FFile || FFailed) return false;
    if (frames >= FFrames) return true;
    // Buffered samples must reach the file before it is resized by path, or a later flush would
    // write them past the cut.
    if (std::fflush(FFile) != 0) return Fail("cannot write");
    std::error_code ec;
    std::filesystem::resize_file(FPath, HeaderBytes + frames * BytesPerFrame, ec);
    if (ec) {
        // Fail takes its reason from errno, which the error_code overload need not set.
        errno = ec.value();
        return Fail("cannot shorten");
    }
    FFrames = frames;
    if (std::fseek(FFile, 0, SEEK_END) != 0) return Fail("cannot write");
    return Patch();
}

bool TWavWriter::Patch() {
    if (!FFile || FFailed) return false;
    uint8_t size[4];
    const uint32_t data = DataBytes(FFrames);
    // The RIFF size counts everything after its first 8 bytes: one second of sound is 176400 data
    // bytes, so 176436 here.
    Put32(size, 36 + data);
    if (std::fseek(FFile, 4, SEEK_SET) != 0 || std::fwrite(size, 1, 4, FFile) != 4)
        return Fail("cannot write");
    Put32(size, data);
    if (std::fseek(FFile, 40, SEEK_SET) != 0 || std::fwrite(size, 1, 4, FFile) != 4)
        return Fail("cannot write");
    // Back to the end, so that the next Append does not overwrite the start of the samples.
    if (std::fseek(FFile, 0, SEEK_END) != 0 || std::fflush(FFile) != 0) return Fail("cannot write");
    return true;
}

bool TWavWriter::CloseAt(uint64_t frames) {
    if (FFile) {
        std::fflush(FFile);
        std::fclose(FFile); // what could not be written is dropped with the buffer
        FFile = nullptr;
    }
    std::error_code ec;
    const uintmax_t size = std::filesystem::file_size(FPath, ec);
    if (ec || size < HeaderBytes) return false;
    // The division drops a frame that was only partly written.
    const uint64_t onDisk = (size - HeaderBytes) / BytesPerFrame;
    // The smallest count wins: asked for 1000, with 900 on disk and 880 counted, 880 are kept.
    FFrames = std::min<uint64_t>({frames, onDisk, FFrames});
    std::filesystem::resize_file(FPath, HeaderBytes + FFrames * BytesPerFrame, ec);
    if (ec) return false;
    // This mode keeps the contents, where "wb" would empty the file.
    std::FILE* f = std::fopen(FPath.c_str(), "r+b");
    if (!f) return false;
    uint8_t size4[4];
    const uint32_t data = DataBytes(FFrames);
    Put32(size4, 36 + data);
    bool ok = std::fseek(f, 4, SEEK_SET) == 0 && std::fwrite(size4, 1, 4, f) == 4;
    Put32(size4, data);
    ok = ok && std::fseek(f, 40, SEEK_SET) == 0 && std::fwrite(size4, 1, 4, f) == 4;
    return std::fclose(f) == 0 && ok;
}

bool TWavWriter::Close() {
    if (!FFile) return !FFailed;
    // The result can be ignored because a failure is recorded in FFailed, which the return value
    // reads.
    Patch();
    if (std::fclose(FFile) != 0) Fail("cannot write");
    FFile = nullptr;
    return !FFailed;
}

} // namespace qv
