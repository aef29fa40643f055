// The message loop, the create guard and the form's life cycle.
#include "platform/toolkit/Forms.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <system_error>

#include "platform/audio/AudioClockPump.h"
#include "platform/audio/AudioOutput.h"
#include "platform/audio/Bassmod.h"
#include "platform/base/ProgramName.h"
#include "platform/base/ReadBack.h"
#include "platform/base/Signals.h"
#include "platform/font/RasterFont.h"
#include "platform/toolkit/DXClass.h"
#include "platform/toolkit/Trace.h"

namespace qv {

// Never destroyed: the shut-down frees what it holds (TProgram::Finish), and an exit() elsewhere,
// such as in a forked child, must find no destructor that calls the window system.
TApplication& Application() {
    static TApplication& application = *new TApplication;
    return application;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() = default;

void TApplication::Configure(TPlatformConfig config) {
    FAudioPump.reset();
    FConfig = std::move(config);
    FClock = FConfig.Clock ? FConfig.Clock : &FRealClock;
    FVideo = std::move(FConfig.Video);
    TAudioOutput& output = TAudioOutput::Instance();
    output.SelectSoundCard(std::move(FConfig.SoundCard));
    // Audio pulled by nobody else follows the virtual clock, so effects end while the show waits.
    if (output.PulledByOwner() && FConfig.Clock && FConfig.Clock->IsVirtual() && !FConfig.PullsAudio) {
        FAudioPump = std::make_unique<TAudioClockPump>(output);
        FAudioPump->Attach(static_cast<TVirtualClock&>(*FConfig.Clock));
    }
}

void TApplication::Initialize() {
    if (!FVideo) throw std::logic_error("the application was given no window system");
    // The font and module-player calls report to the same observer as the other platform calls.
    static bool observing = false;
    if (!observing) {
        observing = true;
        TFontTable::Instance().AddListener([](const TFontEvent& e) {
            if (e.Kind == TFontEvent::Added) TracePlatformCall("AddFontResource", e.FileName);
            if (e.Kind == TFontEvent::Removed) TracePlatformCall("RemoveFontResource", e.FileName);
        });
        SetBassmodObserver([](std::string_view call) { TracePlatformCall(call); });
        SetReadBackReporter([](const std::string& line) {
            std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), line.c_str());
        });
    }
    InstallQuitSignals();
    // Address space only: untouched, it costs no memory, but a limit on the address space counts it.
    constexpr size_t ReserveBytes = 8 << 20;
    if (!FMemoryReserve) FMemoryReserve = std::malloc(ReserveBytes);
    FVideo->SetDisplayLostHandler([](const char* what) { Application().EndAfterDisplayLoss(what); });
    FTerminated = false;
    FDestroying = false;
    FActive = true;
    ExitCode = 0;
    FQueue.clear();
}

void TApplication::AdoptMainForm(TForm* form) {
    if (!FMainForm) FMainForm = form;
}

void TApplication::Run() {
    // Terminate only queues a Quit message, so whatever was queued before it is still handled
    // before the loop ends.
    while (!FTerminated)
        HandleMessage();
    DestroyMainForm();
}

void TApplication::DestroyMainForm() {
    if (!FMainForm) return;
    TForm* form = FMainForm;
    // Cleared first, so that losing the focus while the window is hidden and destroyed no longer
    // reaches the program's handler.
    OnActiveChange = nullptr;
    form->Hide();
    // Set just before OnDestroy runs: if the display is lost from here on, EndAfterDisplayLoss
    // does not run that handler a second time. FMainForm stays set until the form is freed, so the
    // handler can still reach it.
    FDestroying = true;
    form->DoDestroy();
    form->DestroyHandle();
    delete form;
    FMainForm = nullptr;
}

void TApplication::EndAfterDisplayLoss(const char* what) {
    std::fprintf(stderr, "%s: %s; ending.\n", ProgramName().c_str(),
                 what ? what : "the connection to the display was lost");
    if (FMainForm && !FDestroying) {
        FDestroying = true;
        OnActiveChange = nullptr;
        FMainForm->DoDestroy();
    }
    std::fflush(nullptr);
    std::_Exit(1);
}

