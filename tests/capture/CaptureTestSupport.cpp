// Capture test helpers.
#include "tests/capture/CaptureTestSupport.h"

#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

// Gives the capture tests their eyes: a sink that reduces frames to hashes, strict readers for the
// WAV and PNG files written, and helpers that run programs and look at processes and folders.
// RunTool starts a child and blocks until it ends, while TToolProcess leaves it running to be
// signalled and polled. Both send the child's output to temporary files and read them only after
// the child is reaped, when its own writing is over. File reading goes through one function that
// answers failure with empty bytes, so callers judge by size or content.
extern char** environ;

namespace qv::test {

namespace fs = std::filesystem;

// Mixes eight bytes per step, then the tail singly: 20 bytes take two words and four single bytes.
// Words are read in the machine's byte order, so a hash is good only for comparison with others
// made here.
uint64_t HashBytes(const uint8_t* data, size_t size) {
    uint64_t h = 1469598103934665603ull;
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // The data need not be aligned for a 64-bit read, so the word is copied out and not read
        // through a cast pointer.
        std::memcpy(&word, data + i, 8);
        h = (h ^ word) * 1099511628211ull;
    }
    for (; i < size; ++i)
        h = (h ^ data[i]) * 1099511628211ull;
    return h;
}

bool TRecordingSink::Write(const TRgbFrame& frame) {
    // The hashes so far give the index due next. A skipped or repeated frame clears the flag, and
    // nothing here sets it again.
    if (frame.Index != Hashes.size()) InOrder = false;
    const size_t bytes = static_cast<size_t>(frame.Width) * frame.Height * 3;
    Width = frame.Width;
    Height = frame.Height;
    Hashes.push_back(HashBytes(frame.Rgb, bytes));
    Pictures.push_back(frame.Picture);
    // Only the frames asked for are copied whole: at 640 by 480 each takes 921600 bytes.
    if (Keep.count(frame.Index)) Kept[frame.Index].assign(frame.Rgb, frame.Rgb + bytes);
    return true;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file of /proc whose process ends meanwhile fails to read: it then reads as empty.
    try {
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
    } catch (const std::exception&) {
        return {};
    }
}

namespace {
uint32_t Le32(const uint8_t* p) {
    // The top byte is widened before its shift, as 0x80 or more moved up 24 bits would not fit an
    // int. Bytes 44 AC 00 00 give 0xAC44, which is 44100.
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}
uint16_t Le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}
} // namespace

// Accepts just the plain layout of a 44-byte header followed by samples; a file with further
// chunks is refused. The reason is written only on failure.
std::optional<TWave> ReadWave(const std::string& path, std::string* why) {
    auto fail = [&](const char* reason) -> std::optional<TWave> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const std::vector<uint8_t> b = ReadFileBytes(path);
    if (b.size() < 44) return fail("shorter than a header");
    if (std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVEfmt ", 8) != 0)
        return fail("not a RIFF WAVE");
    // The RIFF size leaves out its own first eight bytes. One second of sound has 176400 data
    // bytes, so the file has 176444 and this field must say 176436; a header not completed after
    // writing fails here.
    if (Le32(b.data() + 4) != b.size() - 8) return fail("RIFF size does not match the file");
    if (Le32(b.data() + 16) != 16 || Le16(b.data() + 20) != 1 || Le16(b.data() + 22) != 2 ||
        Le32(b.data() + 24) != 44100 || Le32(b.data() + 28) != 44100 * 4 || Le16(b.data() + 32) != 4 ||
        Le16(b.data() + 34) != 16)
        return fail("not 44.1 kHz 16-bit stereo PCM");
    if (std::memcmp(b.data() + 36, "data", 4) != 0) return fail("no data chunk");
    if (Le32(b.data() + 40) != b.size() - 44) return fail("data size does not match the file");
    TWave w;
    // Counts the samples of both channels, interleaved: 2940 bytes give 1470 samples, or 735
    // stereo frames.
    w.Samples.resize((b.size() - 44) / 2);
    for (size_t i = 0; i < w.Samples.size(); ++i)
        w.Samples[i] = static_cast<int16_t>(Le16(b.data() + 44 + 2 * i));
    return w;
}

std::optional<TPng> ReadPng(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return std::nullopt;
    // Must be set between the two read calls: it makes libpng convert to 8-bit RGB whatever the
    // file holds, and the buffer size computed below depends on it.
    image.format = PNG_FORMAT_RGB;
    TPng png;
    png.Width = static_cast<int32_t>(image.width);
    png.Height = static_cast<int32_t>(image.height);
    png.Rgb.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, png.Rgb.data(), 0, nullptr)) {
        png_image_free(&image);
        return std::nullopt;
    }
    return png;
}

// A given path replaces the child's PATH; without one the child inherits it. The tool itself is
// started without a PATH search, so it runs even when that path is empty.
TToolRun RunTool(const std::vector<std::string>& args, const std::optional<std::string>& path) {
    static std::mt19937_64 random{std::random_device{}()};
    const fs::path base = fs::temp_directory_path() / ("qv-capture-out-" + std::to_string(random()));
    const std::string outPath = base.string() + ".out", errPath = base.string() + ".err";

    std::vector<std::string> all{QV_CAPTURE_TOOL};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers lead into the strings above, so the list must be complete first: growing it
    // later could move the strings.
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!path || std::strncmp(*e, "PATH=", 5) != 0) env.emplace_back(*e);
    if (path) env.push_back("PATH=" + *path);
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // With no input the tool cannot wait on a terminal, and with files for output it cannot stall
    // on a full pipe while the parent waits for it.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    TToolRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // A child killed by a signal, or never started, leaves the exit code at its initial value.
        if (WIFEXITED(status)) run.ExitCode = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    const auto out = ReadFileBytes(outPath), err = ReadFileBytes(errPath);
    run.Out.assign(out.begin(), out.end());
    run.Err.assign(err.begin(), err.end());
    std::error_code ec;
    fs::remove(outPath, ec);
    fs::remove(errPath, ec);
    return run;
}

