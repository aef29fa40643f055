// Entry: application object, title, main window, message loop, shut-down.
#include "app/Program.h"

#include <cctype>
#include <cstdio>
#include <exception>

#include "app/MainForm.h"
#include "platform/base/ProgramName.h"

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
    try {
        Start();
        while (!Terminated())
            Step();
    } catch (const std::exception& e) {
        Application().ReleaseMemoryReserve();
        // An error that no handler catches (memory or a thread not to be had in the middle of the
        // show, a component that could not load): one line, then the normal shut-down, which
        // removes the files, and status 1.
        std::string text = TApplication::ErrorText(e);
        if (text.size() > 1 && std::isupper(static_cast<unsigned char>(text[0])) &&
            std::islower(static_cast<unsigned char>(text[1])))
            text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
        std::fprintf(stderr, "%s: %s; ending.\n", ProgramName().c_str(), text.c_str());
        Application().ExitCode = 1;
    }
    try {
        return Finish();
    } catch (const std::exception&) {
        return 1;
    }
}

TMainForm* TProgram::Form() const {
    return MainForm;
}

} // namespace qv
