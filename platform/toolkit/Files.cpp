// The file calls: tracing, temporary names beside the target, the files this program holds and
// the toolkit's error message here, the system calls in platform/posix/ or platform/win32/
// (SystemFiles.h).
#include "platform/toolkit/Files.h"

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <vector>

#include "platform/base/SystemFiles.h"
#include "platform/toolkit/Trace.h"

namespace qv {
namespace {

// Temporary files are named "<name>.qvvororeve1-<16 hex digits>.tmp", so that a later start knows
// them for its own. Older runs named them "<name>.<16 hex digits>.tmp".
constexpr const char* TemporaryMark = ".qvvororeve1-";

std::string TemporaryNameBeside(const std::string& fileName) {
    static std::mt19937_64 gen{std::random_device{}()};
    char suffix[48];
    std::snprintf(suffix, sizeof suffix, "%s%016llx.tmp", TemporaryMark,
                  static_cast<unsigned long long>(gen()));
    return fileName + suffix;
}

bool IsHexRun(const std::string& s, size_t at, size_t count) {
    if (s.size() < at + count) return false;
    for (size_t i = at; i < at + count; ++i)
        if (!std::isxdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// A name that a run of this program gives the temporary files of fileName (only the name's last
// part is looked at).
bool IsTemporaryNameOf(const std::string& candidate, const std::string& baseName) {
    if (candidate.size() <= baseName.size() || candidate.compare(0, baseName.size(), baseName) != 0)
        return false;
    const std::string rest = candidate.substr(baseName.size());
    const std::string mark = TemporaryMark;
    const size_t at =
        rest.compare(0, mark.size(), mark) == 0 ? mark.size() : (rest[0] == '.' ? 1 : std::string::npos);
    return at != std::string::npos && rest.size() == at + 16 + 4 && IsHexRun(rest, at, 16) &&
           rest.compare(at + 16, 4, ".tmp") == 0;
}

// Temporary files of fileName that a run died writing (killed between creating and renaming).
void RemoveStaleTemporariesOf(const std::string& fileName, std::span<const uint8_t> bytes) {
    const std::filesystem::path path(fileName);
    const std::filesystem::path dir =
        path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
    const std::string base = path.filename().string();
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
        const std::string name = entry.path().filename().string();
        if (IsTemporaryNameOf(name, base)) RemoveStaleTemporary((dir / name).string(), bytes);
    }
}

// The files this run holds, by the name they were made under, with the bytes they must hold.
struct THeldFile {
    TFileClaim Claim = NoFileClaim;
    std::vector<uint8_t> Bytes;
};

std::map<std::string, THeldFile>& HeldFiles() {
    static std::map<std::string, THeldFile> held;
    return held;
}

} // namespace

std::string ExpandFileName(const std::string& fileName) {
    std::error_code ec;
    const auto full = std::filesystem::absolute(fileName, ec);
    return ec ? fileName : full.lexically_normal().string();
}

void CreateFileWithBytes(const std::string& fileName, std::span<const uint8_t> bytes) {
    TracePlatformCall("CreateFile", fileName);
    auto& held = HeldFiles();
    if (auto it = held.find(fileName); it != held.end()) {
        ReleaseFileClaim(fileName, it->second.Bytes, it->second.Claim);
        held.erase(it);
    }
    RemoveStaleTemporariesOf(fileName, bytes);
    TFileClaim claim = NoFileClaim;
    const std::string why = ClaimFileWithBytes(fileName, TemporaryNameBeside(fileName), bytes, claim);
    if (!why.empty()) throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " + why);
    held[fileName] = {claim, std::vector<uint8_t>(bytes.begin(), bytes.end())};
}

bool DeleteFileA(const char* fileName) {
    TracePlatformCall("DeleteFile", fileName);
    auto& held = HeldFiles();
    const auto it = held.find(fileName);
    if (it == held.end()) return false; // never this program's: left alone
    const bool removed = ReleaseFileClaim(it->first, it->second.Bytes, it->second.Claim);
    held.erase(it);
    return removed;
}

std::string WhyFilesCannotBeCreatedIn(const std::string& dir) {
    return WhyNoNewFilesIn(dir, TemporaryNameBeside((std::filesystem::path(dir) / "write-check").string()));
}

} // namespace qv
