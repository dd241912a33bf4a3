// The built content holds what the game's sound table, songs and translations name.

#include "game/core/game_sound.h"
#include "game/core/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace
{
const std::filesystem::path c_content = GRAVE_RUNNER_CONTENT_DIR;

// A file that cannot be opened reads as empty text, so a missing list fails the effect lookups
// below but not the songs' absence checks.
std::string ReadText(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(GameContent, EveryEffectAndSongIsBuilt)
{
    // The effect list the sound manager preloads: names each followed by a comma.
    const std::string list = ReadText(c_content / "sfx/info.txt");
    for (const char* name : GameSound::effects)
    {
        EXPECT_TRUE(std::filesystem::exists(c_content / "sound" / (std::string(name) + ".ogg"))) << name;
        // The comma keeps a name from matching a longer one that starts with it.
        EXPECT_NE(list.find(std::string(name) + ","), std::string::npos) << name;
    }
    // A set, because several environments may share a song: the sixteen calls below and this entry
    // must come to 8 different names.
    std::set<std::string> songs = {"sound/music_invincibility"};
    const float bombs = Settings::BOMB_DENSITY;
    for (float density : {0.0f, 1.0f})
    {
        Settings::BOMB_DENSITY = density;
        for (int environment = -1; environment <= 6; ++environment)
            songs.insert(GameSound::GetMusicForLevel(environment));
    }
    // The density is a process-wide setting, so it goes back before the checks.
    Settings::BOMB_DENSITY = bombs;
    EXPECT_EQ(songs.size(), 8u);
    for (const std::string& song : songs)
    {
        EXPECT_TRUE(std::filesystem::exists(c_content / (song + ".ogg"))) << song;
        // Dropping the six characters of "sound/" leaves the bare name, the form the list uses.
        EXPECT_EQ(list.find(song.substr(6) + ","), std::string::npos) << song << " is not an effect";
    }
}
} // namespace
