// The libraries under the window system and the sound card talk on standard error: the sound
// library lists every configuration file it could not read, the window system's client libraries
// say which servers they did not find. None of it helps a viewer, so it is kept out of the terminal
// unless asked for (the intro's --verbose); the program's own messages are printed once each.
#pragma once

#include <cstdio>
#include <string>

namespace qv {

// Shows or hides the libraries' chatter from here on (hidden by default). Routes SDL's log.
void ShowLibraryChatter(bool shown);
bool LibraryChatterShown();

// While one of these lives and the chatter is hidden, whatever is written to standard error goes to
// a scratch file that is dropped at its end. Around the library calls that load and probe drivers
// (video and audio start-up); no other thread of the program prints meanwhile. POSIX only: on
// Windows and in the browser it keeps nothing out.
class TQuietStderr {
  public:
    TQuietStderr();
    ~TQuietStderr();
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

  private:
    [[maybe_unused]] int FSaved = -1;               // standard error while it is redirected
    [[maybe_unused]] std::FILE* FScratch = nullptr; // where it goes meanwhile
};

// Silences the error handler of the sound library when SDL has loaded it (it prints from inside
// calls made later too, such as reopening a device); nothing when chatter is shown, and nothing on
// Windows and in the browser.
void QuietLoadedSoundLibrary();

// Prints "caption: text" on standard error, the first time a given line comes only.
void ReportOnce(const std::string& caption, const std::string& text);

} // namespace qv
