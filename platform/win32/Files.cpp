// The file calls on Windows.
#include "platform/win32/Files.h"

#include <windows.h>

#include "platform/toolkit/SystemFiles.h"

namespace qv {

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

int ReplaceFileThroughTemporary(const std::string& fileName, const std::string& temp,
                                std::span<const uint8_t> bytes) {
    HANDLE h =
        CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (h == INVALID_HANDLE_VALUE) return static_cast<int>(GetLastError());
    DWORD written = 0;
    const BOOL ok = WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    const DWORD writeError = GetLastError();
    CloseHandle(h);
    if (!ok) {
        ::DeleteFileA(temp.c_str());
        return static_cast<int>(writeError);
    }
    SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
    const auto replace = [&] {
        return MoveFileExA(temp.c_str(), fileName.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    };
    if (replace()) return 0;
    DWORD e = GetLastError();
    // Windows refuses to rename over a read-only file, where a POSIX rename replaces it: the flag
    // is taken off and the rename tried once more (the flag goes back if that fails too).
    DWORD attributes = 0;
    if (e == ERROR_ACCESS_DENIED && ClearReadOnlyOfPlainFile(fileName, attributes)) {
        if (replace()) return 0;
        e = GetLastError();
        SetFileAttributesA(fileName.c_str(), attributes);
    }
    ::DeleteFileA(temp.c_str());
    return static_cast<int>(e);
}

bool RemoveFileName(const char* fileName) {
    return ::DeleteFileA(fileName) != 0;
}

std::string WhyNoNewFilesIn(const std::string&, const std::string& probe) {
    // The read-only attribute of a folder does not stop new files, and the access rules that do
    // are the system's to judge: a file is made and deleted again as it closes.
    const HANDLE h = CreateFileA(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (h == INVALID_HANDLE_VALUE) return SystemErrorText(static_cast<int>(GetLastError()));
    CloseHandle(h);
    return {};
}

std::string SystemErrorText(int error) {
    char buffer[512] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   static_cast<DWORD>(error), 0, buffer, sizeof buffer, nullptr);
    std::string s = buffer;
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' || s.back() == '.'))
        s.pop_back();
    return s;
}

} // namespace qv
