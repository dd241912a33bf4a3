/*
 * Follows coin pictures from text to coins on the track. Literal text goes through
 * ReadCoinPatterns, the same kind of text is then loaded by LoadCoinPatterns from three sorts of
 * mount, and AddCoins finally places pictures on a strip of chunks built by CoinScene. The
 * placement tests share global state: the settings, the online weights, the actors and the
 * generator MathHelper::mt. To know a random result beforehand they draw from a copy or an equally
 * seeded generator. A placement moves rightEdge and zeroes density, so repeated calls must set
 * both again.
 */
#include "game/run/coin_patterns.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/file_system_zip.h"
#include "engine/core/test_temp_folder.h"
#include "game/core/logical_window.h"
#include "game/core/mersenne_twister.h"
#include "game/core/settings.h"
#include "game/run/actors/actor_manager.h"
#include "game/run/actors/coin.h"
#include "game/run/level_chunk.h"
#include "game/run/level_parts_test_support.h"
#include "game/run/run_actors_test_support.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using LevelPartsTest::Strip;

namespace
{
CoinPatternTable Read(const std::string& text)
{
    CoinPatternTable table;
    ReadCoinPatterns(text.data(), text.size(), table);
    return table;
}

TEST(CoinPatternReader, LinesNamesHeadersAndRows)
{
    struct Expected
    {
        const char* name;
        int height;
        float alignment;
        int flags;
        std::vector<std::string> rows;
    };
    struct Case
    {
        const char* what;
        std::string text;
        // Only the names listed here are looked up, so an extra entry in the table doesn't fail a
        // case.
        std::vector<Expected> patterns;
    };
    // A header sets all three values afresh: after "40 L R" gives 1.0, "8 S F" is back at 0.5.
    // Only a pattern with no header of its own keeps the previous values. "**3" has height 0
    // because atoi stops at the first star. With bare LF the reader still drops one character per
    // line, so "0 R" becomes "0 ", the R is lost and the alignment stays 0.5.
    const Case cases[] = {
        {"a name, a header and rows, CR LF",
         "arc\r\n16\r\n-**-\r\n*--*\r\n", {{"arc", 16, 0.5f, 0, {"-**-", "*--*"}}}},
        {"R wins over L, S over F",
         "a\r\n40 L R\r\n*\r\nb\r\n8 S F\r\n*\r\nc\r\n0 L F\r\n*\r\n",
         {{"a", 40, 1.0f, 0, {"*"}}, {"b", 8, 0.5f, 2, {"*"}}, {"c", 0, 0.0f, 1, {"*"}}}},
        {"a digit makes a header, read as atoi reads it",
         "x\r\n**3\r\n-*-*\r\ny\r\n  -12 R\r\n*\r\n",
         {{"x", 0, 0.5f, 0, {"-*-*"}}, {"y", -12, 1.0f, 0, {"*"}}}},
        {"height, alignment and flags carry over until the next header",
         "a\r\n24 L S\r\n**\r\nb\r\n***\r\n", {{"a", 24, 0.0f, 2, {"**"}}, {"b", 24, 0.0f, 2, {"***"}}}},
        {"the later of two equal names wins", "dup\r\n0\r\n*\r\ndup\r\n0\r\n**\r\n", {{"dup", 0, 0.5f, 0, {"**"}}}},
        {"rows before the first name belong to the first named pattern; blank lines are skipped",
         "*-*\r\n\r\nfirst\r\n0\r\n***\r\n", {{"first", 0, 0.5f, 0, {"*-*", "***"}}}},
        {"bare LF loses each line's last character", "wide\n0 R\n*****\n", {{"wid", 0, 0.5f, 0, {"****"}}}},
        {"the last line without an end loses its last character too", "tail\r\n0\r\n**x", {{"tail", 0, 0.5f, 0, {"**"}}}},
        {"rows after no name at all are kept under the empty name", "0\r\n*\r\n", {{"", 0, 0.5f, 0, {"*"}}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const CoinPatternTable table = Read(c.text);
        for (const Expected& expected : c.patterns)
        {
            const auto found = table.find(expected.name);
            ASSERT_NE(found, table.end()) << expected.name;
            // The name is stored twice, as the table's key and inside the pattern, and the two
            // must agree.
            EXPECT_EQ(found->second.name, expected.name);
            EXPECT_EQ(found->second.height, expected.height) << expected.name;
            EXPECT_EQ(found->second.alignment, expected.alignment) << expected.name;
            EXPECT_EQ(found->second.flags, expected.flags) << expected.name;
            EXPECT_EQ(found->second.rows, expected.rows) << expected.name;
        }
    }
    // Every file ends by storing what it collected, so even an empty one names "".
    EXPECT_EQ(Read("").size(), 1u);
    // The temporary table lives to the end of the statement, so the iterator into it is still
    // valid here.
    EXPECT_EQ(Read("").begin()->second.rows.size(), 0u);
}

// A zip holding the entries, made with the same library the mount reads with.
bool WriteZip(const std::filesystem::path& path, const char* entry, const std::string& content)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (archive == nullptr)
        return false;
    // The last argument, 0, leaves the bytes with the caller. libzip reads them only when the
    // archive is closed, so content has to outlive zip_close.
    zip_source_t* source = zip_source_buffer(archive, content.data(), content.size(), 0);
    // Once zip_file_add succeeds the archive owns the source; when it fails the source is still
    // ours and must be freed. zip_source_free accepts null, so one branch serves both failures.
    if (source == nullptr || zip_file_add(archive, entry, source, ZIP_FL_OVERWRITE) < 0)
    {
        zip_source_free(source);
        zip_discard(archive);
        return false;
    }
    // The archive is written to disk only at this call, so a write error shows up here and not
    // when the entry is added.
    return zip_close(archive) == 0;
}

TEST(CoinPatternFile, EveryKindOfMountFindsTheBackslashedName)
{
    const std::string text = "pair\r\n0\r\n**\r\n";
    Plinth::Testing::TempFolder folder;
    Plinth::Testing::WriteFile(folder.Path() / "xml" / "coin_patterns.txt", text);
    ASSERT_TRUE(WriteZip(folder.Path() / "pack.zip", "xml/coin_patterns.txt", text));

    struct Mount
    {
        const char* what;
        // A plain function pointer takes only lambdas without captures, which is why the memory
        // mount below carries its own copy of the text.
        Plinth::IFileSystem* (*make)(const std::filesystem::path& root);
    };
    const Mount mounts[] = {
        {"folder",
         [](const std::filesystem::path& root) -> Plinth::IFileSystem* {
             auto* direct = new Plinth::FileSystem_Direct();
             direct->Initialise(root.c_str(), true);
             return direct;
         }},
        {"memory",
         [](const std::filesystem::path&) -> Plinth::IFileSystem* {
             auto* memory = new Plinth::FileSystem_BasicMemFS();
             const char bytes[] = "pair\r\n0\r\n**\r\n";
             // One less than sizeof leaves out the terminating NUL, which would otherwise become a
             // 14th byte of the file, after the last line end.
             void* buffer = memory->CreateFile("xml/coin_patterns.txt", static_cast<int>(sizeof(bytes) - 1));
             std::memcpy(buffer, bytes, sizeof(bytes) - 1);
             return memory;
         }},
        {"archive",
         [](const std::filesystem::path& root) -> Plinth::IFileSystem* {
             auto* zip = new Plinth::FileSystem_Zip();
             zip->Initialise((root / "pack.zip").c_str(), "", nullptr);
             return zip;
         }},
    };
    for (const Mount& mount : mounts)
    {
        SCOPED_TRACE(mount.what);
        CoinPatterns patterns;
        // An entry the file doesn't have, to show that loading replaces the table instead of
        // adding to it.
        patterns.GetTable()["stale"].rows = {"*"};
        Plinth::IFileSystem* system = mount.make(folder.Path());
        FileManager::GetInstance()->AddSystem(system, 0x6C70u, 1);
        EXPECT_TRUE(Plinth::File::Exists(c_coinPatternsFile));
        EXPECT_TRUE(patterns.LoadCoinPatterns());
        // Each mount has to go before the next is added, or a later case could find the file in an
        // earlier mount. The check after the loop also needs none of them left.
        FileManager::GetInstance()->RemoveSystem(system);
        EXPECT_EQ(patterns.GetTable().count("stale"), 0u) << "the table is refilled";
        ASSERT_EQ(patterns.GetTable().count("pair"), 1u);
        EXPECT_EQ(patterns.GetTable()["pair"].rows, std::vector<std::string>{"**"});
    }

    // With no mount holding the file the table stays as it was.
    CoinPatterns patterns;
    patterns.GetTable()["kept"].rows = {"*"};
    EXPECT_FALSE(patterns.LoadCoinPatterns());
    EXPECT_EQ(patterns.GetTable().count("kept"), 1u);
}

// A run of level ground far enough right of the screen for a picture, with the online weights
// and the actors of the tests; the tuning it changes is put back when it goes.
class CoinScene
{
public:
    CoinScene()
        : m_saved{Settings::TRANSITION_DISTANCE, Settings::DISTANCE_DIVISOR, Settings::FORCE_WEAPON,
                  Settings::TRAINING_WHEELS,     Settings::SKY_MODE,         Settings::COIN_PATTERN_THINNER}
    {
        g_logicalWindowSize = {480.0f, 320.0f};
        // A fixed seed makes each scene's rolls the same from run to run.
        MathHelper::mt.init_genrand(4242u);
        Settings::TRANSITION_DISTANCE = 1000.0f;
        Settings::DISTANCE_DIVISOR = 20.0f;
        Settings::FORCE_WEAPON = -1.0f;
        Settings::TRAINING_WHEELS = 0.0f;
        Settings::SKY_MODE = 0.0f;
        Settings::COIN_PATTERN_THINNER = 3.0f;
        LevelPartsTest::OnlineSettings() = Json::Value(Json::objectValue);
        // Only "middle" has weights, and only for "line", so a pick from 1 to 100 means that
        // picture and a chunk described otherwise gets none.
        LevelPartsTest::OnlineSettings()["coinPatterns"]["middle"]["line"] = 100;
        for (int i = 0; i < 21; ++i)
            strip.Ground(-128.0f);
        // Five cells of 20 make a width of 100. Centred on the target at x 1280 the picture starts
        // at 1280 - 16 - 0.5 × (100 - 64) = 1246.
        Use("line", {0, 0.5f, 0, {"*****"}});
        // High enough for the choice to use the roll unthinned. A placement sets it back to 0, so
        // a second call in the same scene would be thinned.
        patterns.density = 1000.0f;
        level.velocity = 300.0f;
        level.scrollX = 0.0f;
    }
    ~CoinScene()
    {
        Settings::TRANSITION_DISTANCE = m_saved[0];
        Settings::DISTANCE_DIVISOR = m_saved[1];
        Settings::FORCE_WEAPON = m_saved[2];
        Settings::TRAINING_WHEELS = m_saved[3];
        Settings::SKY_MODE = m_saved[4];
        Settings::COIN_PATTERN_THINNER = m_saved[5];
        EconomyTest::ResetSettings();
    }
    // A copy's destructor would put the old settings back while the first scene was still using
    // its own.
    CoinScene(const CoinScene&) = delete;
    CoinScene& operator=(const CoinScene&) = delete;

    struct Shape
    {
        int height;
        float alignment;
        int flags;
        std::vector<std::string> rows;
    };
    void Use(const std::string& name, const Shape& shape)
    {
        // Creates the entry or reuses it. Every field is then written, so nothing of an earlier
        // shape under that name remains.
        CoinPattern& pattern = patterns.GetTable()[name];
        pattern.name = name;
        pattern.height = shape.height;
        pattern.alignment = shape.alignment;
        pattern.flags = shape.flags;
        pattern.rows = shape.rows;
    }
    // The chunk in the middle of the run: x 640 + 10 × 64.
    LevelChunk& Target() { return strip[10]; }
    // The coins come in the order the manager lists them, and the first placement test compares
    // them by index.
    std::vector<Coin*> Coins()
    {
        std::vector<Coin*> coins;
        for (Actor* coin : RunTest::RealActors::OfType(Coin::c_actorType))
            coins.push_back(static_cast<Coin*>(coin));
        return coins;
    }
    bool Add() { return patterns.AddCoins(&Target(), level); }
    // A crate on the chunk, as the level's generation leaves one.
    void Crate(size_t chunk)
    {
        strip[chunk].crate = ActorManager::Create(ActorWeaponPickup);
        // ASSERT returns from this helper only; the test that called it goes on with the failure
        // recorded.
        ASSERT_NE(strip[chunk].crate, nullptr);
    }

    // Declared first, so the actors are set up before the strip and torn down after it, while its
    // chunks may still point at a crate.
    RunTest::RealActors actors;
    Strip strip{640.0f};
    CoinPatterns patterns;
    CoinLevelState level;

private:
    // Filled in the initialiser list before the constructor's body changes anything, and read back
    // by index in the destructor. Another setting needs a larger array and the same position in
    // both places.
    float m_saved[6];
};

// The choice's roll as the game's generator makes it.
int PercentRoll(MersenneTwister& generator)
{
    // The draw lies in 0 to 2^31 - 1, so the product stays below 100 and the result runs from 0 to
    // 99: a draw of 1073741824 gives 50. The generator moves on by one draw, so tests pass a copy
    // to leave the game's own where it was.
    return static_cast<int>(generator.genrand_int31() * (1.0 / 2147483648.0) * 100.0);
}

TEST(CoinPlacement, APictureBecomesCoinsBottomRowFirst)
{
    CoinScene s;
    // The second row is shorter than the first: its missing cells are empty.
    s.Use("line", {0, 0.5f, 0, {"*-*", "**"}});
    ASSERT_TRUE(s.patterns.AddCoins(&s.Target(), s.level));
    // Width 60 around x 1280: start 1280 - 16 - 0.5 × (60 - 64) = 1266; base 0 + 102 - 128.
    struct Expected
    {
        float x;
        float y;
        int column;
    };
    // "**" is the last line of the text and so the bottom row, at y -26. "*-*" sits 20 higher at
    // -6, and its gap leaves out x 1286. The column falls by one for each cell to the right, alike
    // in both rows.
    const Expected expected[] = {
        {1266.0f, -26.0f, 24}, {1286.0f, -26.0f, 23}, {1266.0f, -6.0f, 24}, {1306.0f, -6.0f, 22}};
    const std::vector<Coin*> coins = s.Coins();
    ASSERT_EQ(coins.size(), std::size(expected));
    ASSERT_EQ(RunTest::RealActors::Count(-1), 4) << "nothing but the coins";
    // The time the picture's left edge takes to reach 320 at 300 units a second: 946 / 300, about
    // 3.15 seconds. All four coins share it, whatever their own x.
    const float time = (1266.0f + 0.0f - 320.0f) / 300.0f;
    for (size_t i = 0; i < coins.size(); ++i)
    {
        SCOPED_TRACE(testing::Message() << "coin " << i);
        EXPECT_EQ(coins[i]->position.x, expected[i].x);
        EXPECT_EQ(coins[i]->position.y, expected[i].y);
        // A still coin whose glint phase is its column and that waits for the picture to arrive.
        EXPECT_TRUE(coins[i]->still);
        EXPECT_EQ(coins[i]->spinPhase, static_cast<float>(expected[i].column));
        EXPECT_FLOAT_EQ(coins[i]->stillDelay, time);
        EXPECT_EQ(coins[i]->source, "line");
        // Initialised as a plain coin: it spins, neither flung nor a money bag.
        EXPECT_NE(coins[i]->spinSpeed, 0.0f);
        EXPECT_EQ(coins[i]->kind, Coin::KindCoin);
        EXPECT_FALSE(coins[i]->fling);
    }
    // The left edge plus the width, 1266 + 60. The next picture is measured against this.
    EXPECT_EQ(s.patterns.rightEdge, 1326);
    EXPECT_EQ(s.patterns.density, 0.0f);
    // Four coins were placed, yet the value is 1: it is not a count of coins.
    EXPECT_EQ(s.Target().coins, 1);
}

TEST(CoinPlacement, AStoppedLevelPlacesCoinsWithoutDividingByItsSpeed)
{
    CoinScene s;
    // The usual delay would be (1246 - 320) / 0, which is infinite; the coins are expected to wait
    // 0 instead.
    s.level.velocity = 0.0f;
    ASSERT_TRUE(s.patterns.AddCoins(&s.Target(), s.level));
    ASSERT_FALSE(s.Coins().empty());
    for (const Coin* coin : s.Coins())
    {
        EXPECT_TRUE(std::isfinite(coin->stillDelay));
        EXPECT_EQ(coin->stillDelay, 0.0f);
    }
}

TEST(CoinPlacement, DensityThinsTheChoice)
{
    CoinScene s;
    // Training wheels give every chunk its chance however alike the descriptions are.
    Settings::TRAINING_WHEELS = 1.0f;
    struct Case
    {
        float density;
        // The roll (0 to 99) that the weights of 100 turn into a pick.
        int scale;
    };
    // Density 0 with thinner 3: T = 3 × 100 / 0.1 = 3000 draws the pick from 30 × roll, so only
    // rolls 1 to 3 reach the weights. Past T the pick is the roll itself.
    const Case cases[] = {{0.0f, 30}, {1000.0f, 1}};
    for (const Case& c : cases)
    {
        int placed = 0;
        for (int i = 0; i < 2000; ++i)
        {
            // The coins of the last picture go, so the manager never fills up.
            ActorManager::Clear();
            // Left alone, the last picture's edge at 1346 would be past this one's start at 1246
            // and block the call. Density is set again because a placement zeroes it.
            s.patterns.rightEdge = 0;
            s.patterns.density = c.density;
            // The choice's roll is the call's first draw (the coins draw their own spin after it).
            MersenneTwister shadow = MathHelper::mt;
            // The copy yields the number AddCoins is about to draw, without using it up.
            const int roll = PercentRoll(shadow);
            const int pick = roll * c.scale;
            // A pick of 0 chooses nothing. At scale 30, roll 3 gives 90 and is placed, while roll
            // 4 gives 120 and is past the weights. At scale 1 only roll 0 fails.
            const bool expected = pick >= 1 && pick <= 100;
            ASSERT_EQ(s.patterns.AddCoins(&s.Target(), s.level), expected) << "density " << c.density << " call " << i;
            ASSERT_EQ(s.Coins().empty(), !expected) << "density " << c.density << " call " << i;
            placed += expected ? 1 : 0;
        }
        // Of 2000 calls about 60 are expected at density 0 and about 1980 at 1000. The limits
        // leave room for chance while keeping the two cases far apart.
        if (c.density == 0.0f)
            EXPECT_LT(placed, 120) << "about 3 in 100";
        else
            EXPECT_GT(placed, 1900);
    }
}

TEST(CoinPlacement, EqualDescriptionsGetAChanceEverySixthChunk)
{
    CoinScene s;
    int chances = 0;
    for (int i = 0; i < 13; ++i)
    {
        // Edge and density are reset so that neither can refuse a call. The description is
        // deliberately kept, since its repeats are what is tested.
        s.patterns.rightEdge = 0;
        s.patterns.density = 1000.0f;
        // The first of a run (a new description) and every sixth repeat roll; the rest draw
        // nothing, so the generator is where the last roll left it.
        MersenneTwister shadow = MathHelper::mt;
        bool expected = false;
        // Over 13 calls the chances fall at 0, 6 and 12, which makes the three counted at the end.
        if (i % 6 == 0)
        {
            ++chances;
            // The weight of 100 covers rolls 1 to 99, so only a roll of 0 wastes the chance.
            expected = PercentRoll(shadow) >= 1;
        }
        MersenneTwister untouched = MathHelper::mt;
        EXPECT_EQ(s.Add(), expected) << i;
        if (i % 6 != 0)
        {
            // Both copies are asked for their next number: equal answers mean the call in between
            // drew nothing. The game's generator itself is not moved by the comparison.
            MersenneTwister now = MathHelper::mt;
            EXPECT_EQ(now.genrand_int31(), untouched.genrand_int31()) << "no roll at " << i;
        }
    }
    EXPECT_EQ(chances, 3);
    // The last call, number 12, was a chance, and a chance starts the count again.
    EXPECT_EQ(s.patterns.repeatCount, 0);
}

TEST(CoinPlacement, FittingChecks)
{
    // The limits, worked out: the start at 1246 needs 128 clear of the last edge, so 1118 passes
    // and 1119 fails. Height 188 with one row tops out at 188 + 102 - 128 + 20 = 182, over 180,
    // while 186 gives exactly 180. Scrolled by -927 the start is at 319, one short of 320. Eighty
    // cells from 1264 reach 2864, far beyond the ground.
    struct Case
    {
        const char* what;
        void (*arrange)(CoinScene&);
        bool placed;
    };
    // The plain picture: five coins from x 1246 at y -26, on ground from x 640 to 1920.
    const Case cases[] = {
        {"the plain picture fits", [](CoinScene&) {}, true},
        {"too close to the last picture", [](CoinScene& t) { t.patterns.rightEdge = 1246 - 127; }, false},
        {"just clear of the last picture", [](CoinScene& t) { t.patterns.rightEdge = 1246 - 128; }, true},
        {"too tall for the screen", [](CoinScene& t) { t.Use("line", {188, 0.5f, 0, {"*****"}}); }, false},
        {"the top row at 180 still fits", [](CoinScene& t) { t.Use("line", {186, 0.5f, 0, {"*****"}}); }, true},
        {"not yet 320 right of the screen centre", [](CoinScene& t) { t.level.scrollX = -927.0f; }, false},
        {"past the transition point", [](CoinScene&) { Settings::TRANSITION_DISTANCE = 60.0f; }, false},
        {"the forced bike", [](CoinScene&) { Settings::FORCE_WEAPON = 5.0f; }, false},
        {"a name missing from the table", [](CoinScene& t) { t.patterns.GetTable().erase("line"); }, false},
        {"a pattern without rows", [](CoinScene& t) { t.Use("line", {0, 0.5f, 0, {}}); }, false},
        {"no weights for the description",
         [](CoinScene&) { LevelPartsTest::OnlineSettings()["coinPatterns"].removeMember("middle"); }, false},
        {"a wide picture over too little ground",
         [](CoinScene& t) { t.Use("line", {0, 0.0f, 0, {std::string(80, '*')}}); }, false},
        {"continuous ground without hazards: a crate ahead stops it",
         [](CoinScene& t) {
             // Twelve cells aligned left run from 1264 to 1504. Chunk 12 stands at 640 + 12 × 64 =
             // 1408, so the crate lies within the picture's stretch.
             t.Use("line", {0, 0.0f, 2, {std::string(12, '*')}});
             t.Crate(12);
         },
         false},
        {"continuous ground with hazards allowed: a crate ahead does not",
         [](CoinScene& t) {
             t.Use("line", {0, 0.0f, 1, {std::string(12, '*')}});
             t.Crate(12);
         },
         true},
        {"any ground: only a cloud ahead stops it",
         [](CoinScene& t) {
             t.Use("line", {0, 0.0f, 0, {std::string(12, '*')}});
             // The same stretch with flags 0, where the cloud on chunk 12 is enough to refuse the
             // picture.
             t.strip[12].poisonType = 1;
         },
         false},
        // Three safe chunks each way (a start piece at 6, an end piece at 14). At 400 units a
        // second the hero needs six ahead: the picture moves back three chunks, past the three
        // behind.
        {"at speed the picture is pulled back beyond the safe ground behind",
         [](CoinScene& t) {
             t.Use("line", {16, 0.5f, 0, {"*****"}});
             t.strip[14].SetPieceType(LevelChunk::PieceEnd);
             t.strip[6].SetPieceType(LevelChunk::PieceStart);
             t.level.velocity = 400.0f;
         },
         false},
        {"at walking pace the same picture fits",
         [](CoinScene& t) {
             t.Use("line", {16, 0.5f, 0, {"*****"}});
             t.strip[14].SetPieceType(LevelChunk::PieceEnd);
             t.strip[6].SetPieceType(LevelChunk::PieceStart);
             // Picture and pieces match the case above; only the speed differs, so the speed alone
             // decides the result.
             t.level.velocity = 100.0f;
         },
         true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each scene seeds the generator alike, so the roll that places the plain picture is the
        // same in every case and a refusal comes from what was arranged. Its destructor also
        // undoes the settings a case changes directly.
        CoinScene scene;
        c.arrange(scene);
        EXPECT_EQ(scene.Add(), c.placed);
        EXPECT_EQ(scene.Coins().empty(), !c.placed);
    }
}

TEST(CoinPlacement, SkyModeHeightsComeFromTheGamesGenerator)
{
    CoinScene s;
    Settings::SKY_MODE = 1.0f;
    std::vector<float> heights;
    for (int run = 0; run < 2; ++run)
    {
        MathHelper::mt.init_genrand(99u);
        MersenneTwister shadow(99u);
        shadow.genrand_int31();  // the choice's roll
        // The remainder is 0 to 199, so heights run from -150 to 49: a remainder of 130 gives -20.
        const float expected = static_cast<float>(shadow.genrand_int31() % 200 - 150);
        ActorManager::Clear();
        s.patterns.rightEdge = 0;
        // Without this the second run would count as a repeat of the same description and get no
        // roll.
        s.patterns.description.clear();
        s.patterns.density = 1000.0f;
        // Seed 99 has to give a roll of at least 1, or no picture is chosen and there is no height
        // to compare.
        ASSERT_TRUE(s.patterns.AddCoins(&s.Target(), s.level));
        ASSERT_FALSE(s.Coins().empty());
        heights.push_back(s.Coins().front()->position.y);
        EXPECT_EQ(heights.back(), expected);
    }
    // The same seed must give the same height twice, so nothing but the generator may influence
    // it.
    EXPECT_EQ(heights[0], heights[1]);

    // A poison cloud near the picture's height pushes it away.
    MathHelper::mt.init_genrand(99u);
    ActorManager::Clear();
    s.patterns.rightEdge = 0;
    s.patterns.description.clear();
    s.patterns.density = 1000.0f;
    Actor* cloud = ActorManager::Create(ActorPoisonCloud);
    ASSERT_NE(cloud, nullptr);
    // Close to the picture's start at 1246 and at exactly the height that seed 99 gave before, so
    // the two are sure to clash.
    cloud->position = _Vector2<float>(1260.0f, heights[0]);
    ASSERT_TRUE(s.patterns.AddCoins(&s.Target(), s.level));
    // The push goes toward the other side of zero: a height of 30 becomes -70, while -20 becomes
    // 80. Zero itself goes up.
    EXPECT_EQ(s.Coins().front()->position.y, heights[0] + (heights[0] > 0.0f ? -100.0f : 100.0f));
}
} // namespace
