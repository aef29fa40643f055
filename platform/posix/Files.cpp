// The file calls on POSIX systems.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/toolkit/SystemFiles.h"

namespace qv {

int ReplaceFileThroughTemporary(const std::string& fileName, const std::string& temp,
                                std::span<const uint8_t> bytes) {
    // O_EXCL with O_NOFOLLOW: the temporary name is new and can never be a planted link.
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return errno;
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
    if (error != 0) ::unlink(temp.c_str());
    return error;
}

bool RemoveFileName(const char* fileName) {
    return ::unlink(fileName) == 0;
}

std::string WhyNoNewFilesIn(const std::string& dir, const std::string&) {
    if (::access(dir.c_str(), W_OK | X_OK) != 0) return SystemErrorText(errno);
    return {};
}

std::string SystemErrorText(int error) {
    return std::strerror(error);
}

} // namespace qv
