// The jukebox's ten modules in tune order, named after the tune table and mastered to one loudness.
#include "tools/music/Songs.h"

#include "jukebox/TuneTable.h"

namespace qv::music {

std::string ModuleFileName(int index) {
    return std::string(TuneFiles.at(static_cast<size_t>(index)));
}

std::vector<TModule> BuildSongs() {
    std::vector<TModule> songs;
    songs.push_back(BuildNeonHarbour());
    songs.push_back(BuildPolarDrift());
    songs.push_back(BuildIronwood());
    songs.push_back(BuildSaturdayCircuit());
    songs.push_back(BuildGlassCathedral());
    songs.push_back(BuildRustFunk());
    songs.push_back(BuildLastLighthouse());
    songs.push_back(BuildTundraLullaby());
    songs.push_back(BuildUnderChromeMoon());
    songs.push_back(BuildDustlight());
    // Mastering: each tune's loudness over one pass (describe_module, libopenmpt's default render)
    // brought to about -19.5 dBFS RMS by scaling every volume the module holds.
    constexpr double MasterVolume[10] = {1.0, 0.653, 0.676, 0.537, 0.776, 1.0, 0.804, 0.653, 0.708, 0.902};
    for (size_t i = 0; i < songs.size(); ++i) {
        songs[i].MasterVolume = MasterVolume[i];
        // A song that does not close its own pass fades its last two seconds into the silence.
        if (!EndsInSilence(songs[i])) ClosePass(songs[i], TuneTable[i].Seconds);
        SoftenCuts(songs[i]);
        // No one-shot stops while it still sounds: long notes die away instead of choking.
        for (TSample& sample : songs[i].Samples)
            ReleaseEnd(sample);
    }
    for (size_t i = 0; i < songs.size(); ++i) {
        const std::string_view name = TuneName(TuneTable[i]);
        if (songs[i].Name != name)
            throw std::runtime_error("song name differs from the tune table: " + songs[i].Name);
    }
    return songs;
}

} // namespace qv::music
