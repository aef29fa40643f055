// The Windows half of the process tests' system calls.
#include "tests/platform/ProcessSystem.h"

#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <windows.h>

namespace qv::test {

// Works on Win32 handles: a held file is passed around as its handle's value in decimal, and
// OpenFilePath() casts such a number back to a handle to ask for its path. Process checks open a
// handle of their own and close it again.
std::string ProgramBesideThis(const std::string& name) {
    char self[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    return (std::filesystem::path(self).parent_path() / (name + ".exe")).string();
}

THeldFile::THeldFile(const char* path) {
    // TRUE makes the handle inheritable, so a child created with handle inheritance gets it under
    // the same value.
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    // Share mode 0 makes other opens of the file fail while this handle is held.
    const HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, &inherit, CREATE_ALWAYS, 0, nullptr);
    FOpen = h != INVALID_HANDLE_VALUE;
    FValue = FOpen ? static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(h)) : 0;
}

THeldFile::~THeldFile() {
    if (FOpen) CloseHandle(reinterpret_cast<HANDLE>(static_cast<uintptr_t>(FValue)));
}

bool THeldFile::IsOpen() const {
    return FOpen;
}
std::string THeldFile::Value() const {
    return std::to_string(FValue);
}

const char PathListSeparator = ';';
const char* const ProgramSuffix = ".exe";
const char* const NullDevice = "NUL";

// Folders in quotes (as installers write them), empty entries, and a name given with .exe.
std::vector<TSearchCase> SystemSearchCases(const std::string& here, const std::string& abc) {
    return {{"ffmpeg", ";\"" + here + "\\c\";"}, {"ffmpeg.exe", abc}};
}

bool OpenFilePath(unsigned long long value, std::string& path) {
    const auto h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(value));
    // Pipes, consoles and invalid handles stop here, before a path is asked for.
    if (GetFileType(h) != FILE_TYPE_DISK) return false;
    char buffer[4096] = {};
    if (GetFinalPathNameByHandleA(h, buffer, sizeof buffer - 1, 0) == 0) return false;
    path = buffer;
    return true;
}

bool ProcessRuns(long id) {
    const HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(id));
    if (!h) return false;
    // A process handle becomes signalled when the process ends, so a zero wait that times out
    // means it still runs.
    const bool runs = WaitForSingleObject(h, 0) == WAIT_TIMEOUT;
    CloseHandle(h);
    return runs;
}

void BinaryStandardInput() {
    // Text mode would turn CR LF into LF and take Ctrl+Z as the end of the input.
    _setmode(_fileno(stdin), _O_BINARY);
}

} // namespace qv::test
