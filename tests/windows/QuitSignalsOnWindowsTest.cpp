// Console events on Windows: Ctrl+C in the program's console asks for the normal shut-down, once.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/Signals.h"

namespace qv {
namespace {

// The console's events come on a thread of their own; the flag is read by the message loop.
bool TakeWithin(int attempts) {
    for (int i = 0; i < attempts; ++i) {
        if (TakeQuitSignal()) return true;
        SwitchToThread();
    }
    return false;
}

TEST(QuitSignalsOnWindowsTest, CtrlCInTheConsoleAsksForTheQuitOnce) {
    // A console of its own, whatever the test was started with: the event goes to every process
    // attached to the console, and only this one is attached to a new one.
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    InstallQuitSignals();
    while (TakeQuitSignal()) {
    }
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    EXPECT_TRUE(TakeWithin(100000000));
    EXPECT_FALSE(TakeQuitSignal()); // taken: the next pass of the loop sees nothing
}

} // namespace
} // namespace qv
