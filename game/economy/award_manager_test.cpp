// The awards: which picture a run earns, the texts the screens list, the given awards in the save
// file's block, and a table that does not read.

#include "game/economy/award_manager.h"

#include "engine/core/colour.h"
#include "engine/core/file_manager.h"
#include "engine/core/file.h"
#include "engine/core/file_system.h"
#include "engine/core/string_hash.h"
#include "game/core/mersenne_twister.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
// Each oddity serves a case below: two kill awards share the total 21, "other" follows an "award",
// priorities tie at 2 between "Fifty" and "Sevens", and an empty band covers the start of the next
// one.
const char* const c_table = R"(<root><awardFile>
  <SpecialKills>
    <award name="Drinking Monsters" texture="k21" total="21" priority="1"/>
    <award name="Second Twenty-One" texture="k21b" total="21" priority="0"/>
    <other name="Fifty" texture="k50" total="50" priority="2"/>
  </SpecialKills>
  <SpecialDistances>
    <award name="Sevens" texture="d777" total="777" priority="2"/>
    <award name="Equal" texture="d345" total="345" priority="1"/>
  </SpecialDistances>
  <Fallbacks>
    <FallbackRange minRange="0" maxRange="99"><award name="Short" texture="f0"/></FallbackRange>
    <FallbackRange minRange="100" maxRange="199"></FallbackRange>
    <FallbackRange minRange="100" maxRange="500"><award name="Middle" texture="f1"/><award name="Middle2" texture="f2"/></FallbackRange>
  </Fallbacks>
</awardFile></root>)";

// One file that keeps what is written up to a byte budget, then refuses every write.
class BudgetFiles : public Plinth::IFileSystem
{
public:
    explicit BudgetFiles(size_t budget = 1u << 20) : m_budget(budget) {}
    std::string written;
    bool FileExists(const char*) override { return false; }
    unsigned int FileSize(const char*) override { return 0; }
    bool GetFileData(const char*, void**, unsigned int*, bool&) override { return false; }
    // The path is ignored, and each stream appends to the same string in its owner, so the
    // BudgetFiles object must outlive its streams.
    Plinth::IFile* OpenFile(const char*, unsigned int) override { return new Stream(*this); }
    bool RemoveDirectory(const char*) override { return false; }

private:
    struct Stream : Plinth::IFile
    {
        explicit Stream(BudgetFiles& owner) : Plinth::IFile(&owner), files(owner) {}
        unsigned int Size() override { return static_cast<unsigned>(files.written.size()); }
        bool Close() override { return true; }
        bool Read(void*, unsigned int) override { return false; }
        bool Write(const void* data, unsigned int length) override
        {
            // A write that would pass the budget is refused whole, so no part of it reaches the
            // string.
            if (files.written.size() + length > files.m_budget)
                return false;
            files.written.append(static_cast<const char*>(data), length);
            return true;
        }
        bool Seek(unsigned int, int, bool) override { return false; }
        unsigned int Tell() override { return static_cast<unsigned>(files.written.size()); }
        BudgetFiles& files;
    };
    size_t m_budget;
};

// Repeats the hash that the manager stores. The results agree for names that fit a record's buffer
// uncut, as those in c_table do.
uint32_t Hash(const char* text)
{
    return StringHash(text, static_cast<int>(std::strlen(text)));
}

// Each test parses the table into its own AwardManager instead of using the shared instance, so it
// starts with no award given.
class AwardTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(awards.ParseText(c_table, std::strlen(c_table))); }
    AwardManager awards;
};

TEST_F(AwardTest, TheSpecialAwardGoesByKillsOrTheLastThreeDigitsAndPriority)
{
    struct Case
    {
        const char* name;
        uint32_t distance;
        int kills;
        const char* texture;
    };
    // The cases share one manager, and flags set by an earlier case do not matter because the
    // choice ignores them. In the first case "k21" wins although "k21b" has the smaller priority,
    // since file order decides between kill awards. In the third, "Fifty" and "Sevens" both have
    // priority 2 and the distance wins.
    const Case cases[] = {
        {"the first of two kill awards on one total", 10, 21, "k21"},
        {"a kill award of a smaller priority beats the distance", 1777, 21, "k21"},
        {"on equal priorities the distance wins", 1777, 50, "d777"},
        {"a distance's last three digits", 12345, 3, "d345"},
        {"nothing matches", 778, 22, nullptr},
        {"any element after the first award counts", 5, 50, "k50"},
    };
    for (const Case& c : cases)
    {
        // Names the failing case in the output, as the checks are shared by the whole loop.
        SCOPED_TRACE(c.name);
        const char* texture = awards.GetAwardTextureName(c.distance, c.kills);
        if (c.texture == nullptr)
            EXPECT_EQ(texture, nullptr);
        else
            EXPECT_STREQ(texture, c.texture);
    }
}

