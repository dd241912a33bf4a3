#include "tools/sound_synth/sound_synth.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace SoundSynthTool;

namespace
{
TEST(SoundSynth, RecipesGiveTheirFormatLengthAndComments)
{
    struct Case
    {
        const char* recipe;
        unsigned rate, channels, frames;
        size_t comments;
    } cases[] = {
        {"rate 22050\nframes 1000\nloop 500\nlayer\nwave sine\n", 22050, 1, 1000, 1},
        {"rate 48000\nchannels 2\nlength 0.5\nlayer\nwave noise\nlowpass 800\n", 48000, 2, 24000, 0},
        {"rate 44100\nlength 1\nloop 1\nloop 2\ncomment TITLE=x\nlayer\nnotes 0.25 C4 - E4 G4\nenvelope 0.01 0.05 0.6 0.05\n",
         44100, 1, 44100, 3},
    };
    for (const Case& c : cases)
    {
        Sound sound;
        std::string error;
        ASSERT_TRUE(Synthesise(c.recipe, sound, error)) << error;
        EXPECT_EQ(c.rate, sound.rate);
        EXPECT_EQ(c.channels, sound.channels);
        EXPECT_EQ(c.frames, sound.Frames());
        EXPECT_EQ(c.comments, sound.comments.size());
    }
}

TEST(SoundSynth, BadRecipesAreRefusedWithTheirLine)
{
    const char* bad[] = {"rate 8000\n", "channels 3\n", "wave sine\n", "layer\nwave chirp\n", "layer\nnotes 0.1 H4\n",
                         "layer\ngain 2\n", "bogus\n",
                         // Phrases: used before they are defined, defined twice, named like a step, empty.
                         "layer\nnotes 0.1 verse\nphrase verse C4\n", "phrase a C4\nphrase a D4\n", "phrase C4 D4\n",
                         "phrase ~ D4\n", "phrase a*2 D4\n", "phrase a\n",
                         // Repeats without a count, and repeats of repeats past any song's length.
                         "layer\nnotes 0.1 C4*0\n", "layer\nnotes 0.1 C4*\n", "layer\nnotes 0.1 C4*x\n", "layer\nnotes 0.1 C4*-2\n",
                         "phrase a C4*2048\nphrase b a*1024\nlayer\nnotes 0.1 b\n"};
    for (const char* recipe : bad)
    {
        Sound sound;
        std::string error;
        EXPECT_FALSE(Synthesise(recipe, sound, error)) << recipe;
        EXPECT_NE(std::string::npos, error.find("line")) << recipe;
    }
}

TEST(SoundSynth, ToneAndEncodingAreDeterministic)
{
    const char* recipe = "rate 44100\nframes 4410\nlayer\nwave sine\nfreq 441\ngain 0.5\nlayer\nwave noise\ngain 0.1\n";
    Sound a, b;
    std::string error;
    ASSERT_TRUE(Synthesise(recipe, a, error));
    ASSERT_TRUE(Synthesise(recipe, b, error));
    EXPECT_EQ(a.samples, b.samples);
    std::vector<unsigned char> first, second;
    ASSERT_TRUE(EncodeOggVorbis(a, first, error));
    ASSERT_TRUE(EncodeOggVorbis(b, second, error));
    EXPECT_EQ(first, second);
    ASSERT_GT(first.size(), 4u);
    EXPECT_EQ(0, std::memcmp(first.data(), "OggS", 4));

    Sound tone;
    ASSERT_TRUE(Synthesise("frames 100\nlayer\nwave sine\nfreq 441\ngain 0.5\n", tone, error));
    // A quarter period of 441 Hz at 44100 Hz is 25 frames.
    EXPECT_EQ(0, tone.samples[0]);
    EXPECT_EQ(16384, tone.samples[25]);
}

// Sharps are notes, not comments; a comment still ends a line after a note.
TEST(SoundSynth, ASharpInANoteIsNoComment)
{
    Sound sharp, flat;
    std::string error;
    ASSERT_TRUE(Synthesise("frames 4410\nlayer\nwave square\nnotes 0.1 F#5 # the tritone above C\n", sharp, error)) << error;
    ASSERT_TRUE(Synthesise("frames 4410\n# Gb is the same key\nlayer\nwave square\nnotes 0.1 Gb5\n", flat, error)) << error;
    EXPECT_EQ(sharp.samples, flat.samples);
    Sound natural;
    ASSERT_TRUE(Synthesise("frames 4410\nlayer\nwave square\nnotes 0.1 F5\n", natural, error)) << error;
    EXPECT_NE(sharp.samples, natural.samples);
}
// A song's phrases, repeats and holds play exactly what the same steps written out in full play.
TEST(SoundSynth, PhrasesRepeatsAndHoldsPlayTheirStepsWrittenOut)
{
    const std::string head = "rate 22050\nlength 4\nlayer\nwave square\nlowpass 3000\nenvelope 0.01 0.05 0.5 0.05\n";
    struct Case
    {
        const char* arranged;
        const char* written;
    } cases[] = {
        {"phrase bar C4 E4 G4 -\nphrase turn bar*2 A4 ~ ~ ~\nnotes 0.125 turn*2 -*4 ~ C5*4 F#4\n",
         "notes 0.125 C4 E4 G4 - C4 E4 G4 - A4 ~ ~ ~ C4 E4 G4 - C4 E4 G4 - A4 ~ ~ ~ - - - - - C5 C5 C5 C5 F#4\n"},
        // A held note is one note of the steps' whole length; a hold after a rest rests on.
        {"notes 0.125 C4 ~ ~ ~\n", "notes 0.5 C4\n"},
        {"notes 0.125 - ~ E4 ~ C4 ~\n", "notes 0.25 - E4 C4\n"},
    };
    for (const Case& c : cases)
    {
        Sound arranged, written;
        std::string error;
        ASSERT_TRUE(Synthesise(head + c.arranged, arranged, error)) << error;
        ASSERT_TRUE(Synthesise(head + c.written, written, error)) << error;
        EXPECT_EQ(written.samples, arranged.samples) << c.arranged;
        EXPECT_EQ(written.layerEnds, arranged.layerEnds) << c.arranged;
    }

    // Held, a note keeps its envelope: no second attack where "~" stands, unlike a repeated note.
    Sound held, repeated;
    std::string error;
    ASSERT_TRUE(Synthesise(head + "notes 0.5 C4 ~\n", held, error)) << error;
    ASSERT_TRUE(Synthesise(head + "notes 0.5 C4 C4\n", repeated, error)) << error;
    auto peakAround = [](const Sound& sound, double seconds)
    {
        int peak = 0;
        const size_t at = static_cast<size_t>(seconds * sound.rate);
        for (size_t i = at; i < at + 220; ++i)
            peak = std::max(peak, std::abs(static_cast<int>(sound.samples[i])));
        return peak;
    };
    EXPECT_GT(peakAround(repeated, 0.51), peakAround(held, 0.51) * 3 / 2);
    EXPECT_EQ(peakAround(held, 0.3), peakAround(held, 0.51));
}

TEST(SoundSynth, LayersReportWhereTheyEnd)
{
    Sound sound;
    std::string error;
    ASSERT_TRUE(Synthesise("length 2\nlayer\nnotes 0.25 C4*4\nlayer\nstart 0.5\nnotes 0.5 C4 ~ -\nlayer\nstart 1\n"
                           "duration 0.5\nlayer\n",
                           sound, error))
        << error;
    EXPECT_EQ((std::vector<double>{1.0, 2.0, 1.5, 2.0}), sound.layerEnds);
}

// Every song of the content plays at least a minute before it starts again, and each of its parts
// runs to the song's end: a part that stops short leaves the rest of the song without it.
TEST(SoundSynth, EverySongIsAMinuteOrMoreAndEachPartFillsIt)
{
    DIR* folder = opendir(SOUND_SYNTH_CONTENT_DIR);
    ASSERT_NE(nullptr, folder);
    std::vector<std::string> songs;
    while (const dirent* entry = readdir(folder))
    {
        const std::string name = entry->d_name;
        if (name.rfind("music_", 0) == 0 && name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
            songs.push_back(name);
    }
    closedir(folder);
    EXPECT_GE(songs.size(), 8u);
    for (const std::string& song : songs)
    {
        std::ifstream in(std::string(SOUND_SYNTH_CONTENT_DIR) + "/" + song);
        std::stringstream text;
        text << in.rdbuf();
        Sound sound;
        std::string error;
        ASSERT_TRUE(Synthesise(text.str(), sound, error)) << song << ": " << error;
        const double seconds = static_cast<double>(sound.Frames()) / sound.rate;
        EXPECT_GE(seconds, 60.0) << song;
        EXPECT_EQ((std::vector<std::string>{"LOOPSAMPLES=0"}), sound.comments) << song;
        ASSERT_FALSE(sound.layerEnds.empty()) << song;
        for (size_t i = 0; i < sound.layerEnds.size(); ++i)
            EXPECT_NEAR(seconds, sound.layerEnds[i], 1e-6) << song << " layer " << i + 1;
    }
}
} // namespace
