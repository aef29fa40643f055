// The name the program's own lines on standard error begin with ("qvvororeve1: ..."), as Unix
// programs name themselves in their messages. Message boxes keep the application's title as their
// caption; this is only the prefix of the lines. An entry that is another program sets its own.
#pragma once

#include <string>

namespace qv {

const std::string& ProgramName(); // "qvvororeve1" unless set
void SetProgramName(std::string name);

} // namespace qv
