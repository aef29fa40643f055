// The file calls: tracing, temporary names beside the target and the toolkit's error message here,
// the system calls in platform/posix/ or platform/win32/ (SystemFiles.h).
#include "platform/toolkit/Files.h"

#include <cstdio>
#include <filesystem>
#include <random>

#include "platform/toolkit/SystemFiles.h"
#include "platform/toolkit/Trace.h"

namespace qv {
namespace {

std::string TemporaryNameBeside(const std::string& fileName) {
    static std::mt19937_64 gen{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(gen()));
    return fileName + suffix;
}

} // namespace

std::string ExpandFileName(const std::string& fileName) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : full.lexically_normal().string();
}

void CreateFileWithBytes(const std::string& fileName, std::span<const uint8_t> bytes) {
    TracePlatformCall("CreateFile", fileName);
    const int error = ReplaceFileThroughTemporary(fileName, TemporaryNameBeside(fileName), bytes);
    if (error != 0)
        throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " +
                            SystemErrorText(error));
}

bool DeleteFileA(const char* fileName) {
    TracePlatformCall("DeleteFile", fileName);
    return RemoveFileName(fileName);
}

std::string WhyFilesCannotBeCreatedIn(const std::string& dir) {
    return WhyNoNewFilesIn(dir, TemporaryNameBeside((std::filesystem::path(dir) / "write-check").string()));
}

} // namespace qv
