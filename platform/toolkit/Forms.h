// The application object, its message loop and the form (window) base class.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/audio/AudioDevice.h"
#include "platform/base/Surface.h"
#include "platform/toolkit/Clock.h"
#include "platform/toolkit/Controls.h"
#include "platform/toolkit/Video.h"

namespace qv {

class TForm;
class TDXTimer;
class TAudioClockPump;

// The backends the program runs on, chosen by its entry: the desktop's window system and sound card
// on the real clock, or the headless ones on a virtual clock. The seams (IClock, IVideo,
// IAudioDevice) are what lets the tests and the capture run the whole program frame-exact without a
// window or a sound card: they pass a TVirtualClock, a THeadlessVideo and the null sound card
// (platform/headless) here.
struct TPlatformConfig {
    IClock* Clock = nullptr;                 // the machine's clock when null
    std::unique_ptr<IVideo> Video;           // the window system; required
    std::unique_ptr<IAudioDevice> SoundCard; // the sound card; without one the program is silent
    std::optional<uint32_t> RandomSeed;      // seeded from the clock when empty
    // With a sound card pulled by the owner on a virtual clock, the application renders (and drops)
    // the audio of every clock advance unless the owner says it pulls the audio itself.
    bool PullsAudio = false;
};

enum class TWindowState { Normal, Minimized, Maximized };
enum class TBorderStyle { None, Single, Sizeable };

using TKeyPressEvent = std::function<void(TObject* sender, char& key)>;

// The message loop. One message is handled at a time; when none is waiting, the idle handlers run.
// Window timers fire only when the queue is empty, as window-message timers do.
class TApplication : public TComponent {
  public:
    TApplication();
    ~TApplication() override;

    // Takes the clock, window system and sound card; call before Initialize.
    void Configure(TPlatformConfig config);
    void Initialize();
    std::string Title;

    // Creates the main window: form data, then OnCreate under the create guard, then shown.
    template <typename TFormClass, typename... TArgs>
    void CreateForm(TFormClass*& reference, TArgs&&... args) {
        auto* form = new TFormClass(this, std::forward<TArgs>(args)...);
        reference = form;
        AdoptMainForm(form);
        form->Construct();
    }
    TForm* MainForm() const { return FMainForm; }

    void Run();       // until a quit message; then destroys the main window
    void Terminate(); // posts a quit request
    bool Terminated() const { return FTerminated; }
    // 0, 1 when the show could not start, 128 + the signal's number after a quit signal.
    int ExitCode = 0;

    // One pass of the loop: handles one waiting message, or runs the idle handlers. Tests and the
    // capture tool call this directly.
    void HandleMessage();
    bool ProcessMessage();
    void Idle();
    void DestroyMainForm();
    // The connection to the display server broke, or the window went under the program: the main
    // window's destroy handler runs (the program's files go as at a normal end), without any call
    // to the window system, "<program>: <what>; ending." is said, and the process ends with status
    // 1. Does not return.
    [[noreturn]] void EndAfterDisplayLoss(const char* what);

    // Input as the window system delivers it; tests post it directly.
    void PostKeyChar(uint8_t key);
    void PostClose();
    void SetActive(bool active);
    bool Active() const { return FActive; }
    // Told whenever the application gains or loses the focus (the sound device mutes effects).
    std::function<void(bool active)> OnActiveChange;

    IClock& Clock() { return *FClock; }
    IVideo& Video() { return *FVideo; }
    std::optional<uint32_t> ConfiguredSeed() const { return FConfig.RandomSeed; }

    // Used by the components.
    void RegisterTimer(TTimer* timer);
    void UnregisterTimer(TTimer* timer);
    void SetFrameTimer(TDXTimer* timer) { FFrameTimer = timer; }
    void ShowCursor(bool visible);
    // The create guard's error box: caption = title, stop icon, full stop appended as needed.
    void ShowException(const std::exception& e);
    // An error's text as the user reads it: a failed allocation is "Out of memory", a failed system
    // call its cause in the system's words.
    static std::string ErrorText(const std::exception& e);
    // Gives back the memory set aside at Initialize, once an allocation has failed: what follows
    // (the error box, the window, the shut-down) then finds some, where the libraries under the
    // window system would otherwise fail in ways of their own. ShowException does it too.
    void ReleaseMemoryReserve();
    void MessageBox(const std::string& text, TMessageIcon icon = TMessageIcon::None);

  private:
    struct TMessage {
        enum class TKind { Quit, Char, Timer } Kind;
        uint8_t Char = 0;
        TTimer* Timer = nullptr;
    };
    void AdoptMainForm(TForm* form);
    void PumpWindowEvents();
    std::optional<TMessage> NextMessage();
    void WaitForWork();

    TPlatformConfig FConfig;
    std::unique_ptr<TAudioClockPump> FAudioPump; // an owner-pulled sound card on a virtual clock
    TRealClock FRealClock;
    IClock* FClock = &FRealClock;
    std::unique_ptr<IVideo> FVideo;
    TForm* FMainForm = nullptr;
    std::deque<TMessage> FQueue;
    std::vector<TTimer*> FTimers;
    TDXTimer* FFrameTimer = nullptr;
    bool FTerminated = false;
    bool FDestroying = false; // the main window's destroy handler has begun
    bool FActive = true;
    std::vector<TInputEvent> FEvents;
    void* FMemoryReserve = nullptr;
};

TApplication& Application();

// A top-level window. Its components are created from its form data (LoadFormData), OnCreate runs
// after all of them have loaded, OnDestroy at the start of its destruction.
class TForm : public TComponent {
  public:
    explicit TForm(TComponent* owner);
    ~TForm() override;

    std::string Caption;
    TBorderStyle BorderStyle = TBorderStyle::Sizeable;
    int32_t ClientWidth = 0, ClientHeight = 0;
    TColor Color = 0xF0F0F0; // the system's button-face colour
    bool Visible = false;
    bool KeyPreview = false;
    TWindowState WindowState = TWindowState::Normal;
    std::vector<uint8_t> Icon; // icon file image
    TNotifyEvent OnCreate, OnDestroy;
    TKeyPressEvent OnKeyPress;

    // The window handle: the window system's window, made on first need.
    bool HandleAllocated() const;
    bool HandleNeeded();
    void DestroyHandle();
    void Show();
    void Hide();

    // Called by the application. DoDestroy runs OnDestroy only when OnCreate ran: a window whose
    // components failed to load has nothing of its own to undo.
    void Construct();
    void DoDestroy();
    void KeyPress(char& key);

  protected:
    virtual void LoadFormData() = 0;

  private:
    bool FCreated = false; // OnCreate has been called
};

} // namespace qv
