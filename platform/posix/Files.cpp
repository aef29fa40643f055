// The file calls on POSIX systems. A running copy holds a shared flock() on each of its files; the
// one that gets the lock exclusively at its exit is the last one out and removes them. A copy that
// dies loses its locks with its descriptors.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

#include "platform/base/SystemFiles.h"

namespace qv {
namespace {

constexpr int OpenForReading = O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Reads the whole of fd from its start, at most maxBytes; false when it holds more or a read fails
// (errno then says why; 0 for too large).
bool ReadAll(int fd, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    uint8_t chunk[16384];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            errno = 0;
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
        at += n;
    }
}

// True when fd holds exactly bytes. Compared a chunk at a time, without a copy: this runs at the
// exit too, where a process short of memory must still be able to remove its files.
bool Holds(int fd, std::span<const uint8_t> bytes) {
    uint8_t chunk[16384];
    off_t at = 0;
    for (;;) {
        const ssize_t n = ::pread(fd, chunk, sizeof chunk, at);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return static_cast<size_t>(at) == bytes.size();
        if (static_cast<size_t>(at) + static_cast<size_t>(n) > bytes.size() ||
            std::memcmp(chunk, bytes.data() + at, static_cast<size_t>(n)) != 0)
            return false;
        at += n;
    }
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The status of the file open as fd, which is now called fileName. Emscripten's in-memory file
// system (the browser's) answers fstat() by the name the file was opened under, which fails once
// it was renamed; there the page's program is the only one on that file system, so the name's own
// status stands in for it.
int StatOfOpen([[maybe_unused]] int fd, [[maybe_unused]] const std::string& fileName, struct stat& st) {
#ifdef __EMSCRIPTEN__
    return ::lstat(fileName.c_str(), &st);
#else
    return ::fstat(fd, &st);
#endif
}

// The name still leads to the file open as fd (nobody removed or replaced it meanwhile).
bool StillNamed(int fd, const std::string& fileName) {
    struct stat open {
    }, named{};
    return StatOfOpen(fd, fileName, open) == 0 && ::lstat(fileName.c_str(), &named) == 0 &&
           SameFile(open, named);
}

// A shared lock, waiting a little for a copy that holds the file exclusively while it removes it.
bool LockShared(int fd) {
    for (int tries = 0; tries < 400; ++tries) {
        if (::flock(fd, LOCK_SH | LOCK_NB) == 0) return true;
        if (errno != EWOULDBLOCK && errno != EINTR) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

std::string KindOfSpecialFile(mode_t mode) {
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
    return "a special file";
}

// The kind of what is under the name when it is a special file; empty otherwise. For a name that
// cannot even be opened: a socket answers "No such device or address", which names nothing.
std::string SpecialFileUnder(const std::string& fileName) {
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ||
        S_ISLNK(st.st_mode))
        return {};
    return KindOfSpecialFile(st.st_mode);
}

// Why the file open as fd cannot serve as the one holding bytes; empty when it holds them.
std::string WhyNotUsable(int fd, std::span<const uint8_t> bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return SystemErrorText(errno);
    if (S_ISDIR(st.st_mode)) return "A folder of that name is in the way";
    if (!S_ISREG(st.st_mode))
        return "A special file of that name (" + KindOfSpecialFile(st.st_mode) + ") is in the way";
    if (static_cast<uint64_t>(st.st_size) != bytes.size() || !Holds(fd, bytes))
        return "A file of that name with other content is in the way";
    return {};
}

// Moves temp to fileName unless that name exists; errno EEXIST when it does.
int MoveIntoFreeName(const std::string& temp, const std::string& fileName) {
#if defined(__linux__)
    if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, fileName.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
    // A second name made only where none exists, then the temporary one taken away.
    if (::link(temp.c_str(), fileName.c_str()) == 0) {
        ::unlink(temp.c_str());
        return 0;
    }
    const int linkError = errno;
    if (linkError != EMLINK && linkError != EPERM && linkError != ENOSYS && linkError != EOPNOTSUPP)
        return linkError;
    // A file system without second names (the browser's in-memory one, FAT): the name is looked at,
    // then taken. Not atomic, but only a program that makes the same name at the same instant
    // could slip in between.
    struct stat st {};
    if (::lstat(fileName.c_str(), &st) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(temp.c_str(), fileName.c_str()) == 0 ? 0 : errno;
}

int WriteAll(int fd, std::span<const uint8_t> bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

} // namespace

std::string ClaimFileWithBytes(const std::string& fileName, const std::string& temp,
                               std::span<const uint8_t> bytes, TFileClaim& claim) {
    claim = NoFileClaim;
    // Each round either claims, refuses, or finds the name changed under it by another copy (which
    // just wrote or removed the same file) and looks again.
    for (int round = 0; round < 50; ++round) {
        const int fd = ::open(fileName.c_str(), OpenForReading);
        if (fd >= 0) {
            std::string why = WhyNotUsable(fd, bytes);
            if (!why.empty()) {
                ::close(fd);
                return why;
            }
            if (!LockShared(fd)) {
                ::close(fd);
                return "Another program keeps the file of that name locked";
            }
            if (StillNamed(fd, fileName)) {
                claim = fd;
                return {};
            }
            ::close(fd); // removed or replaced meanwhile by another copy: looked at again
            continue;
        }
        const int openError = errno;
        if (openError == ELOOP) return "A symbolic link of that name is in the way";
        if (openError != ENOENT) {
            const std::string kind = SpecialFileUnder(fileName);
            if (!kind.empty()) return "A special file of that name (" + kind + ") is in the way";
        }
        if (openError == EACCES) {
            struct stat st {};
            if (::lstat(fileName.c_str(), &st) == 0)
                return "A file of that name that cannot be read is in the way";
        }
        if (openError != ENOENT) return SystemErrorText(openError);

        // O_EXCL with O_NOFOLLOW: the temporary name is new and can never be a planted link.
        const int tfd = ::open(temp.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (tfd < 0) return SystemErrorText(errno);
        // Held from the start, so that no other start takes it for a dead run's.
        ::flock(tfd, LOCK_SH);
        int error = StillNamed(tfd, temp) ? WriteAll(tfd, bytes) : ENOENT;
        if (error == 0) error = MoveIntoFreeName(temp, fileName);
        if (error == 0) {
            claim = tfd;
            return {};
        }
        if (StillNamed(tfd, temp)) ::unlink(temp.c_str());
        ::close(tfd);
        if (error != EEXIST && error != ENOENT) return SystemErrorText(error);
    }
    return "The file of that name keeps changing";
}

bool ReleaseFileClaim(const std::string& fileName, std::span<const uint8_t> bytes, TFileClaim claim) {
    if (claim == NoFileClaim) return false;
    const int fd = static_cast<int>(claim);
    bool removed = false;
    // Exclusively only when no other copy holds it; a failed try leaves this copy with no lock,
    // so of two copies leaving at once one always gets it.
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        struct stat st {};
        if (StillNamed(fd, fileName) && StatOfOpen(fd, fileName, st) == 0 && S_ISREG(st.st_mode) &&
            static_cast<uint64_t>(st.st_size) == bytes.size() && Holds(fd, bytes))
            removed = ::unlink(fileName.c_str()) == 0;
    }
    ::close(fd);
    return removed;
}

bool RemoveStaleTemporary(const std::string& temp, std::span<const uint8_t> bytes) {
    const int fd = ::open(temp.c_str(), OpenForReading);
    if (fd < 0) return false;
    bool removed = false;
    struct stat st {};
    std::vector<uint8_t> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<uint64_t>(st.st_size) <= bytes.size() &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ReadAll(fd, bytes.size(), content) &&
        std::equal(content.begin(), content.end(), bytes.begin()) && StillNamed(fd, temp))
        removed = ::unlink(temp.c_str()) == 0;
    ::close(fd);
    return removed;
}

std::string ReadRegularFileOnce(const std::string& fileName, uint64_t maxBytes, std::vector<uint8_t>& bytes) {
    bytes.clear();
    // Non-blocking open, so a FIFO planted under the name cannot stall the program.
    const int fd = ::open(fileName.c_str(), OpenForReading);
    if (fd < 0) {
        const int openError = errno;
        if (openError == ELOOP) return "it is a symbolic link";
        if (openError == ENOENT) return "it is missing";
        const std::string kind = SpecialFileUnder(fileName);
        if (!kind.empty()) return "it is " + kind + ", not a regular file";
        return SystemErrorText(openError);
    }
    std::string why;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        why = SystemErrorText(errno);
    } else if (S_ISDIR(st.st_mode)) {
        why = "it is a folder";
    } else if (!S_ISREG(st.st_mode)) {
        why = "it is " + KindOfSpecialFile(st.st_mode) + ", not a regular file";
    } else if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        why = "it is larger than " + std::to_string(maxBytes) + " bytes";
    } else if (!ReadAll(fd, maxBytes, bytes)) {
        why =
            errno != 0 ? SystemErrorText(errno) : "it is larger than " + std::to_string(maxBytes) + " bytes";
        bytes.clear();
    }
    ::close(fd);
    return why;
}

std::string WhyNoNewFilesIn(const std::string& dir, const std::string&) {
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return SystemErrorText(errno);
    return {};
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

std::string WhyNoMoreOpenFiles() {
    // A connection to a server, a library loaded, a file read: each takes a descriptor or two.
    constexpr int Few = 4;
    int fds[Few];
    int opened = 0, error = 0;
    for (; opened < Few; ++opened) {
        fds[opened] = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (fds[opened] < 0) {
            error = errno;
            break;
        }
    }
    for (int i = 0; i < opened; ++i)
        ::close(fds[i]);
    return error == EMFILE || error == ENFILE ? SystemErrorText(error) : std::string();
}

} // namespace qv
