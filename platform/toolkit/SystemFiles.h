// The operating system's half of the file calls (Files.h), implemented in platform/posix/ and
// platform/win32/; the build links the one of its system. These do only what the system does:
// tracing, temporary names and the toolkit's error messages stay with the callers in Files.cpp.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

// Writes bytes into temp, a name that must not exist yet (it is made new, never opened through a
// link), then renames it over fileName, replacing whatever that name was. 0 on success; otherwise
// the system's error code, and temp is gone again.
int ReplaceFileThroughTemporary(const std::string& fileName, const std::string& temp,
                                std::span<const uint8_t> bytes);

// Removes the name (a link, not its target). True on success.
bool RemoveFileName(const char* fileName);

// Empty when new files can be made in dir; otherwise why not, as the system says it. probe is a
// fresh name in dir that the check may create and delete again.
std::string WhyNoNewFilesIn(const std::string& dir, const std::string& probe);

// The system's text for one of its error codes.
std::string SystemErrorText(int error);

} // namespace qv
