// Console events on Windows: Ctrl+C in the program's console asks for the normal shut-down, once.
#include <gtest/gtest.h>

#include <windows.h>

#include "platform/base/Signals.h"

namespace qv {
namespace {

// The console's events come on a thread of their own; the flag is read by the message loop.
// Generous: a busy machine may take a while to run the handler's thread.
bool TakeWithinSeconds(ULONGLONG seconds) {
    const ULONGLONG deadline = GetTickCount64() + seconds * 1000;
    while (GetTickCount64() < deadline) {
        if (TakeQuitSignal()) return true;
        Sleep(1);
    }
    return false;
}

class QuitSignalsOnWindowsTest : public ::testing::Test {
  public:
    static void SetUpTestSuite() {
        // A console of its own, whatever the test was started with: the event goes to every
        // process attached to the console, and only this one is attached to a new one.
        FreeConsole();
        ASSERT_TRUE(AllocConsole()) << GetLastError();
        InstallQuitSignals();
    }
};

// (Ctrl+Break takes the same path; Wine cannot send it to a console's process group 0.)
TEST_F(QuitSignalsOnWindowsTest, CtrlCAsksForTheQuitOnce) {
    while (TakeQuitSignal()) {
    }
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    EXPECT_TRUE(TakeWithinSeconds(60));
    EXPECT_FALSE(TakeQuitSignal()); // taken: the next pass of the loop sees nothing
}

} // namespace
} // namespace qv
