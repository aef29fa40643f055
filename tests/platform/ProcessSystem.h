// What the child-process tests and their probe need of the operating system, one half per system
// (posix/ or win32/, chosen by the build): where the probe lies, an inheritable file, the PATH's
// separator and the null device, and which file an inherited handle is open on.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace qv::test {

// The full path of a program built beside the running one; `name` without the system's suffix.
std::string ProgramBesideThis(const std::string& name);

// A file opened for writing that a child would inherit unless the start keeps it back; Value()
// is its descriptor or handle in decimal, as the probe's "handle" mode takes it.
class THeldFile {
  public:
    explicit THeldFile(const char* path);
    ~THeldFile();
    THeldFile(const THeldFile&) = delete;
    THeldFile& operator=(const THeldFile&) = delete;
    bool IsOpen() const;
    std::string Value() const;

  private:
    unsigned long long FValue;
    bool FOpen;
};

extern const char PathListSeparator;
// "" or ".exe": what a program file's name ends in.
extern const char* const ProgramSuffix;
extern const char* const NullDevice;

// Further PATH lists under which "ffmpeg" must be found in `here`/c (the system's own forms:
// quoted folders, a name given with its suffix); `abc` is the plain list a/b/c.
struct TSearchCase {
    std::string Name;
    std::string PathList;
};
std::vector<TSearchCase> SystemSearchCases(const std::string& here, const std::string& abc);

// The path of the file that descriptor or handle `value` of this process is open on; false when
// it names no open disk file.
bool OpenFilePath(unsigned long long value, std::string& path);
// True while the process with this id runs (one that has ended, reaped or not, does not).
bool ProcessRuns(long id);
// Standard input as bytes, untranslated.
void BinaryStandardInput();

} // namespace qv::test
