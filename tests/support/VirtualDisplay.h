// A virtual X server of the test's own (Xvfb -displayfd, 640x480), with programs run on it (a
// window manager) and ended with it.
#pragma once

#include <string>
#include <sys/types.h>
#include <vector>

namespace qv::test {

class TXvfb {
  public:
    TXvfb();
    ~TXvfb(); // the programs started on it first, then the server
    TXvfb(const TXvfb&) = delete;
    TXvfb& operator=(const TXvfb&) = delete;

    // A program on this display (a window manager), ended with the server.
    void Start(const std::vector<std::string>& words);
    // A command run against this display; true when it succeeds.
    bool Run(const std::string& command) const;
    // The standard output of a command run against this display.
    std::string Output(const std::string& command) const;
    // A window of that exact name exists (mapped or not).
    bool HasWindow(const std::string& name) const;
    // Ends the server now with that signal (a display lost under a running program).
    void Kill(int signal);

    std::string Display; // ":N", empty when the server did not start

  private:
    pid_t FPid = -1;
    std::vector<pid_t> FPrograms;
};

} // namespace qv::test
