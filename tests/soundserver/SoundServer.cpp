// The test's own PulseAudio daemon, the monitor's recorder and the click loopback.
#include "tests/soundserver/SoundServer.h"

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace qv::test {

namespace fs = std::filesystem;

namespace {

using TClock = std::chrono::steady_clock;

// Polls cond every 10 ms until it holds or timeoutMs have passed.
template <typename F> bool Poll(F cond, int timeoutMs) {
    const auto deadline = TClock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (TClock::now() > deadline) return false;
        usleep(10'000);
    }
    return true;
}

std::string Quoted(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// Fields of /proc/<pid>/stat after the parenthesised name, from field 3 on; empty when gone.
std::vector<std::string> StatFields(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return {};
    std::istringstream fields(stat.substr(close + 2));
    std::vector<std::string> out;
    for (std::string f; fields >> f;)
        out.push_back(f);
    return out;
}

pa_sample_spec MonoFloat() {
    pa_sample_spec format{};
    format.format = PA_SAMPLE_FLOAT32NE;
    format.rate = SinkRate;
    format.channels = 1;
    return format;
}

} // namespace

int64_t BootNs() {
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::string MissingServerTools() {
    std::string missing;
    for (const char* tool : {"pulseaudio", "pactl", "Xvfb", "xdotool"})
        if (std::system(("command -v " + std::string(tool) + " >/dev/null 2>&1").c_str()) != 0)
            missing += std::string(missing.empty() ? "" : ", ") + tool;
    return missing;
}

double CpuMs(pid_t pid) {
    const auto f = StatFields(pid);
    if (f.size() < 13) return -1;
    // utime and stime, fields 14 and 15.
    const double ticks = std::stod(f[11]) + std::stod(f[12]);
    return ticks * 1000.0 / static_cast<double>(sysconf(_SC_CLK_TCK));
}

int64_t ProcessStartNs(pid_t pid) {
    const auto f = StatFields(pid);
    if (f.size() < 20) return -1;
    // The start in clock ticks since boot, field 22.
    return static_cast<int64_t>(std::stoull(f[19])) * 1'000'000'000 / sysconf(_SC_CLK_TCK);
}

// ---- the daemon ----

TPulseServer::TPulseServer(const fs::path& dir) : FDir(dir) {
    fs::create_directories(FDir / "runtime");
    fs::create_directories(FDir / "state");
    fs::permissions(FDir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // A client that finds no daemon must not start one of its own behind the test's back.
    std::ofstream(FDir / "client.conf") << "autospawn = no\n";
    // Nor write its cookie into the user's home: this process's own clients (the recorder, the
    // click) keep it here too.
    setenv("PULSE_COOKIE", (FDir / "cookie").c_str(), 1);
}

TPulseServer::~TPulseServer() {
    Stop();
}

std::string TPulseServer::Address() const {
    return "unix:" + (FDir / "native").string();
}

std::vector<std::string> TPulseServer::ClientEnvironment() const {
    return {"PULSE_SERVER=" + Address(), "PULSE_CLIENTCONFIG=" + (FDir / "client.conf").string(),
            "PULSE_RUNTIME_PATH=" + (FDir / "runtime").string(),
            "PULSE_COOKIE=" + (FDir / "cookie").string()};
}

std::string TPulseServer::Pactl(const std::string& arguments) const {
    const std::string command = "PULSE_CLIENTCONFIG=" + Quoted((FDir / "client.conf").string()) +
                                " PULSE_COOKIE=" + Quoted((FDir / "cookie").string()) + " pactl -s " +
                                Quoted(Address()) + " " + arguments + " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return {};
    std::string out;
    char buffer[4096];
    for (size_t n; (n = fread(buffer, 1, sizeof buffer, p)) > 0;)
        out.append(buffer, n);
    return pclose(p) == 0 ? out : std::string();
}

bool TPulseServer::Start(int timeoutMs) {
    if (FPid > 0) return true;
    const std::string runtime = (FDir / "runtime").string(), log = (FDir / "daemon.log").string();
    const std::string sink = "module-null-sink sink_name=" + std::string(SinkName) +
                             " rate=" + std::to_string(SinkRate) + " format=float32le channels=2";
    const std::string native =
        "module-native-protocol-unix auth-anonymous=1 socket=" + (FDir / "native").string();
    const std::vector<std::string> env = {"XDG_RUNTIME_DIR=" + runtime, "PULSE_RUNTIME_PATH=" + runtime,
                                          "PULSE_STATE_PATH=" + (FDir / "state").string(),
                                          "HOME=" + FDir.string()};
    FPid = fork();
    if (FPid == 0) {
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (out >= 0) {
            dup2(out, 1);
            dup2(out, 2);
        }
        for (const std::string& e : env)
            putenv(const_cast<char*>(e.c_str()));
        // As root outside the system mode the daemon warns and runs on; -n loads no default
        // script, so only the null sink and the socket exist; it never exits by itself.
        execlp("pulseaudio", "pulseaudio", "--daemonize=no", "--system=false", "-n", "--exit-idle-time=-1",
               "--disallow-exit", "--use-pid-file=no", "--realtime=no", "--high-priority=no",
               "--log-target=stderr", "-L", sink.c_str(), "-L", native.c_str(), nullptr);
        _exit(127);
    }
    const bool up = Poll(
        [&] {
            if (waitpid(FPid, nullptr, WNOHANG) == FPid) {
                FPid = -1;
                return true;
            }
            return !Pactl("info").empty();
        },
        timeoutMs);
    std::ifstream in(log);
    FLogText.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!up || FPid <= 0) {
        Stop(SIGKILL);
        return false;
    }
    return true;
}

void TPulseServer::Stop(int signal) {
    if (FPid <= 0) return;
    kill(FPid, signal);
    waitpid(FPid, nullptr, 0);
    FPid = -1;
}

// ---- the monitor's recorder ----

namespace {
constexpr size_t BlockFrames = SinkRate / 100; // 10 ms
}

TMonitorRecorder::TMonitorRecorder(const TPulseServer& server) : FAddress(server.Address()) {}

TMonitorRecorder::~TMonitorRecorder() {
    Stop();
}

bool TMonitorRecorder::Start(int timeoutMs) {
    const pa_sample_spec format = MonoFloat();
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.fragsize = static_cast<uint32_t>(BlockFrames * sizeof(float));
    int error = 0;
    const std::string monitor = std::string(SinkName) + ".monitor";
    pa_simple* s = pa_simple_new(FAddress.c_str(), "qv-monitor-recorder", PA_STREAM_RECORD, monitor.c_str(),
                                 "monitor", &format, nullptr, &attr, &error);
    if (!s) return false;
    FStream = s;
    FThread = std::thread([this] { Run(); });
    return Poll(
               [&] {
                   std::lock_guard<std::mutex> lock(FLock);
                   return !FSamples.empty() || FEnded.load();
               },
               timeoutMs) &&
           !FEnded.load();
}

void TMonitorRecorder::Run() {
    auto* s = static_cast<pa_simple*>(FStream);
    std::vector<float> block(BlockFrames);
    while (!FStop.load()) {
        int error = 0;
        if (pa_simple_read(s, block.data(), block.size() * sizeof(float), &error) < 0) break;
        const int64_t now = BootNs();
        std::lock_guard<std::mutex> lock(FLock);
        FSamples.insert(FSamples.end(), block.begin(), block.end());
        // The block's last sample was mixed into the sink just before the block came: the server
        // sends a block as soon as it is full, and the sink mixes on the system's clock. Each block
        // gives the time of sample 0; their median leaves out the blocks the test's thread was late
        // for and the sink's bursts ahead. (The server's own latency figure for a null sink's
        // monitor is the sink's lead, not a sample's age, and is of no use here.)
        const auto span = static_cast<int64_t>(static_cast<double>(FSamples.size()) * 1e9 / SinkRate);
        FStartEstimates.push_back(now - span);
    }
    FEnded = true;
}

void TMonitorRecorder::Stop() {
    FStop = true;
    if (FThread.joinable()) FThread.join();
    if (FStream) pa_simple_free(static_cast<pa_simple*>(FStream));
    FStream = nullptr;
}

bool TMonitorRecorder::WaitUntilCovered(int64_t ns, int timeoutMs) const {
    return Poll(
               [&] {
                   if (FEnded.load()) return true;
                   std::lock_guard<std::mutex> lock(FLock);
                   return !FSamples.empty() &&
                          StartNsLocked() + static_cast<int64_t>(static_cast<double>(FSamples.size()) * 1e9 /
                                                                 SinkRate) >=
                              ns;
               },
               timeoutMs) &&
           !FEnded.load();
}

std::vector<float> TMonitorRecorder::Samples() const {
    std::lock_guard<std::mutex> lock(FLock);
    return FSamples;
}

int64_t TMonitorRecorder::StartNs() const {
    std::lock_guard<std::mutex> lock(FLock);
    return StartNsLocked();
}

int64_t TMonitorRecorder::StartNsLocked() const {
    if (FStartEstimates.empty()) return 0;
    std::vector<int64_t> sorted = FStartEstimates;
    const auto middle = sorted.begin() + static_cast<ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    return *middle;
}

int64_t TMonitorRecorder::TimeOf(double sample) const {
    return StartNs() + static_cast<int64_t>(sample * 1e9 / SinkRate);
}

double TMonitorRecorder::SampleAt(int64_t ns) const {
    return static_cast<double>(ns - StartNs()) * SinkRate / 1e9;
}

// ---- the click ----

double ClickLoopbackMs(const TPulseServer& server, const TMonitorRecorder& recorder) {
    const pa_sample_spec format = MonoFloat();
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<uint32_t>(-1);
    attr.tlength =
        static_cast<uint32_t>(SinkRate / 1000 * sizeof(float)); // 1 ms: the server grants its least
    attr.prebuf = static_cast<uint32_t>(-1);
    attr.minreq = static_cast<uint32_t>(-1);
    int error = 0;
    pa_simple* s = pa_simple_new(server.Address().c_str(), "qv-click", PA_STREAM_PLAYBACK, nullptr, "click",
                                 &format, nullptr, &attr, &error);
    if (!s) return -1;
    // The stream is fed without a break in 1 ms blocks, so it holds no more than the server asks
    // for; three clicks 200 ms apart, each written as the first sample of a block.
    std::vector<float> silence(SinkRate / 1000, 0.0f), click = silence;
    click[0] = 0.9f;
    std::vector<int64_t> written;
    for (int ms = 0; ms < 800; ++ms) {
        const bool isClick = ms >= 200 && ms % 200 == 0;
        if (isClick) written.push_back(BootNs());
        const std::vector<float>& b = isClick ? click : silence;
        if (pa_simple_write(s, b.data(), b.size() * sizeof(float), &error) < 0) break;
    }
    pa_simple_drain(s, &error);
    pa_simple_free(s);
    if (written.size() != 3 || !recorder.WaitUntilCovered(written.back() + 300'000'000, 5'000)) return -1;
    const std::vector<float> r = recorder.Samples();
    std::vector<double> ms;
    for (int64_t t : written) {
        const auto from = static_cast<size_t>(std::max(0.0, recorder.SampleAt(t - 20'000'000)));
        for (size_t i = from; i < r.size() && i < from + SinkRate / 5; ++i)
            if (std::fabs(r[i]) > 0.3f) {
                ms.push_back(static_cast<double>(recorder.TimeOf(static_cast<double>(i)) - t) / 1e6);
                break;
            }
    }
    if (ms.size() != written.size()) return -1;
    std::sort(ms.begin(), ms.end());
    return ms[1];
}

} // namespace qv::test
