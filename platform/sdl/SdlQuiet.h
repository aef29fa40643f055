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

// Sets aside, when the program starts, what TQuietStderr needs (POSIX: two descriptors), so that it
// works at the limit of open files too. ShowLibraryChatter calls it.
void PrepareQuietStderr();

// While one of these lives and the chatter is hidden, whatever is written to standard error goes to
// the null device. Around the library calls that load and probe drivers (video and audio start-up,
// the renderer); one inside another is the same span. POSIX only: on Windows and in the browser it
// keeps nothing out.
class TQuietStderr {
  public:
    TQuietStderr();
    ~TQuietStderr();
    TQuietStderr(const TQuietStderr&) = delete;
    TQuietStderr& operator=(const TQuietStderr&) = delete;

  private:
    [[maybe_unused]] int FSaved = -1; // standard error while it is redirected
};

// Silences the error handler of the sound library when SDL has loaded it (it prints from inside
// calls made later too, such as reopening a device); nothing when chatter is shown, and nothing on
// Windows and in the browser.
void QuietLoadedSoundLibrary();

// Prints "caption: text" on standard error, the first time a given line comes only.
void ReportOnce(const std::string& caption, const std::string& text);

// SDL's disk audio driver (SDL_AUDIODRIVER=disk) writes the sound into "sdlaudio.raw" in the
// working folder unless SDL_DISKAUDIOFILE names another file: without one, it is sent to the null
// device, so that nothing of the drivers' lands in the user's folder.
void KeepDriverFilesOut();

} // namespace qv
