// A test that works in a folder of its own: made empty in the system's temporary folder, the
// current directory while the test runs, and removed with all it holds afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace qv {

class TScratchDirTest : public ::testing::Test {
  public:
    void SetUp() override {
        Old = std::filesystem::current_path();
        // Tests run as processes side by side: each gets a name of its own.
        Dir = std::filesystem::temp_directory_path() / ("qv-files-" + std::to_string(std::random_device{}()));
        std::filesystem::remove_all(Dir);
        std::filesystem::create_directories(Dir);
        std::filesystem::current_path(Dir);
    }
    void TearDown() override {
        std::filesystem::current_path(Old);
        MakeRemovable();
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }

    static std::string Read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
    static void Write(const std::filesystem::path& p, const std::string& bytes) {
        std::ofstream(p, std::ios::binary) << bytes;
    }
    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& e : std::filesystem::directory_iterator(Dir))
            names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    std::filesystem::path Old, Dir;

  protected:
    // Undoes what a test did that would keep the folder from being removed (a folder made
    // read-only, a file held open).
    virtual void MakeRemovable() {}
};

} // namespace qv
