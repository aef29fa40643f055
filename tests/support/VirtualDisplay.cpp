/*
 * Starts an Xvfb server in a child process and learns its display number through a pipe. Commands
 * and programs then get that number in their DISPLAY variable, and the destructor kills and reaps
 * the programs before it ends the server.
 */
#include "tests/support/VirtualDisplay.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

TXvfb::TXvfb() {
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    FPid = fork();
    if (FPid == 0) {
        dup2(fds[1], 3);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 1);
        dup2(null, 2);
        execlp("Xvfb", "Xvfb", "-displayfd", "3", "-noreset", "-nolisten", "tcp", "-screen", "0",
               "640x480x24", nullptr);
        _exit(127);
    }
    // The parent must close its write end, or the loop below would never see end of file when the
    // server fails to start. In that case Display stays empty.
    close(fds[1]);
    // The server writes its display number once it takes clients.
    std::string number;
    char ch;
    while (read(fds[0], &ch, 1) == 1 && ch != '\n')
        number += ch;
    close(fds[0]);
    if (!number.empty()) Display = ":" + number;
}

TXvfb::~TXvfb() {
    for (const pid_t pid : FPrograms) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    Kill(SIGTERM);
}

void TXvfb::Start(const std::vector<std::string>& words) {
    const std::string display = "DISPLAY=" + Display;
    std::vector<std::string> copy = words;
    std::vector<char*> argv;
    for (std::string& word : copy)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        putenv(const_cast<char*>(display.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    if (pid > 0) FPrograms.push_back(pid);
}

bool TXvfb::Run(const std::string& command) const {
    return std::system(("DISPLAY=" + Display + " " + command + " >/dev/null 2>&1").c_str()) == 0;
}

std::string TXvfb::Output(const std::string& command) const {
    std::string out;
    if (FILE* p = popen(("DISPLAY=" + Display + " " + command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;)
            out.append(buffer, n);
        pclose(p);
    }
    return out;
}

bool TXvfb::HasWindow(const std::string& name) const {
    // The inner sh makes the output redirection cover the whole pipe. xwininfo prints names in
    // quotes, so matching the quotes too keeps longer names out.
    return Run("sh -c 'xwininfo -root -tree | grep -q \"\\\"" + name + "\\\"\"'");
}

void TXvfb::Kill(int signal) {
    // To kill(), a pid of -1 means every process that may be signalled. The guard also makes the
    // destructor's call harmless after an earlier Kill.
    if (FPid <= 0) return;
    kill(FPid, signal);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

} // namespace qv::test
