// File creation and deletion in the working directory, as the program's asset files need them.
#pragma once

#include <span>
#include <stdexcept>
#include <string>

namespace qv {

// The toolkit's file-creation error: "Cannot create file "<full path>". <cause>"
class EFCreateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Replaces (or creates) the file name with exactly these bytes. The bytes go to a fresh temporary
// file beside it first, which is then renamed over the name: a symbolic link or other file planted
// under the name is replaced, never followed, and the name never holds a half-written file.
// Raises EFCreateError when the file cannot be created.
void CreateFileWithBytes(const std::string& fileName, std::span<const uint8_t> bytes);

// Removes the file if it exists (a link is removed, not its target). Returns true on success.
bool DeleteFileA(const char* fileName);

// Empty when new files can be made in the folder; otherwise why not, as the system says it.
std::string WhyFilesCannotBeCreatedIn(const std::string& dir);

// The full path of a file name relative to the working directory.
std::string ExpandFileName(const std::string& fileName);

} // namespace qv
