// The intro's entry in the browser. The page calls main() after the visitor's click; the program
// then runs exactly as on the desktop, giving control back to the page whenever it waits. With
// ?test=SEED in the page's address the program instead runs on a virtual clock with that seed and
// moves only when the page asks for frames, so its frames can be compared with the native ones.
// The page's calm choice (Module.qvCalm) is the desktop's --calm.
#include <emscripten.h>
#include <unistd.h>

#include <memory>
#include <sys/stat.h>

#include "app/MainForm.h"
#include "app/Program.h"
#include "assets/MediaPack.h"
#include "assets/Resources.h"
#include "platform/headless/NullAudioDevice.h"
#include "platform/sdl/SdlBackend.h"
#include "platform/web/WebPlatform.h"

namespace {

// The folder the program writes its files into (the browser's in-memory file system).
constexpr const char* WorkFolder = "/intro";

// clang-format off
EM_JS(int, qv_web_test_seed, (), { return Module.qvTestSeed == null ? -1 : Module.qvTestSeed; });
EM_JS(int, qv_web_calm, (), { return Module.qvCalm ? 1 : 0; });
EM_JS(void, qv_web_ended, (int code), { Module.qvEnded(code); });
// clang-format on

qv::TWebClock WebClock;
qv::TVirtualClock TestClock;
std::unique_ptr<qv::TProgram> TestProgram;
uint64_t Presents = 0;

qv::TPlatformConfig Config(bool test, uint32_t seed) {
    qv::TPlatformConfig config;
    auto video = qv::CreateWebVideo();
    config.Video = std::move(video);
    if (test) {
        config.Clock = &TestClock;
        config.RandomSeed = seed;
        config.SoundCard = qv::CreateNullAudioDevice(); // the audio of the virtual time is mixed and dropped
    } else {
        config.Clock = &WebClock;
        config.SoundCard = qv::CreateSdlAudioDevice();
    }
    return config;
}

void EnterWorkFolder() {
    mkdir(WorkFolder, 0777);
    if (chdir(WorkFolder) != 0) std::perror(WorkFolder);
}

} // namespace

namespace qv {
void WebFramePresented() {
    ++Presents;
}
} // namespace qv

extern "C" {

// Called by the page while its start panel shows, so that the click does not wait for it: the
// media unpacked, one resource a call (1 once all are), and the rest at once.
EMSCRIPTEN_KEEPALIVE int qv_web_prepare_step() {
    return qv::UnpackEmbeddedStep() ? 1 : 0;
}
EMSCRIPTEN_KEEPALIVE void qv_web_prepare() {
    qv::TResourceCatalogue::Embedded();
}

// Test mode: loop passes until `frames` more frames have been presented or the program ended.
// Returns the frames presented so far (counted from 1, as the native harness counts them).
EMSCRIPTEN_KEEPALIVE double qv_web_test_frames(double frames) {
    if (!TestProgram) return -1;
    const uint64_t target = Presents + static_cast<uint64_t>(frames);
    // A start-up that fails leaves the loop idle: give up after many passes without a frame.
    for (uint64_t idle = 0; Presents < target && !TestProgram->Terminated() && idle < 100000; ++idle) {
        const uint64_t before = Presents;
        TestProgram->Step();
        if (Presents != before) idle = 0;
    }
    return static_cast<double>(Presents);
}

EMSCRIPTEN_KEEPALIVE int qv_web_test_scene() {
    return qv::SceneState;
}
EMSCRIPTEN_KEEPALIVE int qv_web_test_tune() {
    return qv::CurrentMod;
}
EMSCRIPTEN_KEEPALIVE double qv_web_test_time_ms() {
    return static_cast<double>(TestClock.NowMs());
}

// Test mode: runs the passes that handle what is queued (a key), then, once the program has ended,
// its shut-down. Returns 1 when the program has ended.
EMSCRIPTEN_KEEPALIVE int qv_web_test_finish_if_ended() {
    if (!TestProgram) return 1;
    if (!TestProgram->Terminated()) return 0;
    const int code = TestProgram->Finish();
    TestProgram.reset();
    qv_web_ended(code);
    return 1;
}

} // extern "C"

int main() {
    EnterWorkFolder();
    qv::TShowOptions show;
    show.Calm = qv_web_calm() != 0;
    const int seed = qv_web_test_seed();
    if (seed >= 0) {
        // Nothing waits in this mode: the page drives the program through the calls above.
        TestClock = qv::TVirtualClock{};
        Presents = 0;
        TestProgram = std::make_unique<qv::TProgram>(Config(true, static_cast<uint32_t>(seed)), show);
        TestProgram->Start();
        return 0;
    }
    int code = 0;
    {
        qv::TProgram program{Config(false, 0), show};
        program.Start();
        while (!program.Terminated()) {
            program.Step();
            qv::YieldToBrowserWhenBusy();
        }
        code = program.Finish();
    }
    qv_web_ended(code);
    return code;
}
