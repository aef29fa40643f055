// The greetings strip's text: each member greets friends, then ten full stops hand over.
#include "tools/texts/ScrollTexts.h"

namespace qv {
namespace {

// Mixed case, drawn unchanged by the strip, which joins the lines with single spaces. Bytes above
// 127: \264 (acute accent, used as an apostrophe once) and \374 (u umlaut). Every group named here
// is made up.
// clang-format off
constexpr std::string_view Lines[] = {
    // brezel
    "Kobalt Orchids send their greetings to all friends of the scene! Brezel starts the list:",
    "Velvet Pylon - Lamia, thanks for the couch and the late night coding tips. Your sine tables "
        "are still the best!",
    "Brick Lagoon - the boys with the loudest sound system at every party. Turn it down a "
        "little, my ears still ring!",
    "Quasar Pudding - the cake at Rotkohl was legendary. Please bring another one next year, we "
        "will pay in floppies.",
    "Tin Sparrow - your extension cable is safe with me. It lives in my car now. It is happy "
        "there.",
    "Sleepy Walrus - nice to finally meet you in person. You are much taller than your nfo files!",
    "Copper Marmot - cold pizza at five in the morning is a gift. We will never forget it.",
    "Nine Lanterns - keep on singing, and keep on coding. The choir demo was a blast!",
    "Plywood Empire - when is the next release? It\264s been two years. We are getting worried "
        "about you guys.",
    "Kelp Parliament - the best party organisers in the north. Warm tea, warm hall, warm people. "
        "Come back soon!",
    "Lemonade Gunboat - thanks for the help with the page flipping. Without you the balls would "
        "still flicker!",
    "And to everybody who ever sent me a bug report written on a napkin. I read all of them. "
        "Really. Even the one with the ketchup stain!",
    ".......... ",
    // ochre
    "Ochre here with the pixel greetings. Hello to all graphicians who still draw by hand! No "
        "filters, no excuses!",
    "Lamia of Velvet Pylon - your logos make me want to throw my tablet out of the window. In a "
        "good way.",
    "Rubber Orbit - the space ships in your last intro were gorgeous. Teach me the shading trick "
        "some day!",
    "Porcelain Ants - the tiny pixel people in your demo made me laugh for a whole evening.",
    "Amber Kite - thanks for the colour palette swap at the last party. I am still using it.",
    "Hexagon Bakery - the bread was good and the graphics were even better. Bake us a logo next "
        "time!",
    "Cardboard Zeppelin - your ascii collection is the reason I started pixelling in the first "
        "place.",
    "Glowworm Union - keep the dark colours coming. Black is not a colour, it is a lifestyle.",
    "Atlas of Mud - your brown colour schemes are brave. Very brave. I respect that!",
    "Paper Moose - the moose in your logo needs more antlers. Otherwise perfect!",
    ".......... ",
    // moxie
    "Moxie on the keyboard now. Musical greetings go out to all trackers out there!",
    "Dr. Kaltex - my partner in crime. Fix your modem, doctor! With a dot! Next tune we do on "
        "the same sofa, it is faster than the post.",
    "Quasar Pudding - the girls with the best cake and the best bass lines. We should jam some "
        "time!",
    "Tin Sparrow - your 4 channel tunes are better than most 32 channel tunes I know. Respect!",
    "Static Kettle - thanks for the sample disks. Half of them were empty but the other half was "
        "pure gold.",
    "Marmalade Circuit - loved your party tune. I hummed it for a week and my flatmates hated me "
        "for it.",
    "Pepper Sprites - please send me the snare from your party tune. I will give you my fridge "
        "door sample in return!",
    "Liebe Gr\374sse to my family in L\374beck. Yes mum, this is what I do at the weekends.",
    "And a big hug to everybody who ever sat next to me in a party hall and did not complain "
        "about my headphones.",
    ".......... ",
    // zy
    "Zy greets in short words, because Zy is a short name!",
    "Harbour Crew - the neon is still on. See you at the pier!",
    "Tangerine Loop - the barn party was the best one this year. Greetings to the cows as well!",
    "Vector Chicken - cluck cluck! Your flat shaded chicken is still my desktop background.",
    "Twelve Goats - I counted, there were only eleven of you at the party. Where was the twelfth "
        "one?",
    "Dune Ferret - thanks for the lift home. Sorry about the crisps in your back seat!",
    "Atlas of Mud - see you at the next barn party. Bring your boots!",
    "Slow Tram - hurry up with that demo! We are all waiting!",
    "My mother - hi mum! I really am doing my homework. This is homework. Sort of.",
    ".......... ",
    // teki
    "Teki in the forest cabin sends wooden greetings to everybody with good taste in music!",
    "Sleepy Walrus - thanks for the sofa at the last party. Best sleep I had all year!",
    "Copper Marmot - see you next time in the pizza queue!",
    "Saltmarsh Collective - your ambient tune made me finally finish Ironwood. Thank you for "
        "that.",
    "Moss Protocol - the forest people greet the forest people. We need to meet up in the woods "
        "some day.",
    "Pepper Sprites - your chip tunes are hot. Too hot. I had to open a window.",
    "Paper Moose - the northern brothers. Thanks for the wood samples and the map to the cabin!",
    "My uncle - for the cabin and the fridge and the one power socket. I will buy you a new "
        "chainsaw one day.",
    ".......... ",
    // orrin and lumina
    "Orrin and Lumina send holy greetings from the glass cathedral!",
    "Nine Lanterns - thanks for the long note. One breath, no cheating! We checked.",
    "Crumb Division - your demo with the falling leaves made Lumina cry. Twice.",
    "The Polder Boys - flat land, flat shading, great music. Keep it up!",
    "Kelp Parliament - the seaside tune with the whale sounds was beautiful. Lumina wants to "
        "know how you got the whale into the studio!",
    "Mauve Engine - thanks for lending us your microphone. It still smells of church.",
    "The priest - you were very nice about it, sir. We hope you like the tune.",
    "Lumina adds hugs to all sample rippers, field recorders and people who sneak into churches "
        "at night with a walkman!",
    ".......... ",
    // wobbler and fenwicke
    "Wobbler and Fenwicke greet from the flat with the thin walls!",
    "Plywood Empire - the funkiest guys in the scene, after us of course!",
    "Gravel Ensemble - see you in the kitchen at the next party. The kitchen is where it happens!",
    "Neon Barnacle - your slap bass sample is in Rust Funk. Thanks, and sorry we did not ask "
        "first!",
    "The Drift Bureau - nice party tune. Fenwicke says Saturday Circuit is louder. Wobbler says "
        "it is not.",
    "Our neighbours - thanks for not calling the police. Or for calling them only twice.",
    "Lemonade Gunboat - thanks for the drinks at the bar. We owe you one. Or five!",
    "Fenwicke adds a greeting to the inventor of the cowbell. Genius! Wobbler adds one to the "
        "inventor of earplugs, for Fenwicke.",
    ".......... ",
    // skarn, pipa, halvard, vixennes and joo, then everybody
    "And now the rest of us: Skarn, Pipa, Halvard, Vixennes and Joo send the final greetings!",
    "Nullpoint - Skarn says hello to the other four. See you in 2004, or 2010!",
    "Skarn also greets Rubber Orbit and Porcelain Ants. Bring the good cables to the next compo!",
    "Pipa greets everybody who ever sang into a bucket. You know who you are!",
    "Halvard greets the Fjord Tractors and everybody else up north who keeps the snow cold and "
        "the music warm! Tundra Lullaby is for you.",
    "Vixennes greets the ladies of Amber Kite and all the girls who track. The scene needs you!",
    "Joo greets the dust, the attic and the sunbeam. Without you there would be no Dustlight. "
        "And my hay fever, for all the tea breaks.",
    "The quick ones from all of us, in no particular order: Velvet Pylon, Brick Lagoon, Quasar "
        "Pudding, Tin Sparrow, Sleepy Walrus, Copper Marmot, Nine Lanterns, Plywood Empire, Rubber "
        "Orbit, Porcelain Ants, Amber Kite, Hexagon Bakery, Cardboard Zeppelin, Glowworm Union, "
        "Static Kettle, Marmalade Circuit, Harbour Crew, Tangerine Loop, Vector Chicken, Twelve "
        "Goats, Dune Ferret, Slow Tram, Saltmarsh Collective, Moss Protocol, Pepper Sprites, Crumb "
        "Division, The Polder Boys, Mauve Engine, Gravel Ensemble, Neon Barnacle, The Drift Bureau, "
        "Nullpoint, Fjord Tractors, Atlas of Mud, Kelp Parliament, Lemonade Gunboat, Paper Moose, "
        "Yarn Cannon, Sunday Gulls, Frost Ledger and all the others we forgot!!",
    "Thanks to the Rotkohl crew for a great party, to the caretaker of the gym hall, and to Opa "
        "Knut for keeping an eye on us. See you at the next party!",
    ".......... ",
};
// clang-format on

} // namespace

// Gives gen_texts the greetings as one constant array, with no state and no work at run time, so
// repeated calls return the same lines. main() stores the result next to CheckGreetingsScroller
// and uses it twice: first for the check, then through JoinMemoLines for
// GreetingsScrollerMemo.txt. Each problem the check reports is counted, and one is enough to end
// the run with exit code 1 before any of the three files is written. The function stands outside
// the unnamed namespace because main() calls it from another source file, while the array stays
// private to this one.
TMemoLines GreetingsScrollerLines() {
    // The whole array converts to the return type, so its order is the order of the text. Literals
    // with no comma between them form one line: a comma lost after "Brezel starts the list:" would
    // still compile but fuse that line with the Velvet Pylon one. Keep octal escapes for bytes
    // above 127. They end after three digits, so L\374beck is safe, whereas a hex escape there
    // would swallow b, e and c as further hex digits. A handover line already ends in a space, so
    // joining with single spaces leaves two before the next speaker.
    return Lines;
}

} // namespace qv
