// Components, memos, timers and the screen cursor.
#include "platform/toolkit/Controls.h"

#include <algorithm>

#include "platform/toolkit/Forms.h"

namespace qv {

// Ties components to owners by raw pointers: construction enters a component in its owner's list,
// destruction takes it out. Timers also register with the application for as long as they live,
// and hold the time they are next due. The screen cursor is passed on to the application as shown
// or hidden.
TComponent::TComponent(TComponent* owner) : FOwner(owner) {
    if (owner) owner->FComponents.push_back(this);
}

TComponent::~TComponent() {
    // Children go in reverse order of creation.
    while (!FComponents.empty()) {
        TComponent* c = FComponents.back();
        FComponents.pop_back();
        // With the owner cleared, the child's destructor skips Remove on the list being emptied
        // here.
        c->FOwner = nullptr;
        delete c;
    }
    if (FOwner) FOwner->Remove(this);
}

void TComponent::Remove(TComponent* child) {
    FComponents.erase(std::remove(FComponents.begin(), FComponents.end(), child), FComponents.end());
}

void TComponent::Free() {
    delete this;
}

void TMemo::SetText(std::string_view text) {
    Lines.clear();
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        Lines.emplace_back(line);
        // Steps over the line feed; "a\r\n\r\nb\r\n" gives "a", "" and "b", with no empty line
        // after the last break.
        start = end + 1;
    }
}

TTimer::TTimer(TComponent* owner) : TComponent(owner) {
    Application().RegisterTimer(this);
}

TTimer::~TTimer() {
    Application().UnregisterTimer(this);
}

void TTimer::SetEnabled(bool value) {
    if (value == FEnabled) return;
    FEnabled = value;
    Restart();
}

void TTimer::SetInterval(uint32_t ms) {
    if (ms == FInterval) return;
    FInterval = ms;
    Restart();
}

void TTimer::Restart() {
    // A full interval from now, whatever had already elapsed.
    FDueMs = Application().Clock().NowMs() + FInterval;
}

void TScreen::SetCursor(int16_t cursor) {
    FCursor = cursor;
    Application().ShowCursor(cursor != crNone);
}

TScreen& Screen() {
    static TScreen screen;
    return screen;
}

} // namespace qv
