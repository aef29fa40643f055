// The operating system's half of the file calls (Files.h, ReadBack.h), implemented in
// platform/posix/ and platform/win32/; the build links the one of its system. These do only what
// the system does: tracing, temporary names and the toolkit's error messages stay with the callers
// in Files.cpp and ReadBack.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace qv {

// A claim on one of the program's files: an open handle on the file, held until the claim is
// released. It also tells other running copies of the program in the same folder that the file is
// in use (a shared lock); the system drops it by itself when a copy dies.
using TFileClaim = intptr_t;
constexpr TFileClaim NoFileClaim = -1;

// Makes fileName hold exactly bytes and claims it. A regular file that holds exactly these bytes
// already (left by an earlier run, or another copy's) is claimed as it is. When nothing is there,
// the bytes go to temp first (a name that must not exist yet, made new, never opened through a
// link), which is then moved to fileName only if that name is still free. Anything else under the
// name (a file with other bytes, a link, a folder, a special file) is left alone. Empty on success
// with the claim set; otherwise the cause in words, and temp is gone again.
std::string ClaimFileWithBytes(const std::string& fileName, const std::string& temp,
                               std::span<const uint8_t> bytes, TFileClaim& claim);

// Gives a claim up. The file is removed when no other copy claims it any more and fileName is still
// the claimed file, holding bytes; otherwise it stays. True when it was removed.
bool ReleaseFileClaim(const std::string& fileName, std::span<const uint8_t> bytes, TFileClaim claim);

// Removes a temporary file that a run died writing: only a regular file that nobody holds and whose
// content is the start of bytes. True when it was removed.
bool RemoveStaleTemporary(const std::string& temp, std::span<const uint8_t> bytes);

// Opens fileName without blocking and without following a link, and reads it whole if it is a
// regular file of at most maxBytes. Empty on success; otherwise why not, in words.
std::string ReadRegularFileOnce(const std::string& fileName, uint64_t maxBytes, std::vector<uint8_t>& bytes);

// Empty when new files can be made in dir; otherwise why not, as the system says it. probe is a
// fresh name in dir that the check may create and delete again.
std::string WhyNoNewFilesIn(const std::string& dir, const std::string& probe);

// The system's text for one of its error codes.
std::string SystemErrorText(int error);

// Empty while the process can still open a few more files; otherwise why not, in the system's words
// ("Too many open files"): for a failure elsewhere (such as a display server that could not be
// reached) whose own report would not say it.
std::string WhyNoMoreOpenFiles();

} // namespace qv