void TApplication::Terminate() {
    TracePlatformCall("Terminate");
    FQueue.push_back({TMessage::TKind::Quit});
}

void TApplication::PostKeyChar(uint8_t key) {
    FQueue.push_back({TMessage::TKind::Char, key});
}

void TApplication::PostClose() {
    Terminate();
}

void TApplication::SetActive(bool active) {
    // Only changes are passed on: a FocusLost followed by Hidden calls the handler once.
    if (active == FActive) return;
    FActive = active;
    if (OnActiveChange) OnActiveChange(active);
}

void TApplication::RegisterTimer(TTimer* timer) {
    FTimers.push_back(timer);
}

void TApplication::UnregisterTimer(TTimer* timer) {
    FTimers.erase(std::remove(FTimers.begin(), FTimers.end(), timer), FTimers.end());
}

void TApplication::ShowCursor(bool visible) {
    if (FVideo) FVideo->ShowCursor(visible);
}

void TApplication::PumpWindowEvents() {
    if (!FVideo) return;
    FEvents.clear();
    FVideo->PollEvents(FEvents);
    for (const auto& e : FEvents) {
        switch (e.Kind) {
        case TInputEvent::TKind::Char:
            PostKeyChar(e.Char);
            break;
        case TInputEvent::TKind::FocusGained:
            SetActive(true);
            break;
        case TInputEvent::TKind::FocusLost:
            SetActive(false);
            break;
        case TInputEvent::TKind::Hidden:
            SetActive(false);
            break;
        // Being shown does not make the program active; that waits for FocusGained.
        case TInputEvent::TKind::Shown:
            break;
        case TInputEvent::TKind::Close:
            PostClose();
            break;
        case TInputEvent::TKind::FrameLost:
            break;
        case TInputEvent::TKind::AudioDeviceRemoved:
            TAudioOutput::Instance().DeviceRemoved(e.Device);
            break;
        }
    }
}

std::optional<TApplication::TMessage> TApplication::NextMessage() {
    PumpWindowEvents();
    if (TakeQuitSignal()) {
        // As a shell reports a program ended by the signal, but after the normal shut-down.
        if (QuitSignalNumber() > 0) ExitCode = 128 + QuitSignalNumber();
        Terminate();
    }
    if (FQueue.empty()) {
        // Timer messages are made only when nothing else waits; each due timer posts one.
        const uint64_t now = FClock->NowMs();
        for (TTimer* t : FTimers)
            if (t->Running() && now >= t->DueMs()) {
                t->Fired(now);
                FQueue.push_back({TMessage::TKind::Timer, 0, t});
            }
    }
    if (FQueue.empty()) return std::nullopt;
    TMessage m = FQueue.front();
    FQueue.pop_front();
    return m;
}

bool TApplication::ProcessMessage() {
    auto m = NextMessage();
    if (!m) return false;
    switch (m->Kind) {
    case TMessage::TKind::Quit:
        FTerminated = true;
        break;
    case TMessage::TKind::Char:
        // A key that arrives without a main form is dropped. The form gets a reference to a local
        // copy, so a change made by its handler ends here.
        if (FMainForm) {
            char key = static_cast<char>(m->Char);
            FMainForm->KeyPress(key);
        }
        break;
    // The lookup compares addresses only, and the && stops before Running() when the timer is no
    // longer registered, so a freed timer is not dereferenced. A message that turns out stale
    // still counts as processed.
    case TMessage::TKind::Timer:
        // A timer disabled or freed after its message was queued sends nothing.
        if (std::find(FTimers.begin(), FTimers.end(), m->Timer) != FTimers.end() && m->Timer->Running())
            m->Timer->OnTimer(m->Timer);
        break;
    }
    return true;
}

void TApplication::HandleMessage() {
    if (!ProcessMessage()) Idle();
}

void TApplication::Idle() {
    // While the frame timer reports work the loop goes round without sleeping; only otherwise does
    // it wait.
    const bool busy = FFrameTimer && FFrameTimer->Idle(FActive);
    if (!busy) WaitForWork();
}

