// The POSIX half of the process tests' system calls.
#include "tests/platform/ProcessSystem.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace qv::test {

// Asks Linux's /proc for the running program's folder, the file behind a descriptor and a
// process's state. A held file is passed around as its descriptor number in decimal, the form
// Value() returns and the kind of number OpenFilePath() resolves.
std::string ProgramBesideThis(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

THeldFile::THeldFile(const char* path) {
    // Without that flag the descriptor stays open across exec, so a child program can inherit it
    // under the same number.
    const int fd = ::open(path, O_WRONLY | O_CREAT, 0644); // no O_CLOEXEC
    FOpen = fd >= 0;
    FValue = FOpen ? static_cast<unsigned long long>(fd) : 0;
}

THeldFile::~THeldFile() {
    if (FOpen) ::close(static_cast<int>(FValue));
}

bool THeldFile::IsOpen() const {
    return FOpen;
}
std::string THeldFile::Value() const {
    return std::to_string(FValue);
}

const char PathListSeparator = ':';
const char* const ProgramSuffix = "";
const char* const NullDevice = "/dev/null";

std::vector<TSearchCase> SystemSearchCases(const std::string&, const std::string&) {
    return {};
}

bool OpenFilePath(unsigned long long value, std::string& path) {
    char buffer[4096] = {};
    const std::string link = "/proc/self/fd/" + std::to_string(value);
    // readlink() writes no terminator; the zeroed buffer and its spare last byte supply one.
    if (readlink(link.c_str(), buffer, sizeof buffer - 1) < 0) return false;
    path = buffer;
    return true;
}

bool ProcessRuns(long id) {
    std::ifstream in("/proc/" + std::to_string(id) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), {});
    // The program name may itself contain ')', so the last one ends it: in "7 (a) b) S 1" the
    // state is the S two places on.
    const size_t end = text.rfind(')');
    if (end == std::string::npos || end + 2 >= text.size()) return false;
    return text[end + 2] != 'Z' && text[end + 2] != 'X';
}

void BinaryStandardInput() {}

} // namespace qv::test