TEST_F(AwardTest, FallbacksComeFromTheFirstBandWithAwards)
{
    // A fixed seed makes the draw repeatable, yet the check accepts either picture of the band and
    // does not depend on the generator's sequence.
    MathHelper::mt.init_genrand(7);
    EXPECT_STREQ(awards.GetDefaultAwardTextureName(50, 0), "f0");
    // 150 is in the empty band first, then in the next.
    const char* middle = awards.GetDefaultAwardTextureName(150, 0);
    ASSERT_NE(middle, nullptr);
    EXPECT_TRUE(std::string(middle) == "f1" || std::string(middle) == "f2");
    EXPECT_EQ(awards.GetDefaultAwardTextureName(501, 0), nullptr);
    // The largest distance must stay above each band; read as a signed number it would be -1.
    EXPECT_EQ(awards.GetFallbackAward(0xFFFFFFFFu), nullptr);
}

TEST_F(AwardTest, TheListShowsQuestionMarksUntilGivenAndTheBlockHoldsTheGiven)
{
    char text[64];
    // A half-set alpha shows that only the colour part is replaced.
    Colour colour(0x80000000u);
    std::vector<std::string> texts;
    for (int index = 0; awards.GetAward(index, text, sizeof(text), &colour); ++index)
        texts.push_back(text);
    // Three kill awards, two distance awards and three fallbacks make eight; the empty band adds
    // none.
    ASSERT_EQ(texts.size(), 8u);
    for (const std::string& t : texts)
        EXPECT_EQ(t, "??????????");
    // The colour is left from index 7, the last fallback, because the call that ends the loop does
    // not touch it.
    EXPECT_EQ(colour.PlatformColour(), 0x80EDCA3Cu) << "the fallback colour, alpha kept";
    EXPECT_FALSE(awards.GetAward(-1, text, sizeof(text), &colour));

    BudgetFiles empty;
    Plinth::File file("a", 1);
    ASSERT_TRUE(file.Open(&empty));
    EXPECT_TRUE(awards.SaveAwards(&file));
    // The count is written even when nothing follows it, so the block is four zero bytes.
    EXPECT_EQ(empty.written, std::string(4, '\0')) << "nothing given: a count of 0";

    // At 1777 with 21 kills the kill award beats "Sevens", and only the winner is marked. The next
    // two calls mark "Equal" and "Short", which gives three awards in all.
    awards.GetAwardTextureName(1777, 21);
    awards.GetAwardTextureName(12345, 3);
    awards.GetDefaultAwardTextureName(50, 0);
    ASSERT_TRUE(awards.GetAward(0, text, sizeof(text), &colour));
    EXPECT_STREQ(text, "Drinking Monsters (Killed 21 monsters)");
    EXPECT_EQ(colour.PlatformColour(), 0x80A4CD4Du);
    // Index 4 lies past the three kill awards and is the second distance award.
    ASSERT_TRUE(awards.GetAward(4, text, sizeof(text), &colour));
    EXPECT_STREQ(text, "Equal (Ran ?345)");
    ASSERT_TRUE(awards.GetAward(5, text, sizeof(text), &colour));
    EXPECT_STREQ(text, "Short");
    // A small buffer holds what fits.
    char small[8];
    ASSERT_TRUE(awards.GetAward(0, small, sizeof(small), &colour));
    // Eight bytes hold seven characters and the terminator.
    EXPECT_STREQ(small, "Drinkin");

    BudgetFiles full;
    Plinth::File saved("a", 1);
    ASSERT_TRUE(saved.Open(&full));
    EXPECT_TRUE(awards.SaveAwards(&saved));
    std::string expected;
    // The order is kills, distances, fallbacks, whatever the order in which they were given. The
    // words are copied from memory, which matches the lowest-byte-first block on a little-endian
    // machine.
    for (uint32_t value : {3u, Hash("Drinking Monsters"), Hash("Equal"), Hash("Short")})
        expected.append(reinterpret_cast<const char*>(&value), 4);
    EXPECT_EQ(full.written, expected);

    // A block cut short by a failed write is reported.
    BudgetFiles cut(6);
    // With a budget of 6, the four-byte count fits, but the first hash would bring the total to 8
    // and is refused.
    Plinth::File partial("a", 1);
    ASSERT_TRUE(partial.Open(&cut));
    EXPECT_FALSE(awards.SaveAwards(&partial));
}

TEST(AwardTable, NamesAreCutAt31AndATableThatDoesNotReadLeavesNoAwards)
{
    AwardManager awards;
    // The table has "awardFile" as its top element, with no root around it, and is still found.
    const std::string table = "<awardFile><SpecialKills><award name=\"" + std::string(40, 'n') +
                              "\" texture=\"t\" total=\"1\" priority=\"1\"/></SpecialKills></awardFile>";
    ASSERT_TRUE(awards.ParseText(table.data(), table.size()));
    ASSERT_EQ(awards.GetKillAwards().size(), 1u);
    EXPECT_EQ(std::string(awards.GetKillAwards()[0].name), std::string(31, 'n'));

    // The element is not closed, so parsing fails, and the award read just before must be gone as
    // well.
    EXPECT_FALSE(awards.ParseText("<awardFile>", 11));
    EXPECT_TRUE(awards.GetKillAwards().empty());

    // With no file anywhere the reads give up and the runs get no pictures.
    EXPECT_FALSE(awards.LoadXML());
    // With an empty table neither the 21 kills nor the distance finds a match, so the result is
    // null.
    EXPECT_EQ(awards.GetAwardTextureName(21, 21), nullptr);
}
} // namespace
