// POSIX and Windows implementations of the file calls.
#include "platform/toolkit/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "platform/toolkit/Trace.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace qv {
namespace {

std::string SystemErrorText(int error) {
#ifdef _WIN32
    char buffer[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
    std::string s = buffer;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s;
#else
    return std::strerror(error);
#endif
}

[[noreturn]] void RaiseCreateError(const std::string& fileName, int error) {
    throw EFCreateError("Cannot create file \"" + ExpandFileName(fileName) + "\". " + SystemErrorText(error));
}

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

#ifdef _WIN32

bool ClearReadOnlyOfPlainFile(const std::string& fileName, DWORD& before) {
    HANDLE h = CreateFileA(fileName.c_str(), FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                           FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    constexpr DWORD Kept = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    bool cleared = false;
    if (GetFileInformationByHandle(h, &info) && (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
        !(info.dwFileAttributes & Kept) && info.nNumberOfLinks == 1) {
        FILE_BASIC_INFO basic{}; // times of zero stay as they are
        basic.FileAttributes = info.dwFileAttributes & ~FILE_ATTRIBUTE_READONLY;
        if (basic.FileAttributes == 0) basic.FileAttributes = FILE_ATTRIBUTE_NORMAL;
        cleared = SetFileInformationByHandle(h, FileBasicInfo, &basic, sizeof basic) != 0;
        before = info.dwFileAttributes;
    }
    CloseHandle(h);
    return cleared;
}

void CreateFileWithBytes(const std::string& fileName, std::span<const uint8_t> bytes) {
    TracePlatformCall("CreateFile", fileName);
    const std::string temp = TemporaryNameBeside(fileName);
    HANDLE h = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) RaiseCreateError(fileName, static_cast<int>(GetLastError()));
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    const DWORD writeError = GetLastError();
    CloseHandle(h);
    if (!ok) {
        ::DeleteFileA(temp.c_str());
        RaiseCreateError(fileName, static_cast<int>(writeError));
    }
    SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    const auto replace = [&] {
        return MoveFileExA(temp.c_str(), fileName.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    };
    if (replace()) return;
    DWORD e = GetLastError();
    // Windows refuses to rename over a read-only file, where a POSIX rename replaces it: the flag
    // is taken off and the rename tried once more (the flag goes back if that fails too).
    DWORD attributes = 0;
    if (e == ERROR_ACCESS_DENIED && ClearReadOnlyOfPlainFile(fileName, attributes)) {
        if (replace()) return;
        e = GetLastError();
        SetFileAttributesA(fileName.c_str(), attributes);
    }
    ::DeleteFileA(temp.c_str());
    RaiseCreateError(fileName, static_cast<int>(e));
}

bool DeleteFileA(const char* fileName) {
    TracePlatformCall("DeleteFile", fileName);
    return ::DeleteFileA(fileName) != 0;
}

std::string WhyFilesCannotBeCreatedIn(const std::string& dir) {
    // The read-only attribute of a folder does not stop new files, and the access rules that do
    // are the system's to judge: a file is made and deleted again as it closes.
    const std::string probe = TemporaryNameBeside((std::filesystem::path(dir) / "write-check").string());
    const HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return SystemErrorText(static_cast<int>(GetLastError()));
    CloseHandle(h);
    return {};
}

#else

void CreateFileWithBytes(const std::string& fileName, std::span<const uint8_t> bytes) {
    TracePlatformCall("CreateFile", fileName);
    const std::string temp = TemporaryNameBeside(fileName);
    // O_EXCL with O_NOFOLLOW: the temporary name is new and can never be a planted link.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) RaiseCreateError(fileName, errno);
    size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0 && error == 0) error = errno;
    // rename() replaces the name itself: a link planted there is replaced, its target untouched.
    if (error == 0 && ::rename(temp.c_str(), fileName.c_str()) != 0) error = errno;
    if (error != 0) {
        ::unlink(temp.c_str());
        RaiseCreateError(fileName, error);
    }
}

bool DeleteFileA(const char* fileName) {
    TracePlatformCall("DeleteFile", fileName);
    return ::unlink(fileName) == 0;
}

std::string WhyFilesCannotBeCreatedIn(const std::string& dir) {
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return SystemErrorText(errno);
    return {};
}

#endif

} // namespace qv
