// Storage of the platform observer.
#include "platform/toolkit/Trace.h"

#include <cstdio>

#include "platform/base/StartClock.h"

namespace qv {
namespace {
TPlatformObserver& Observer() {
    static TPlatformObserver observer;
    return observer;
}
} // namespace

void SetPlatformObserver(TPlatformObserver observer) {
    Observer() = std::move(observer);
}

// With the start-up probe on, every platform call is also printed with its time.
static void Probe(std::string_view call, std::string_view argument) {
    if (!TimingProbed()) return;
    std::fprintf(stderr, "qv-timing: %8.1f ms %.*s%s%.*s\n", MsSinceProcessStart(),
                 static_cast<int>(call.size()), call.data(), argument.empty() ? "" : " ",
                 static_cast<int>(argument.size()), argument.data());
}

void TracePlatformCall(std::string_view event) {
    Probe(event, {});
    if (auto& o = Observer()) o(event);
}

void TracePlatformCall(std::string_view call, std::string_view argument) {
    Probe(call, argument);
    if (auto& o = Observer()) o(std::string(call) + " " + std::string(argument));
}

} // namespace qv
