// Entry: application object, title, main window, message loop, shut-down.
#include "app/Program.h"

#include "app/MainForm.h"

namespace qv {

TProgram::TProgram(TPlatformConfig config, TShowOptions show) {
    ResetModuleState();
    CalmDecrunch = show.Calm;
    Application().Configure(std::move(config));
}

TProgram::~TProgram() {
    if (FStarted && !FFinished) Finish();
}

void TProgram::Start() {
    FStarted = true;
    Application().Initialize();
    Application().Title = "QVVororEve1";
    Application().CreateForm(MainForm);
}

void TProgram::Step() {
    Application().HandleMessage();
}

bool TProgram::Terminated() const {
    return Application().Terminated();
}

int TProgram::Finish() {
    FFinished = true;
    Application().DestroyMainForm();
    // The module state goes last: the tune titles and the big-font text.
    for (auto& mod : ModList)
        mod.Title.clear();
    BigFontText.clear();
    const int code = Application().ExitCode;
    Application().Configure({});
    return code;
}

int TProgram::Run() {
    Start();
    while (!Terminated())
        Step();
    return Finish();
}

TMainForm* TProgram::Form() const {
    return MainForm;
}

} // namespace qv
