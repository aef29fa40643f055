// The file calls on Windows. A running copy holds each of its files open, sharing everything, with
// a shared lock on one byte far beyond its end; the one that gets that byte exclusively at its exit
// is the last one out and removes the file. Windows drops a dead copy's locks with its handles.
#include <windows.h>

#include <algorithm>

#include "platform/base/SystemFiles.h"

namespace qv {
namespace {

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD LockOffsetHigh = 0x7FFFFFFF; // far beyond the end of any of the files: no read is stopped

HANDLE HandleOf(TFileClaim claim) {
    return reinterpret_cast<HANDLE>(claim);
}

bool LockByte(HANDLE h, bool exclusive) {
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    return LockFileEx(h, LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0), 0, 1, 0,
                      &at) != 0;
}

void UnlockByte(HANDLE h) {
    OVERLAPPED at{};
    at.OffsetHigh = LockOffsetHigh;
    UnlockFileEx(h, 0, 1, 0, &at);
}

// A shared lock, waiting a little for a copy that holds the byte exclusively while it removes the file.
bool LockShared(HANDLE h) {
    for (int tries = 0; tries < 400; ++tries) {
        if (LockByte(h, false)) return true;
        Sleep(5);
    }
    return false;
}

// Reads the whole file from its start, at most maxBytes; false when it holds more or a read fails.
bool ReadAll(HANDLE h, uint64_t maxBytes, std::vector<uint8_t>& bytes, DWORD& error) {
    bytes.clear();
    error = 0;
    uint8_t chunk[16384];
    uint64_t at = 0;
    for (;;) {
        OVERLAPPED where{};
        where.Offset = static_cast<DWORD>(at);
        where.OffsetHigh = static_cast<DWORD>(at >> 32);
        DWORD n = 0;
        if (!ReadFile(h, chunk, sizeof chunk, &n, &where)) {
            error = GetLastError();
            if (error == ERROR_HANDLE_EOF) {
                error = 0;
                return true;
            }
            return false;
        }
        if (n == 0) return true;
        if (bytes.size() + n > maxBytes) return false;
        bytes.insert(bytes.end(), chunk, chunk + n);
        at += n;
    }
}

bool Holds(HANDLE h, std::span<const uint8_t> bytes) {
    std::vector<uint8_t> content;
    DWORD error = 0;
    return ReadAll(h, bytes.size(), content, error) &&
           std::equal(content.begin(), content.end(), bytes.begin(), bytes.end());
}

bool IdentityOf(HANDLE h, BY_HANDLE_FILE_INFORMATION& info) {
    return GetFileInformationByHandle(h, &info) != 0;
}

// The name still leads to the file open as h.
bool StillNamed(HANDLE h, const std::string& fileName) {
    BY_HANDLE_FILE_INFORMATION open{}, named{};
    if (!IdentityOf(h, open)) return false;
    const HANDLE n = CreateFileA(fileName.c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (n == INVALID_HANDLE_VALUE) return false;
    const bool same = IdentityOf(n, named) && open.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
                      open.nFileIndexHigh == named.nFileIndexHigh &&
                      open.nFileIndexLow == named.nFileIndexLow;
    CloseHandle(n);
    return same;
}

// Removes the file open as h under fileName, when the name still leads to it; false when it does
// not or Windows refuses (another program has it open without sharing its deletion, say). The
// removal goes through a handle of its own with delete access: the held handle has none, so that
// it never stops other programs from opening the file.
bool RemoveOpenFile(HANDLE h, const std::string& fileName) {
    const HANDLE d = CreateFileA(fileName.c_str(), DELETE | FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (d == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION held{}, named{};
    bool removed = false;
    if (GetFileInformationByHandle(h, &held) && GetFileInformationByHandle(d, &named) &&
        held.dwVolumeSerialNumber == named.dwVolumeSerialNumber &&
        held.nFileIndexHigh == named.nFileIndexHigh && held.nFileIndexLow == named.nFileIndexLow) {
        FILE_DISPOSITION_INFO disposition{};
        disposition.DeleteFile = TRUE;
        removed = SetFileInformationByHandle(d, FileDispositionInfo, &disposition, sizeof disposition) != 0;
    }
    CloseHandle(d);
    return removed;
}

HANDLE OpenExisting(const std::string& fileName) {
    return CreateFileA(fileName.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
}

// Why the file open as h cannot serve as the one holding bytes; empty when it holds them.
std::string WhyNotUsable(HANDLE h, std::span<const uint8_t> bytes) {
    BY_HANDLE_FILE_INFORMATION info{};
    if (!IdentityOf(h, info)) return SystemErrorText(static_cast<int>(GetLastError()));
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) return "A link of that name is in the way";
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return "A folder of that name is in the way";
    if (GetFileType(h) != FILE_TYPE_DISK) return "A special file of that name is in the way";
    const uint64_t size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size != bytes.size() || !Holds(h, bytes))
        return "A file of that name with other content is in the way";
    return {};
}

} // namespace

std::string ClaimFileWithBytes(const std::string& fileName, const std::string& temp,
                               std::span<const uint8_t> bytes, TFileClaim& claim) {
    claim = NoFileClaim;
    for (int round = 0; round < 50; ++round) {
        HANDLE h = OpenExisting(fileName);
        if (h != INVALID_HANDLE_VALUE) {
            std::string why = WhyNotUsable(h, bytes);
            if (!why.empty()) {
                CloseHandle(h);
                return why;
            }
            if (!LockShared(h)) {
                CloseHandle(h);
                return "Another program keeps the file of that name locked";
            }
            if (StillNamed(h, fileName)) {
                claim = reinterpret_cast<TFileClaim>(h);
                return {};
            }
            CloseHandle(h); // removed or replaced meanwhile by another copy: looked at again
            continue;
        }
        const DWORD openError = GetLastError();
        if (openError != ERROR_FILE_NOT_FOUND) return SystemErrorText(static_cast<int>(openError));

        h = CreateFileA(temp.c_str(), GENERIC_READ | GENERIC_WRITE, ShareAll, nullptr, CREATE_NEW,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) return SystemErrorText(static_cast<int>(GetLastError()));
        // Held from the start, so that no other start takes it for a dead run's.
        LockShared(h);
        DWORD written = 0;
        DWORD error = 0;
        if (!WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            error = GetLastError();
        else if (written != bytes.size())
            error = ERROR_DISK_FULL;
        // Without MOVEFILE_REPLACE_EXISTING: the temporary file takes the name only if it is free.
        if (error == 0 && !MoveFileExA(temp.c_str(), fileName.c_str(), MOVEFILE_WRITE_THROUGH))
            error = GetLastError();
        if (error == 0) {
            // The file is in place; the next round claims it under its name as any existing file
            // of the same bytes (Wine keeps a handle opened under the temporary name tied to that
            // name for its removal).
            CloseHandle(h);
            continue;
        }
        RemoveOpenFile(h, temp);
        CloseHandle(h);
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS && error != ERROR_FILE_NOT_FOUND)
            return SystemErrorText(static_cast<int>(error));
    }
    return "The file of that name keeps changing";
}

bool ReleaseFileClaim(const std::string& fileName, std::span<const uint8_t> bytes, TFileClaim claim) {
    if (claim == NoFileClaim) return false;
    const HANDLE h = HandleOf(claim);
    bool removed = false;
    UnlockByte(h);
    if (LockByte(h, true) && Holds(h, bytes)) removed = RemoveOpenFile(h, fileName);
    CloseHandle(h);
    return removed;
}

bool RemoveStaleTemporary(const std::string& temp, std::span<const uint8_t> bytes) {
    const HANDLE h = OpenExisting(temp);
    if (h == INVALID_HANDLE_VALUE) return false;
    bool removed = false;
    BY_HANDLE_FILE_INFORMATION info{};
    std::vector<uint8_t> content;
    DWORD error = 0;
    if (IdentityOf(h, info) &&
        !(info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) &&
        info.nFileSizeHigh == 0 && info.nFileSizeLow <= bytes.size() && LockByte(h, true) &&
        ReadAll(h, bytes.size(), content, error) && std::equal(content.begin(), content.end(), bytes.begin()))
        removed = RemoveOpenFile(h, temp);
    CloseHandle(h);
    return removed;
}

std::string ReadRegularFileOnce(const std::string& fileName, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    const HANDLE h = CreateFileA(fileName.c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND) return "it is missing";
        return SystemErrorText(static_cast<int>(error));
    }
    std::string why;
    BY_HANDLE_FILE_INFORMATION info{};
    DWORD error = 0;
    if (!IdentityOf(h, info)) {
        why = SystemErrorText(static_cast<int>(GetLastError()));
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        why = "it is a link";
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        why = "it is a folder";
    } else if (GetFileType(h) != FILE_TYPE_DISK) {
        why = "it is not a regular file";
    } else if (((static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow) > maxBytes ||
               !ReadAll(h, maxBytes, bytes, error)) {
        why = error != 0 ? SystemErrorText(static_cast<int>(error))
                         : "it is larger than " + std::to_string(maxBytes) + " bytes";
        bytes.clear();
    }
    CloseHandle(h);
    return why;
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

std::string WhyNoMoreOpenFiles() {
    return {}; // Windows has no small limit of open handles to meet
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
