// The starter's console on POSIX systems: standard output and error are the starter's already.
#include "platform/base/Console.h"

namespace qv {

void UseTheStartersConsole() {}

} // namespace qv
