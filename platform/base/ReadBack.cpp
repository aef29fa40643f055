// The read-back of the program's own files: the system's half opens and reads (SystemFiles.h),
// this half words the refusal and says it once.
#include "platform/base/ReadBack.h"

#include <cstdio>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

#include "platform/base/SystemFiles.h"

namespace qv {
namespace {

// ReadBackFile returns the bytes ReadRegularFileOnce gathered, or turns its cause into one line
// for the reporter. The reporter and the refusals already said sit in one process-wide TReporter,
// whose lock guards both.
struct TReporter {
    std::mutex Lock;
    std::function<void(const std::string&)> Report;
    std::set<std::pair<std::string, std::string>> Said; // name and cause
};

TReporter& Reporter() {
    static TReporter reporter;
    return reporter;
}

} // namespace

std::optional<std::vector<uint8_t>> ReadBackFile(const std::string& fileName, uint64_t maxBytes) {
    std::vector<uint8_t> bytes;
    const std::string why = ReadRegularFileOnce(fileName, maxBytes, bytes);
    if (why.empty()) return bytes;
    TReporter& r = Reporter();
    std::function<void(const std::string&)> report;
    {
        std::lock_guard<std::mutex> hold(r.Lock);
        // The pair is entered before the line is written, so of two threads refused alike only one
        // goes on. The same name with another cause is said again.
        if (!r.Said.emplace(fileName, why).second) return std::nullopt;
        // The copy is called after the lock is released, so a reporter may itself call back into
        // this file without deadlock.
        report = r.Report;
    }
    std::error_code ec;
    const std::filesystem::path full = std::filesystem::absolute(fileName, ec);
    const std::string shown = ec ? fileName : full.lexically_normal().string();
    const std::string line = "cannot read back \"" + shown + "\": " + why;
    if (report)
        report(line);
    else
        std::fprintf(stderr, "%s\n", line.c_str());
    return std::nullopt;
}

void SetReadBackReporter(std::function<void(const std::string& line)> reporter) {
    std::lock_guard<std::mutex> hold(Reporter().Lock);
    Reporter().Report = std::move(reporter);
}

} // namespace qv
