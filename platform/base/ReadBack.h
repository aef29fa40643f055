// Reading back a file that the program wrote into its working directory (the font for the font
// table, a module for the player). Whatever may have been put under the name since is met safely:
// the name is opened without blocking and without following a link, and only a regular file of at
// most maxBytes is read, once, in one pass; the caller works on that copy. Anything else is
// refused, and the refusal is said once on standard error (through the reporter).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qv {

// The file's bytes, or nullopt when it is refused (missing, not a regular file, larger than
// maxBytes, unreadable); the refusal is reported once per name and cause.
std::optional<std::vector<uint8_t>> ReadBackFile(const std::string& fileName, uint64_t maxBytes);

// Where refusals go: one line, without its line feed. The default writes it to standard error;
// the toolkit puts the application's title before it. An empty function restores the default.
void SetReadBackReporter(std::function<void(const std::string& line)> reporter);

} // namespace qv
