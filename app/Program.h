// The program's entry as a library: the intro's main() runs it on the desktop; tests and the
// capture tool run the very same start-up, loop and shut-down headless on a virtual clock.
#pragma once

#include "platform/toolkit/Forms.h"

namespace qv {

class TMainForm;

// The show's own options.
struct TShowOptions {
    bool Calm = false; // the decrunch's band colours change at most three times a second, softened
};

// One run of the program. Start() is the entry up to the message loop; Step() is one pass of the
// loop; Finish() ends the loop and runs the shut-down. Run() does all three on the desktop.
class TProgram {
  public:
    explicit TProgram(TPlatformConfig config, TShowOptions show = {});
    ~TProgram();

    void Start();
    void Step();
    bool Terminated() const;
    int Finish();
    int Run();

    TMainForm* Form() const;

  private:
    bool FStarted = false, FFinished = false;
};

} // namespace qv
