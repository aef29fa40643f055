// The window toolkit's basic components: owner-managed objects, hidden text memos, message timers
// and the screen cursor.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace qv {

class TObject {
  public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// A component belongs to an owner, which destroys it; Name is its name in the form data.
class TComponent : public TObject {
  public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;
    TComponent(const TComponent&) = delete;
    TComponent& operator=(const TComponent&) = delete;

    std::string Name;
    TComponent* Owner() const { return FOwner; }
    // Called once the owner's form data has been read, so that a component can finish its set-up.
    virtual void Loaded() {}
    // Called when the owning window's handle goes, before the components are destroyed.
    virtual void OwnerHandleDestroying() {}
    const std::vector<TComponent*>& Components() const { return FComponents; }
    // Frees a component before its owner goes.
    void Free();

  private:
    TComponent* FOwner;
    std::vector<TComponent*> FComponents; // owned, in creation order
    void Remove(TComponent* child);
};

// A hidden multi-line text holder. The lines are exactly the stored lines (no word wrap).
class TMemo : public TComponent {
  public:
    using TComponent::TComponent;
    std::vector<std::string> Lines; // Windows-1252 bytes
    bool Visible = true, Enabled = true, WordWrap = true, WantReturns = true;
    int32_t TabOrder = 0;
    // Splits a CR LF separated text into Lines.
    void SetText(std::string_view text);
};

class TApplication;

// A window-message timer: fires OnTimer every Interval milliseconds while enabled. Writing a value
// a property already holds does nothing; writing a new value restarts the countdown from zero.
class TTimer : public TComponent {
  public:
    explicit TTimer(TComponent* owner);
    ~TTimer() override;

    bool Enabled() const { return FEnabled; }
    uint32_t Interval() const { return FInterval; }
    void SetEnabled(bool value);
    void SetInterval(uint32_t ms);
    TNotifyEvent OnTimer;

    // Used by the message loop.
    bool Running() const { return FEnabled && FInterval > 0 && OnTimer != nullptr; }
    uint64_t DueMs() const { return FDueMs; }
    void Fired(uint64_t nowMs) { FDueMs = nowMs + FInterval; }

  private:
    void Restart();
    bool FEnabled = true;
    uint32_t FInterval = 1000;
    uint64_t FDueMs = 0;
};

// Cursor identifiers as the toolkit numbers them.
inline constexpr int16_t crDefault = 0;
inline constexpr int16_t crNone = -1;

class TScreen {
  public:
    int16_t Cursor() const { return FCursor; }
    void SetCursor(int16_t cursor);

  private:
    int16_t FCursor = crDefault;
};

TScreen& Screen();

} // namespace qv
