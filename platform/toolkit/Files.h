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

// Makes the file name hold exactly these bytes and holds it for this run. A regular file that
// holds these bytes already (left by a run that was killed, or written by another copy running in
// the same folder) is used as it is. When the name is free, the bytes go to a fresh temporary file
// beside it first, which then takes the name only if it is still free: the name never holds a
// half-written file. Anything else under the name (a file with other content, a link, a folder, a
// special file) is the user's: it is left as it is, and EFCreateError says what is in the way.
// Temporary files of the name that a killed run left are removed first.
void CreateFileWithBytes(const std::string& fileName, std::span<const uint8_t> bytes);

// Removes a file that CreateFileWithBytes made or used in this run, when it still is that file
// with those bytes and no other running copy uses it (the last copy out removes it). A name this
// run never held is left alone. True when the file was removed.
bool DeleteFileA(const char* fileName);

// Empty when new files can be made in the folder; otherwise why not, as the system says it.
std::string WhyFilesCannotBeCreatedIn(const std::string& dir);

// The full path of a file name relative to the working directory.
std::string ExpandFileName(const std::string& fileName);

} // namespace qv
