// The program's name for its messages.
#include "platform/base/ProgramName.h"

namespace qv {
namespace {
std::string& Name() {
    static std::string name = "qvvororeve1";
    return name;
}
} // namespace

const std::string& ProgramName() {
    return Name();
}

void SetProgramName(std::string name) {
    Name() = std::move(name);
}

} // namespace qv
