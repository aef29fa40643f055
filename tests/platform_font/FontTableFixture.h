// Fixture: a font table of its own and a scratch folder for the font files a test writes.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/font/RasterFont.h"

namespace qv::test {

// Gives each test a fresh font table and a new directory under the system temp folder, created
// before the test body and deleted with its contents afterwards. Write puts bytes there and
// returns the path to hand to the table.
class FontTable : public ::testing::Test {
  protected:
    std::filesystem::path Dir;
    TFontTable Table;

    void SetUp() override {
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        Dir = std::filesystem::temp_directory_path() /
              ("qv_font_" + test + "_" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(Dir);
    }
    void TearDown() override {
        // With an error code the deletion does not throw, so a leftover file cannot fail a test.
        std::error_code ec;
        std::filesystem::remove_all(Dir, ec);
    }
    // Replaces a file of the same name; the stream closes on return, before the caller uses the
    // path.
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path p = Dir / name;
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        return p.string();
    }
};

} // namespace qv::test
