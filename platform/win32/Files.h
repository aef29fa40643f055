// The part of the file calls that only Windows has.
#pragma once

#include <string>

namespace qv {

// Windows refuses to rename over a read-only file, where a POSIX rename replaces it; the
// replacement takes the flag off first with this. It does so only for a plain read-only file with
// no other name: the flag belongs to the file, not the name, so a file reached through a second
// hard link would lose it under that name too. Directories and links are left alone. True when
// the flag was taken off; `before` then holds the attributes it had.
bool ClearReadOnlyOfPlainFile(const std::string& fileName, unsigned long& before); // a DWORD

} // namespace qv
