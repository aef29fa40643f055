// Storage of the platform observer.
#include "platform/toolkit/Trace.h"

namespace qv {
namespace {
TPlatformObserver& Observer() {
    static TPlatformObserver observer;
    return observer;
}
} // namespace

void SetPlatformObserver(TPlatformObserver observer) { Observer() = std::move(observer); }

void TracePlatformCall(std::string_view event) {
    if (auto& o = Observer()) o(event);
}

void TracePlatformCall(std::string_view call, std::string_view argument) {
    if (auto& o = Observer()) o(std::string(call) + " " + std::string(argument));
}

} // namespace qv
