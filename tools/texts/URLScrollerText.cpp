// The links strip's text: the group's own addresses, then the friends' ones.
#include "tools/texts/ScrollTexts.h"

namespace qv {
namespace {

// All addresses use names reserved for examples, so the strip points at no real site. The empty
// line makes a double separator on the strip between the two lists.
// clang-format off
constexpr std::string_view Lines[] = {
    // the group's own pages
    "Kobalt Orchids on the web:",
    "www.kobalt-orchids.example",
    "ftp.kobalt.test",
    "brezel.example",
    "ochre.test",
    "moxie.example",
    "zy.example",
    "",
    // friends
    "Friends on the web:",
    "rotkohl.test",
    "pylon.test",
    "lagoon.test",
    "pudding.example",
    "tinsparrow.test",
    "walrus.test",
    "marmot.test",
    "lanterns.test",
    "plywood.example",
    "orbit.test",
    "porcelain-ants.test",
    "kites.test",
    "hexbakery.test",
    "zeppelin.test",
    "glowworm.example",
    "kettle.test",
    "marmalade.test",
    "harbour.test",
    "tangerine.test",
    "chicken.test",
    "12goats.test",
    "ferret.example",
    "slowtram.test",
    "saltmarsh.test",
    "moss.test",
    "pepper.test",
    "crumbs.test",
    "polder.example",
    "mauve.test",
    "gravel.test",
    "barnacle.test",
    "driftbureau.test",
    "nullpoint.test",
    "tractors.test",
    "mud.example",
    "kelp.test",
    "gunboat.test",
    "papermoose.test",
    "example.org/~lumina",
};
// clang-format on

} // namespace

TMemoLines URLScrollerLines() {
    return Lines;
}

} // namespace qv