void TApplication::WaitForWork() {
    // Sleep until the next timer is due or the window system has something for us.
    const uint64_t now = FClock->NowMs();
    uint64_t wait = 100; // also how soon a quit signal is noticed while idle
    // At time 1000, timers due at 1030 and 1200 give a wait of 30, and one due at 990 gives 0. The
    // comparison comes before the subtraction because the unsigned difference would wrap to a huge
    // number.
    for (TTimer* t : FTimers)
        if (t->Running()) wait = std::min<uint64_t>(wait, t->DueMs() > now ? t->DueMs() - now : 0);
    if (FClock->IsVirtual()) {
        // At least 1 ms even when a timer is already due, so that each idle round asks the virtual
        // clock to move on.
        FClock->SleepMs(static_cast<uint32_t>(wait == 0 ? 1 : wait));
        return;
    }
    if (FVideo && FVideo->HasWindow())
        FVideo->WaitEvent(static_cast<uint32_t>(wait));
    else
        FClock->SleepMs(static_cast<uint32_t>(std::min<uint64_t>(wait, 50)));
}

void TApplication::MessageBox(const std::string& text, TMessageIcon icon) {
    TracePlatformCall("MessageBox", text);
    // The toolkit separates lines with a lone carriage return; the box wants line feeds.
    std::string shown;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            shown += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            shown += text[i];
        }
    }
    if (!FVideo || !FVideo->MessageBox(shown, Title, icon))
        std::fprintf(stderr, "%s: %s\n", ProgramName().c_str(), shown.c_str());
}

std::string TApplication::ErrorText(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return "Out of memory";
    if (const auto* system = dynamic_cast<const std::system_error*>(&e)) return system->code().message();
    return e.what();
}

void TApplication::ReleaseMemoryReserve() {
    std::free(FMemoryReserve);
    FMemoryReserve = nullptr;
}

void TApplication::ShowException(const std::exception& e) {
    // The show will not run: the box and the empty window get what was set aside for them.
    ReleaseMemoryReserve();
    std::string text = ErrorText(e);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    MessageBox(text, TMessageIcon::Stop);
}

TForm::TForm(TComponent* owner) : TComponent(owner) {}

TForm::~TForm() = default;

bool TForm::HandleAllocated() const {
    return Application().Video().HasWindow();
}

bool TForm::HandleNeeded() {
    if (HandleAllocated()) return true;
    return Application().Video().CreateWindow(Caption, Icon);
}

void TForm::DestroyHandle() {
    // The components are told while the window still exists, so they can let go of what depends on
    // it. They are told even when there is no window.
    for (TComponent* c : Components())
        c->OwnerHandleDestroying();
    if (HandleAllocated()) Application().Video().DestroyWindow();
}

void TForm::Construct() {
    LoadFormData();
    for (TComponent* c : Components())
        c->Loaded();
    FCreated = true;
    try {
        if (OnCreate) OnCreate(this);
    } catch (const std::exception& e) {
        Application().ShowException(e);
        Application().ExitCode = 1; // the show could not start
    }
    if (Visible) Show();
}

void TForm::Show() {
    Visible = true;
    if (!HandleNeeded()) {
        // No window system at all: nothing can ever be typed, so end through the normal shut-down
        // with a failure status rather than wait for keys that cannot arrive.
        std::fprintf(stderr, "%s: no window can be created; ending.\n", ProgramName().c_str());
        Application().ExitCode = 1;
        Application().Terminate();
        return;
    }
    auto& video = Application().Video();
    if (!video.FrameBufferOpen()) video.PaintBlank(Color);
    video.ShowWindow(true);
}

void TForm::Hide() {
    Visible = false;
    // The window is hidden but kept, so a later Show finds it through HandleNeeded and creates no
    // second one.
    if (HandleAllocated()) Application().Video().ShowWindow(false);
}

void TForm::DoDestroy() {
    if (FCreated && OnDestroy) OnDestroy(this);
}

void TForm::KeyPress(char& key) {
    if (OnKeyPress) OnKeyPress(this, key);
}

} // namespace qv
