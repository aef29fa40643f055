// The font table against a FIFO planted under a font file's name, where the system has FIFOs.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/platform_font/FontTableFixture.h"

namespace qv {
namespace {

using test::FontTable;

TEST_F(FontTable, AFifoUnderTheNameIsRefusedWithoutBlocking) {
    const std::filesystem::path fifo = Dir / "topaz.fon";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(Table.AddFile(fifo.string()), 0);
}

} // namespace
} // namespace qv
