// A child program for the process tests; what it saw goes into a report file.
//   process_probe args REPORT ARG...   writes each ARG, each followed by a NUL byte
//   process_probe input REPORT         reads its standard input to the end; writes "<bytes> <hash>"
//   process_probe exit N               ends with status N without reading anything
//   process_probe handle H NAME        status 1 when H (a file descriptor, or a Windows handle in
//                                      decimal) is open in this process on a file named NAME, else 0
//   process_probe parent REPORT        starts "process_probe sleep" as its child, writes the child's
//                                      process id, and waits for ever
//   process_probe sleep N              waits N seconds
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "tests/platform/ProcessSystem.h"
#include "tools/common/Process.h"

namespace {

bool Report(const char* path, const std::string& text) {
    std::FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
    return std::fclose(f) == 0 && ok;
}

// The same number may name another file of this process; only the file itself counts.
bool IsOpenOn(unsigned long long value, const std::string& name) {
    std::string p;
    if (!qv::test::OpenFilePath(value, p)) return false;
    return p.size() > name.size() && p.compare(p.size() - name.size(), name.size(), name) == 0 &&
           (p[p.size() - name.size() - 1] == '/' || p[p.size() - name.size() - 1] == '\\');
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 100;
    const std::string mode = argv[1];
    if (mode == "args") {
        std::string all;
        for (int i = 3; i < argc; ++i)
            all.append(argv[i]).push_back('\0');
        return Report(argv[2], all) ? 0 : 101;
    }
    if (mode == "input") {
        qv::test::BinaryStandardInput();
        uint64_t bytes = 0, hash = 1469598103934665603ull; // FNV-1a
        char buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) {
            for (size_t i = 0; i < n; ++i)
                hash = (hash ^ static_cast<uint8_t>(buffer[i])) * 1099511628211ull;
            bytes += n;
        }
        return Report(argv[2], std::to_string(bytes) + " " + std::to_string(hash)) ? 0 : 101;
    }
    if (mode == "exit") return std::atoi(argv[2]);
    if (mode == "sleep") {
        std::this_thread::sleep_for(std::chrono::seconds(std::atoi(argv[2])));
        return 0;
    }
    if (mode == "parent") {
        qv::TChildProcess child;
        if (!child.Start({qv::test::ProgramBesideThis("process_probe"), "sleep", "600"},
                         qv::TChildInput::Nothing))
            return 102;
        if (!Report(argv[2], std::to_string(child.Id()))) return 101;
        std::this_thread::sleep_for(std::chrono::seconds(600));
        return 0;
    }
    if (mode == "handle" && argc == 4) return IsOpenOn(std::strtoull(argv[2], nullptr, 10), argv[3]) ? 1 : 0;
    return 100;
}
