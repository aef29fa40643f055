// An optional observer of the platform calls the program makes (font installs, broadcasts, file
// writes and deletions, display set-up, message boxes). Tests use it to check the order of start-up
// and shut-down; without an observer it costs one branch per call.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace qv {

using TPlatformObserver = std::function<void(std::string_view event)>;

void SetPlatformObserver(TPlatformObserver observer);
void TracePlatformCall(std::string_view event);
void TracePlatformCall(std::string_view call, std::string_view argument);

} // namespace qv