// Starts the program and returns at once. An empty program name means the capture tool.
TToolProcess::TToolProcess(const std::vector<std::string>& args, const std::optional<std::string>& path,
                           const std::vector<std::string>& extraEnv, const std::string& program) {
    static std::mt19937_64 random{std::random_device{}()};
    const fs::path base = fs::temp_directory_path() / ("qv-capture-proc-" + std::to_string(random()));
    FOutPath = base.string() + ".out";
    FErrPath = base.string() + ".err";
    std::vector<std::string> all{program.empty() ? std::string(QV_CAPTURE_TOOL) : program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // The variables added replace those of the same names.
    auto replaced = [&](const char* e) {
        if (path && std::strncmp(e, "PATH=", 5) == 0) return true;
        // The comparison includes the equals sign, so A=1 replaces A=2 but leaves AB=2. Each added
        // entry must have the form NAME=value.
        for (const auto& extra : extraEnv)
            if (std::strncmp(e, extra.c_str(), extra.find('=') + 1) == 0) return true;
        return false;
    };
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (!replaced(*e)) env.emplace_back(*e);
    if (path) env.push_back("PATH=" + *path);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (auto& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, FOutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, FErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) FPid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

// A child still running is killed and then reaped, so a test that stops early leaves neither a
// process nor a zombie behind.
TToolProcess::~TToolProcess() {
    if (FPid > 0) {
        kill(FPid, SIGKILL);
        int status = 0;
        waitpid(FPid, &status, 0);
    }
    std::error_code ec;
    fs::remove(FOutPath, ec);
    fs::remove(FErrPath, ec);
}

void TToolProcess::Signal(int signal) const {
    if (FPid > 0) kill(FPid, signal);
}

// Returns true once the child has ended, also when called again later, and false at the deadline,
// after which it may be called again. The state is checked before the time, so even zero seconds
// notices a child that has already ended.
bool TToolProcess::WaitFor(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (FPid > 0) {
        int status = 0;
        const pid_t rc = waitpid(FPid, &status, WNOHANG);
        if (rc == FPid) {
            // Once reaped, the number may go to another process; clearing it keeps Signal and the
            // destructor from reaching that one.
            FPid = -1;
            FExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            const auto out = ReadFileBytes(FOutPath), err = ReadFileBytes(FErrPath);
            FOut.assign(out.begin(), out.end());
            FErr.assign(err.begin(), err.end());
            return true;
        }
        if (std::chrono::steady_clock::now() > deadline) return false;
        // Polling no descriptors is simply a sleep of up to 10 ms.
        poll(nullptr, 0, 10);
    }
    return true;
}

std::map<std::string, std::string> Snapshot(const std::string& root) {
    std::map<std::string, std::string> entries;
    for (const auto& e : fs::recursive_directory_iterator(root)) {
        const std::string name = fs::relative(e.path(), root).string();
        const auto status = fs::symlink_status(e.path());
        // A pipe must be told apart before any reading, since opening one for input blocks until a
        // writer comes.
        if (fs::is_fifo(status))
            entries[name] = "<fifo>";
        else if (fs::is_directory(status))
            entries[name] = "<folder>";
        else {
            const auto bytes = ReadFileBytes(e.path().string());
            entries[name].assign(bytes.begin(), bytes.end());
        }
    }
    return entries;
}

// The marker is a whole NAME=value entry: A=1 does not match A=12. Processes whose environment
// cannot be read are passed over.
std::vector<int> LiveProcessesMarked(const std::string& marker) {
    std::vector<int> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        // An ended process has no environment left to read.
        const auto env = ReadFileBytes((entry.path() / "environ").string());
        const std::string text(env.begin(), env.end());
        // The entries are separated by zero bytes; the first match ends the search, so a process
        // is listed once.
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\0', at);
            if (end == std::string::npos) end = text.size();
            if (text.compare(at, end - at, marker) == 0) {
                pids.push_back(std::stoi(name));
                break;
            }
            at = end + 1;
        }
    }
    return pids;
}

bool ProcessAlive(int pid) {
    const auto bytes = ReadFileBytes("/proc/" + std::to_string(pid) + "/stat");
    const std::string text(bytes.begin(), bytes.end());
    // The state letter follows the command name, which may itself contain brackets, so the last
    // one counts: in "42 (a) b) S" it is at index 8 and the state at 10. Zombies and dead
    // processes count as ended, as does a missing file.
    const size_t end = text.rfind(')');
    return end != std::string::npos && end + 2 < text.size() && text[end + 2] != 'Z' && text[end + 2] != 'X';
}

// Collects standard output only. The status is the shell's exit code, or -1 if it could not be
// started or was ended by a signal.
std::string RunShell(const std::string& command, int* status) {
    std::string out;
    std::FILE* p = popen(command.c_str(), "r");
    if (!p) {
        if (status) *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    const int rc = pclose(p);
    if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

// A final newline adds no empty line, but empty lines between others are kept: "a\n\nb\n" gives a,
// an empty line and b.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace qv::test
