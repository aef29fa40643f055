// The big scroller's text: the members of the group take turns, one part after another.
#include "tools/texts/ScrollTexts.h"

namespace qv {
namespace {

// Lower case only: the scroller shows capitals anyway. Every line ends in a space because the
// scroller joins lines with nothing between them. Three bytes become pictures: ! the group logo,
// \" the rocket, \247 (section sign) opa knut's face. The row of five rockets and a logo ends each
// part. \337 (sharp s), \344 (a umlaut), \374 (u umlaut) and the one comma are not in the big
// font and drop out on screen, which the text jokes about.
// clang-format off
constexpr std::string_view Lines[] = {
    // brezel opens: welcome, the keys, the picture signs and opa knut
    "                        hello and welcome to the kobalt orchids jukebox ! ",
    "ten tunes - one intro - no excuses. ",
    "code by brezel - graphics by ochre - music by the whole gang and a few friends. ",
    "released at the rotkohl party 2003 in a freezing gym hall somewhere up north. ",
    "",
    "brezel at the keyboard. hi there. ",
    "yes the balls bounce. yes they are checkered. and yes we know that checkered balls are "
        "older than most of the people in this hall. ",
    "we do not care. they bounce and they roll and they look great doing it. ",
    "five of them at the same time in 16 bits per pixel. try that on your pocket calculator. ",
    "a quick user manual for the lamers in the back row. read slowly. ",
    "keys 1 to 9 pick the tunes 1 to 9 and key 0 picks tune 10. the s key switches the sound "
        "effects on and off. ",
    "space or escape takes you back to your boring desktop (but why would anybody want that). ",
    "when a tune is over the jukebox moves on to the next one all by itself. no need to touch "
        "anything. just sit back. ",
    "and before anybody complains - the intro starts with tune 10 on purpose. ",
    "the 0 key is tune 10 and programmers count from zero so tune 10 comes first. that is logic. "
        "ask any computer. ",
    "this thing runs in 640x480 at 16 bits per pixel. ",
    "if your graphics card cannot do that then please buy a new one or borrow the one from your "
        "little brother. he only plays solitaire anyway. ",
    "everything is packed into one single exe. ",
    "the pictures and the font and the ten tunes and this very text. nothing to install. nothing "
        "to unpack. ",
    "well. almost nothing. the music player and the font want real files so the intro puts them "
        "in your folder for a while and takes them away again when you quit. ",
    "do not panic if your folder looks busy. it is all part of the ! service. ",
    "the small text at the bottom of the screen uses the topaz font. amiga people will feel at "
        "home. ",
    "pc people will think it is broken. it is not broken. it is art. ",
    "the balls drop in from nowhere and bounce until they get tired. ",
    "then they roll off to the right and new ones grow in somewhere else. a bit like the people "
        "at this party. ",
    "the big letters ride on a sine wave. a real sine wave. we calculated it ourselves. no "
        "tables were harmed. ",
    "the three lines at the top left tell you the keys and the sound switch and the tune that "
        "plays. read them. they are there for you. ",
    "coded in two weeks of evenings and one weekend without sleep. compiled 412 times. crashed "
        "411 times. the last one worked. rocket science \" ",
    "now about the pictures in this scroller. ",
    "when you see our logo ! that is us. ",
    "when you see a rocket \" that is a rocket. ",
    "and when you see the old man with the pipe \247 that is opa knut. ",
    "opa knut is our mascot. he sits in the corner of every party hall we ever visited and "
        "watches us code. ",
    "nobody knows who brought him. nobody dares to ask. he smokes his pipe and he nods and "
        "sometimes he says hmm. \247 ",
    "the rest of this text was typed by the whole group on one sofa at four in the morning so "
        "please forgive the typos and the bad jokes. ",
    "mostly the bad jokes. lots of them. ",
    "brezel hands the keyboard to ochre. be gentle with it. the e key is sticky since the cola "
        "incident. opa knut saw it all and said nothing. \247 ",
    "          \" \" \" \" \"  !  ",
    // ochre on the graphics
    "ochre here. i did the pixels. all of them. hello. ",
    "the ball was rendered first and then pixelled over by hand because the render looked like a "
        "tomato. a very shiny tomato. ",
    "the growing balls at the start are the same ball in seven sizes. the smallest one is 19 "
        "pixels wide. my eyes still hurt. ",
    "the big logo zooms in from a tiny dot. it took brezel one evening to code and me one month "
        "to draw. that is the usual ratio. ! ",
    "the chrome font took three weekends and one broken mouse. ",
    "every letter is light blue on top and gold below because that is the law of chrome fonts. "
        "look it up. ",
    "the logo ! is blue because brezel is colour blind and blue is the only colour he trusts. ",
    "i wanted orange. i lost the vote 1 to 4. opa knut abstained. \247 ",
    "the space background is my tribute to every space background in every intro ever made. yes "
        "there is a planet. yes there is a nebula. ",
    "an intro without a nebula is against the rules of the scene and we do not want to go to "
        "scene jail. the food there is terrible. ",
    "the rocket \" was supposed to be a cigar. then it was a joystick. then moxie said it looks "
        "like a rocket and now it is a rocket. ",
    "art direction by committee. that is democracy for you. \" \" ",
    "the start picture with the hooded monks in the vault was drawn with real ink on real paper. "
        "it took me two weeks and a whole bottle of ink. ",
    "i scanned it at the town library because our own scanner died a heroic death. thank you to "
        "the librarian who did not ask any questions. ",
    "the monks bow to the round emblem on the wall. young people will not understand. old people "
        "know. \247 ",
    "greetings from the pixel corner to all graphicians who still zoom in to 800 percent and set "
        "every pixel by hand instead of pressing the filter button. ",
    "you know who you are. keep on pushing. ",
    "big hugs to lamia of velvet pylon and to the whole gang at brick lagoon. your colours make "
        "me jealous. every time. ",
    "opa knut \247 watched me push pixels for three weekends and did not say one bad word about my "
        "colours. ",
    "i take that as praise. from him it is the highest praise there is. ",
    "and a big thank you to my graphics tablet. it is older than zy and it still works. mostly. "
        "\247 ",
    "ochre out. here comes moxie with the first music part. three. two. one. lift off \" ",
    "          \" \" \" \" \"  !  ",
    // moxie on polar drift and the sound effects
    "moxie on the keys now. hello to everybody who still reads this. you are the true heroes of "
        "the scene. ",
    "polar drift (tune 2) was written together with dr. kaltex over the internet. ",
    "he lives 600 km away and his modem sounds like a seagull with a cold so every pattern took "
        "half an hour to travel. ",
    "in the end we sent the samples on floppy disks by post. old school is the best school. \" \" ",
    "dr. kaltex wants me to say that he is a real doctor. he is not. he got the title from a "
        "chemistry set when he was nine. ",
    "he insists on the dot though. so there you go. dr. kaltex. with a dot. happy now. \247 ",
    "i also made the sound effects. the decrunch noise is my old disk drive (may it rest in "
        "peace). ",
    "the woosh is me blowing into a microphone until i got dizzy. the plop is a cork. ",
    "the cork came out of something we will not name here because our parents might read this. ",
    "if the effects get on your nerves then press s. i will not be offended. i will only cry a "
        "little. ",
    "people always ask me at parties how i make music without knowing the notes. ",
    "easy. i press keys until it sounds good. then i save. then i press more keys. ",
    "the secret ingredient in polar drift is the sound of a fridge door. dr. kaltex recorded it. ",
    "he says it was his fridge. we think it was the fridge of his neighbour. \247 ",
    "greetings in passing to the girls of quasar pudding. your party cake was better than the "
        "whole demo compo. ",
    "and to everybody at tin sparrow - thanks for lending us the extension cable. you get it "
        "back as soon as we find it. ",
    "moxie passes the keyboard to zy. careful. he bites. but only on mondays. \247 ",
    "          \" \" \" \" \"  !  ",
    // zy on neon harbour
    "zy here. two letters. the shortest handle in the scene. ",
    "it saves me a lot of typing in the greetings and it looks great in the charts. ",
    "the two letters stand for nothing. people think it means something deep. it does not. i "
        "just liked the shape. ",
    "neon harbour is tune 1 (press 1 if you missed it). ",
    "i made it in one night on a laptop with a broken space bar so every note was entered with "
        "the mouse. never again. ",
    "the harbour in the title is the real harbour of my town. ",
    "at night the neon signs of the fish shops are reflected in the water. it smells of fish. "
        "the tune does not. ",
    "i know the intro does not start with my tune. brezel explained the thing about counting "
        "from zero to me three times. i still do not get it. \" \" ",
    "greetings from zy to the tangerine loop gang. your party in the barn was the best one this "
        "year. the cows agree. ",
    "quick hellos to the harbour crew and to my mother who thinks i am doing my homework right "
        "now. hi mum. i am. ",
    "and to opa knut \247 who gave me the tip with the echo in the second pattern. ",
    "he did not say anything. he just pointed at the screen with his pipe. that was enough. \247 ",
    "          \" \" \" \" \"  !  ",
    // teki on ironwood
    "teki speaking. ironwood is tune 3 and it is the long one. almost five minutes. ",
    "make some tea. put your feet up. watch the balls. it is good for you. doctors agree. ",
    "i wrote ironwood in the forest cabin of my uncle with no internet and no television and one "
        "power socket. ",
    "the socket was shared with the fridge. every time the fridge switched on my tracker "
        "crashed. ",
    "i lost pattern 12 four times. now you know why pattern 12 sounds so angry. ",
    "the wood sounds in the intro are real. i hit a log with a spoon and sampled it. the log did "
        "not survive. the spoon did. ",
    "ironwood was played at 3 in the morning in the hall and four people fell asleep. i take it "
        "as a compliment. they looked very happy. ",
    "my uncle heard the finished tune and said it sounds like his chainsaw. he meant it nicely. "
        "i think. \247 ",
    "greetings to the sleepy walrus people for the sofa at the last party and to the copper "
        "marmot crew for the pizza at five in the morning. ",
    "it was cold but it was pizza. and pizza is pizza. ",
    "opa knut \247 likes ironwood. at least he did not leave the room. he never leaves the room. we "
        "are not sure he can. ",
    "          \" \" \" \" \"  !  ",
    // orrin and lumina on glass cathedral
    "orrin here with glass cathedral (tune 5). ",
    "the samples were recorded by lumina in a real church at night. she says the priest was very "
        "nice about it. i say the priest did not know. ",
    "lumina wants me to add that the big bell at the end is actually a cooking pot. a very holy "
        "cooking pot. it was washed afterwards. ",
    "lumina here for one line. hi. the pot is fine. the church is fine. the priest now has a "
        "copy of the tune and he likes the bell part. ",
    "the tune took me eight months. brezel says that is slower than his code. brezel says a lot "
        "of things. ",
    "hello to the organ players of the world and to the choir of nine lanterns who sang the long "
        "note in the middle. ",
    "one breath. no cheating. we checked with a stopwatch. respect. even opa knut held his "
        "breath. \247 ",
    "orrin again. this tune goes out to all people who ever tried to sample a church organ with "
        "a walkman. it never works. do it anyway. ",
    "opa knut \247 fell asleep during the slow part. he says he was listening with his eyes closed. ",
    "          \" \" \" \" \"  !  ",
    // wobbler and fenwicke on rust funk and saturday circuit
    "wobbler in the house. rust funk is tune 6 and it has more slap bass than is legal in most "
        "countries. ",
    "play it loud. play it in the car. play it to your neighbours. they will love it. or they "
        "will call the police. both are fine. ",
    "fenwicke here too. i share a flat with wobbler which means i heard rust funk about 3000 "
        "times through the wall. ",
    "saturday circuit (tune 4) is my revenge. it is louder. and it has a cowbell. \" \" ",
    "we wrote both tunes on the same amiga on the same desk with one pair of headphones. we took "
        "turns every hour. the amiga never complained. \247 ",
    "wobbler wants to add that slap bass is not a crime. fenwicke wants to add that it should "
        "be. \" ",
    "fenwicke also thanks the neighbours below us for not calling the police that one time. or "
        "the other time. ",
    "opa knut \247 kept the time with his pipe on the table. tock tock tock. perfect tempo. 125 "
        "bpm. ",
    "greetings to the plywood empire and to the gravel ensemble. see you at the next party in "
        "the kitchen where all the good talks happen. ",
    "          \" \" \" \" \"  !  ",
    // skarn of nullpoint and pipa on last lighthouse
    "skarn of nullpoint here as a guest. thanks to the orchids for inviting me and for the sofa "
        "and for the cold coffee. ",
    "last lighthouse is tune 7. the vocal chops are by pipa who sang into a metal bucket in her "
        "garage until the neighbours called her mother. ",
    "the lighthouse in the title stands on a small island where my grandfather used to work. ",
    "he also smoked a pipe. maybe he was opa knut. \247 who knows. ",
    "pipa says hello to everybody and asks if she can have her bucket back. the bucket is in the "
        "tune now. the bucket stays. ",
    "about nullpoint. we are five people in three countries and we meet once a year. that is why "
        "our productions take so long. we are looking into rocket travel. \" ",
    "nullpoint sends love to all the orchids ! one day we will do a joint production. one day. "
        "maybe 2004. maybe 2010. \" \" ",
    "opa knut \247 has heard us promise that before. he just nods. and smokes. ",
    "skarn also greets the people of rubber orbit and porcelain ants. see you at the next compo. "
        "bring the good cables. ! ",
    "          \" \" \" \" \"  !  ",
    // halvard moe-aas on tundra lullaby, vixennes on under chrome moon
    "halvard moe-aas here from the cold north. tundra lullaby is tune 8. hei to all the orchids "
        "! ",
    "it is about snow. everything up here is about snow. the hall of this party is colder than "
        "my kitchen. i feel at home. ",
    "the tune was meant to put my little sister to sleep. it worked. it also put my father to "
        "sleep. and the dog. ",
    "the moe-aas is not a group. it is my family name. yes the hyphen is real. no you cannot "
        "have it. \247 ",
    "vixennes on the keys now. under chrome moon is tune 9. my first tune in a real intro. ",
    "i made it on a train between two parties with a battery that died at 3 percent. the last "
        "pattern was saved with a prayer. \" \" ",
    "the chrome moon is the one in the logo of the orchids ! ochre says it is a ball. i say it "
        "is a moon. we agreed to disagree. ",
    "vixennes also greets the ladies of amber kite. keep on tracking girls. the scene needs you "
        "more than it needs another 3d cube. ",
    "greetings from the two of us to the fjord tractors and the moss protocol. keep the north "
        "cold and the music warm. \247 ",
    "          \" \" \" \" \"  !  ",
    // joo on dustlight, then brezel closes: the tune list, thanks and greetings
    "joo here. dustlight is tune 10 - the tune you heard first. so if you liked the start of "
        "this intro then you liked my tune. thank you. ",
    "i made it in an attic full of old furniture. the dust in the sunlight gave the name. the "
        "sneezing is not in the tune. i cut it out. ",
    "joo also says hi to the dust. without the dust there would be no tune. without the sneezing "
        "there would be more tunes. ",
    "brezel again for the final words. once more the tunes in order. ",
    "1 neon harbour by zy. 2 polar drift by moxie and dr. kaltex. 3 ironwood by teki. 4 saturday "
        "circuit by fenwicke. 5 glass cathedral by orrin with samples by lumina. ",
    "6 rust funk by wobbler. 7 last lighthouse by skarn of nullpoint with vocal chops by pipa. ",
    "8 tundra lullaby by halvard moe-aas. 9 under chrome moon by vixennes. 10 dustlight by joo. ",
    "thanks to the rotkohl crew for the party and to the caretaker of the gym hall who let us in "
        "at six in the morning. ",
    "his name is also knut. coincidence. or not. \247 ",
    "a small thank you also to the two guys who fixed the power when our table blew the fuse. ",
    "it was not our fault. it was the toaster of quasar pudding. \247 ",
    "greetings from brezel go to lamia and the velvet pylon family - brick lagoon - quasar "
        "pudding and the cake - tin sparrow (the cable is in my car. i promise) - sleepy walrus - "
        "copper marmot - nine lanterns - plywood empire - gravel ensemble - nullpoint - rubber orbit "
        "- porcelain ants - amber kite and everybody we forgot. sorry. next time. ",
    "and a word in german for the people at the cake stand. viele gr\374\337e an die m\344dels vom "
        "kuchenstand, ihr seid s\374\337. ",
    "(yes our big font has no umlauts so that came out a bit strange. opa knut says it is fine. "
        "\247) ",
    "we are kobalt orchids ! and this was our jukebox. see you at the next party. ",
    "contact us at the party place. we sit under the big blue flag next to the door. bring "
        "chips. ! ! ! ",
    "this scroller restarts now. hold on to your chair. opa knut waits at the start. \247 ",
    "          \" \" \" \" \"  !  ",
};
// clang-format on

} // namespace

// Supplies the big scroller's lines in speaking order. main() fetches them while it fills its
// memos table, before any check has run, then hands them to CheckMainScroller and, if all three
// texts pass, to JoinMemoLines for MainScrollerMemo.txt. WriteFile opens that file in binary mode,
// so the bytes it is given, picture signs and umlauts included, are written without newline
// translation or re-encoding. The array has the same name as the one behind the greetings, but
// each sits in an unnamed namespace, so the two don't clash and this function sees its own.
TMemoLines MainScrollerLines() {
    // Lines has static storage, so whatever the result refers to stays valid until the program
    // ends. The empty entry after the release line is an element of its own, though it adds no
    // characters when lines are joined with nothing between them. When a long line is split over
    // several literals, the space at the break must stay inside the quotes: "checkered balls are "
    // plus "older than" would otherwise read "areolder". Octal escapes matter here too: in
    // m\344dels the escape ends after 344, while a hex form would take the d and e with it.
    return Lines;
}

} // namespace qv
