// The parts of the child-process calls that are the same everywhere; tools/common/posix/ and
// tools/common/win32/ hold the rest.
#include "tools/common/Process.h"

namespace qv {

std::string QuoteWindowsArgument(const std::string& argument, bool always) {
    if (!always && !argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string q = "\"";
    size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count as escapes only before a quote: there each one is doubled, and the
        // quote gets one of its own.
        q.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        q += c;
    }
    q.append(2 * backslashes, '\\'); // before the closing quote
    return q + '"';
}

} // namespace qv
