// Ctrl+C in the console of a capture on Windows: the capture stops cleanly, as on Linux. It ends
// with status 130, every frame it wrote is there and whole, the wave file holds exactly 735 samples
// for each of them, and the intro's files are gone from the working directory.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qv {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

uint32_t Le32(const uint8_t* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
}

std::string FrameName(uint64_t n) {
    char name[40];
    std::snprintf(name, sizeof name, "frame-%06llu.png", static_cast<unsigned long long>(n));
    return name;
}

// The console's Ctrl+C goes to every process attached to it, this one too: it is taken here and
// not acted on (a handler, not the ignore flag, which the capture would inherit).
BOOL WINAPI TakeCtrlC(DWORD event) {
    return event == CTRL_C_EVENT;
}

TEST(CaptureOnWindows, CtrlCKeepsWhatWasCapturedAndCleansUp) {
    FreeConsole();
    ASSERT_TRUE(AllocConsole()) << GetLastError();
    ASSERT_TRUE(SetConsoleCtrlHandler(TakeCtrlC, TRUE));

    std::random_device random;
    const fs::path dir = fs::temp_directory_path() / ("qv-capture-ctrlc-" + std::to_string(random()));
    fs::create_directories(dir / "frames");
    const fs::path errPath = dir.string() + ".err";
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE err = CreateFileA(errPath.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                   CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(err, INVALID_HANDLE_VALUE);
    const HANDLE changes =
        FindFirstChangeNotificationA((dir / "frames").string().c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME);
    ASSERT_NE(changes, INVALID_HANDLE_VALUE);

    // In this console and its process group, as typed in a console window.
    std::string command = "qvvororeve1-capture.exe --format png -o frames --length 600s";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = err;
    startup.hStdError = err;
    PROCESS_INFORMATION capture{};
    ASSERT_TRUE(CreateProcessA(QV_CAPTURE_EXE, command.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               dir.string().c_str(), &startup, &capture))
        << GetLastError();
    CloseHandle(capture.hThread);
    CloseHandle(err);

    // Frame 100 on its way: the capture is in the middle of its work. A capture that ends early
    // ends the wait too.
    bool seen = false;
    while (!seen) {
        const HANDLE waits[2] = {changes, capture.hProcess};
        if (WaitForMultipleObjects(2, waits, FALSE, INFINITE) != WAIT_OBJECT_0) break;
        seen = fs::exists(dir / "frames" / FrameName(100));
        FindNextChangeNotification(changes);
    }
    FindCloseChangeNotification(changes);
    ASSERT_TRUE(seen) << "the capture ended before frame 100";
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << GetLastError();
    ASSERT_EQ(WaitForSingleObject(capture.hProcess, 120000), WAIT_OBJECT_0) << "the capture did not stop";
    DWORD status = 0;
    GetExitCodeProcess(capture.hProcess, &status);
    CloseHandle(capture.hProcess);
    EXPECT_EQ(status, 130u);

    const auto message = ReadAll(errPath);
    EXPECT_NE(std::string(message.begin(), message.end()).find("interrupted after"), std::string::npos);
    uint64_t pngs = 0;
    for (const auto& e : fs::directory_iterator(dir / "frames"))
        pngs += e.path().extension() == ".png";
    EXPECT_GT(pngs, 100u);
    for (uint64_t f = 0; f < pngs; ++f) {
        const auto png = ReadAll(dir / "frames" / FrameName(f));
        // Whole: the signature, and the end chunk last.
        ASSERT_GT(png.size(), 20u) << f;
        EXPECT_EQ(std::memcmp(png.data(), "\x89PNG\r\n\x1a\n", 8), 0) << f;
        EXPECT_EQ(std::memcmp(png.data() + png.size() - 8, "IEND", 4), 0) << f;
    }
    const auto wav = ReadAll(dir / "frames" / "audio.wav");
    ASSERT_GE(wav.size(), 44u);
    EXPECT_EQ(Le32(wav.data() + 4), wav.size() - 8);
    EXPECT_EQ(Le32(wav.data() + 40), wav.size() - 44);
    EXPECT_EQ(wav.size() - 44, pngs * 735 * 4);
    // Only the frame folder is left: the intro's font and tunes are removed.
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"frames"});
    std::error_code ec;
    fs::remove_all(dir, ec);
    fs::remove(errPath, ec);
}

} // namespace
} // namespace qv
