// Resource lookup by type and name.
#include <gtest/gtest.h>

#include "assets/Resources.h"

namespace qv {
namespace {

TEST(CatalogueTest, FindsByTypeAndNameIgnoringCase) {
    // The arrays differ in length, so the size of a result tells which of the two entries named
    // TOPAZ was found.
    static const uint8_t a[] = {1}, b[] = {2, 3};
    TResourceCatalogue cat({{TResourceType::RCData, "TOPAZ", LangGerman, a},
                            {TResourceType::FormData, "TOPAZ", LangNeutral, b}});
    ASSERT_TRUE(cat.Find(TResourceType::RCData, "topaz"));
    EXPECT_EQ(cat.Find(TResourceType::RCData, "Topaz")->size(), 1u);
    EXPECT_EQ(cat.Find(TResourceType::FormData, "TOPAZ")->size(), 2u);
    // A prefix of a name is no match, and neither is the right name under another type.
    EXPECT_FALSE(cat.Find(TResourceType::RCData, "TOPA"));
    EXPECT_FALSE(cat.Find(TResourceType::Icon, "TOPAZ"));
    TResourceCatalogue::SetCurrent(&cat);
    EXPECT_EQ(&TResourceCatalogue::Current(), &cat);
    // cat is a local, so it must be withdrawn before the test returns; passing null brings the
    // embedded catalogue back.
    TResourceCatalogue::SetCurrent(nullptr);
    EXPECT_EQ(&TResourceCatalogue::Current(), &TResourceCatalogue::Embedded());
}

TEST(CatalogueTest, EmbeddedResourcesCarryTheirGeneratedBytes) {
    for (const auto& e : TResourceCatalogue::Embedded().Entries()) {
        EXPECT_FALSE(e.Bytes.empty()) << e.Name;
        // Comparing addresses, not contents, also catches two entries that share a type and name,
        // since Find could return only one of them.
        EXPECT_EQ(TResourceCatalogue::Embedded().Find(e.Type, e.Name)->data(), e.Bytes.data());
    }
}

} // namespace
} // namespace qv
