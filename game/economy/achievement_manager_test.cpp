// The achievements: unlocking by threshold and by feat through the run's name table, the reports to
// the achievement services, the banners through the screens' entry, and the unlocks kept in the
// cloud object "ach".

#include "game/economy/achievement_manager.h"

#include "engine/core/string_hash.h"
#include "game/core/achievement_banner.h"
#include "game/core/game_interfaces.h"
#include "game/economy/economy_test_support.h"
#include "online/adapters/local/local_provider_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

uint32_t Hash(const std::string& text)
{
    return StringHash(text.c_str(), static_cast<int>(text.size()));
}

// Keeps the ids in the order they are reported, so tests can check both order and repeats. It
// expects a null user because the manager reports with none; the other overrides are fixed
// answers.
class RecordingAchievements : public Testing::Recorded<IAchievementService>
{
public:
    RecordingAchievements() : Recorded("Recorder") {}
    std::vector<std::string> unlocked;
    void Unlock(User* user, const char* id, bool) override
    {
        EXPECT_EQ(user, nullptr);
        unlocked.push_back(id);
    }
    bool IsMaster() const override { return true; }
    int GetAchievementCount() const override { return 0; }
    bool GetAchievementProgress(User*, const char*, int&) const override { return false; }
    IAchievement* GetAchievement(int) const override { return nullptr; }
    IAchievement* GetAchievement(const char*) const override { return nullptr; }
    float GetPercentageComplete(User*, const char*) const override { return 0.0f; }
    void AddAchievementUsersDataChangeCallback(const UserDataChangedCallback&) override {}
    void CallUnlockedDelegate(const char*) override {}
};

// A banner that finishes after three frames and counts its deletion.
struct FixtureBanner : AchievementBanner
{
    // The counter belongs to the screens and is written from the destructor, so the screens must
    // outlive each banner.
    explicit FixtureBanner(int& deleted) : m_deleted(deleted) {}
    ~FixtureBanner() override { ++m_deleted; }
    // The step counts before it compares, so the third call is the first to return true and makes
    // the manager delete the banner.
    bool Update(GameContext&) override { return ++frames >= 3; }
    void Draw(GameContext&) override { ++draws; }
    int frames = 0;
    int draws = 0;
    int& m_deleted;
};

class BannerScreens : public GameScreens
{
public:
    std::vector<std::string> names;
    std::vector<int> scores;
    int deleted = 0;
    AchievementBanner* CreateAchievementBanner(const std::string& name, int score,
                                               const SmartPtr<Texture2D>&) override
    {
        names.push_back(name);
        scores.push_back(score);
        // Ownership passes to the manager, which deletes the banner when it finishes or when the
        // definitions are unloaded.
        return new FixtureBanner(deleted);
    }
};

// Builds one definition with a score of 10. The name is the id with "ach_" in front, so a banner
// showing the name can be told from a report carrying the id. An empty feat leaves the attribute
// out.
std::string Definition(const std::string& id, const std::string& type, int total, const std::string& feat = "")
{
    return "<achievement name=\"ach_" + id + "\" id=\"" + id + "\" score=\"10\" total=\"" + std::to_string(total) +
           "\" texture=\"icon_" + id + "\" type=\"" + type + "\"" +
           (feat.empty() ? "" : " specific_type=\"" + feat + "\"") + "><description>d</description></achievement>";
}

std::string Document(const std::string& definitions)
{
    return "<achievementManagerFile>" + definitions + "</achievementManagerFile>";
}

// Gives each test a manager of its own, so unlocks do not carry over. Services start only on
// request, which lets a test run without them.
class AchievementTest : public Testing::LocalProviderTest
{
protected:
    void SetUp() override
    {
        LocalProviderTest::SetUp();
        m_manager = new AchievementManager();
        SetGameScreens(&screens);
    }
    void TearDown() override
    {
        // A test may have put the process-wide instance in m_manager, and that static object must
        // not be deleted. It is reset instead, while the screens are still alive, because its
        // waiting banners write to their counter.
        if (m_manager != AchievementManager::GetInstance())
            delete m_manager;
        AchievementManager::GetInstance()->Reset();
        SetGameScreens(nullptr);
        LocalProviderTest::TearDown();
    }

    // The services: the local provider's cloud, and a recording achievement service.
    void StartServices()
    {
        StartProvider();
        Backend().AddService<IAchievementService>(&achievements);
        achievements.SetInitialised(true);
    }

    void Parse(const std::string& definitions)
    {
        // Both temporaries live until the whole call ends, so the text pointer stays valid while
        // it is parsed. Repeated calls add to the manager's definitions.
        ASSERT_TRUE(m_manager->ParseDefinitions(Document(definitions).data(), Document(definitions).size()));
    }

    AchievementManager& Manager() { return *m_manager; }

    RecordingAchievements achievements;
    BannerScreens screens;
    AchievementManager* m_manager = nullptr;
};

// Of the totals 100, 500 and 2000, a value of 1000 reaches two; the lower-case "distance" lands in
// the same list as the others. The names arrive untranslated because ParseDefinitions alone gives
// the manager no game.
TEST_F(AchievementTest, ThresholdsUnlockInAscendingOrderOnceAndTypesIgnoreLetterCase)
{
    StartServices();
    Parse(Definition("d100", "DISTANCE", 100) + Definition("d500", "distance", 500) +
          Definition("d2000", "DISTANCE", 2000) + Definition("t50", "TOTAL_DISTANCE", 50));
    EXPECT_TRUE(Manager().UnlockDistanceAchievement(1000));
    EXPECT_EQ(achievements.unlocked, (std::vector<std::string>{"d100", "d500"}));
    EXPECT_EQ(screens.names, (std::vector<std::string>{"ach_d100", "ach_d500"}));
    EXPECT_EQ(screens.scores, (std::vector<int>{10, 10}));
    EXPECT_FALSE(Manager().UnlockDistanceAchievement(1000)) << "nothing the second time";
    EXPECT_TRUE(Manager().IsUnlockable(AchievementManager::KindDistance, 2000));
    EXPECT_FALSE(Manager().UnlockTotalDistanceAchievement(49));
    EXPECT_EQ(Manager().GetUnlockedCount(), 2u);
}

// Each row gets a value that fails and then one that unlocks. All definitions are loaded together
// and the seven counted kinds share total 10, so the check on the last id shows that the row's own
// definition was reached.
TEST_F(AchievementTest, TheNameTableReachesEachKindAndEachFeatByItsTest)
{
    StartServices();
    // For the exact feats, below may lie above the total: "CHEERS" has 21, fails with 22 and
    // unlocks with 21.
    struct Case
    {
        const char* name;
        const char* type;
        const char* feat;
        int total;
        int below;  // a value that does not unlock
        int unlocks; // a value that does
    };
    // Exact feats do not unlock one above their total; at-least feats do.
    const Case cases[] = {
        {"DISTANCE", "DISTANCE", "", 10, 9, 11},
        {"TOTAL_DISTANCE", "TOTAL_DISTANCE", "", 10, 9, 10},
        {"MONSTER", "MONSTER", "", 10, 9, 10},
        {"MUMMY", "MUMMY", "", 10, 9, 12},
        {"VAMPIRE", "VAMPIRE", "", 10, 9, 10},
        {"DEMON", "DEMON", "", 10, 9, 10},
        {"ZOMBIE", "ZOMBIE", "", 10, 9, 10},
        {"CHEERS", "SPECIFIC", "CHEERS", 21, 22, 21},
        {"DEATH", "SPECIFIC", "DEATH", 5, 4, 6},
        {"HEAD_JUMP", "SPECIFIC", "HEAD_JUMP", 5, 4, 6},
        {"MIDAIR", "SPECIFIC", "MIDAIR", 1, 2, 1},
        {"NO_FIRE", "SPECIFIC", "NO_FIRE", 5, 4, 6},
        {"NO_HARM", "SPECIFIC", "NO_HARM", 5, 4, 6},
        {"PIN_NUMBER", "SPECIFIC", "PIN_NUMBER", 1, 0, 1},
        {"RIDEBY", "SPECIFIC", "RIDEBY", 5, 4, 6},
        {"SWISH", "SPECIFIC", "SWISH", 1, 2, 1},
        {"TRIGGERHAPPY", "SPECIFIC", "TRIGGERHAPPY", 5, 4, 6},
        {"ZAPPY_HAPPY", "SPECIFIC", "ZAPPY_HAPPY", 3, 4, 3},
    };
    std::string definitions;
    for (const Case& c : cases)
        definitions += Definition(std::string("id_") + c.name, c.type, c.total, c.feat);
    // UnlockAchievementByName works on the process-wide instance, so the test has to swap it in
    // for its own.
    delete m_manager;
    m_manager = AchievementManager::GetInstance();
    Manager().Reset();
    Parse(definitions);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(UnlockAchievementByName(c.name, c.below));
        EXPECT_TRUE(UnlockAchievementByName(c.name, c.unlocks));
        ASSERT_FALSE(achievements.unlocked.empty());
        EXPECT_EQ(achievements.unlocked.back(), std::string("id_") + c.name);
    }
    // The play state's old name for the monster total names nothing.
    EXPECT_FALSE(UnlockAchievementByName("MONSTERS", 1000));
    EXPECT_FALSE(UnlockAchievementByName(nullptr, 1));
    // Empties the shared instance and hands the fixture a manager it can delete.
    Manager().Reset();
    m_manager = new AchievementManager();
}

// Totals 1 and 2 are both reached by 5, so two banners wait. Three frames finish the first; the
// second has not been stepped by then and needs three of the next five, the other two finding the
// queue empty.
TEST_F(AchievementTest, BannersComeThroughTheEntryOneAtATimeAndAreDeletedOnce)
{
    Parse(Definition("a", "MONSTER", 1) + Definition("b", "MONSTER", 2));
    EconomyTest::TestGameContext game;
    EXPECT_TRUE(Manager().UnlockMonsterAchievement(5));
    ASSERT_EQ(Manager().GetQueuedBannerCount(), 2u);
    for (int frame = 0; frame < 3; ++frame)
    {
        Manager().Draw(game);
        Manager().Update(game);
    }
    EXPECT_EQ(screens.deleted, 1);
    EXPECT_EQ(Manager().GetQueuedBannerCount(), 1u);
    for (int frame = 0; frame < 5; ++frame)
        Manager().Update(game);
    EXPECT_EQ(screens.deleted, 2);
    EXPECT_EQ(Manager().GetQueuedBannerCount(), 0u);

    // Without the screens' entry the unlock is still remembered; no banner waits.
    SetGameScreens(nullptr);
    Parse(Definition("c", "ZOMBIE", 1));
    EXPECT_TRUE(Manager().UnlockZombieAchievement(1));
    EXPECT_EQ(Manager().GetQueuedBannerCount(), 0u);
    EXPECT_EQ(Manager().GetUnlockedAchievementHash(0) != 0, true);
}

// Totals run from 1 to 70, so one value of 1000 unlocks all 70, six more than one save writes.
TEST_F(AchievementTest, TheCloudObjectKeepsSixtyFourUnlocksAndRestoresThemWithoutBanners)
{
    StartServices();
    std::string definitions;
    std::vector<uint32_t> hashes;
    for (int i = 0; i < 70; ++i)
    {
        const std::string id = "feat" + std::to_string(i);
        definitions += Definition(id, "MONSTER", i + 1);
        hashes.push_back(Hash(id));
    }
    Parse(definitions);
    EXPECT_TRUE(Manager().UnlockMonsterAchievement(1000));
    ASSERT_EQ(Manager().GetUnlockedCount(), 70u);
    Manager().SaveUnlocks();

    ICloudObject* ach = Cloud()->GetUserObject(Player(), "ach");
    ASSERT_NE(ach, nullptr);
    EXPECT_EQ(ach->GetValue().GetMemberCount(), 64);
    // Sorted as unsigned numbers, the order of the manager's map, so the first 64 are the ones
    // expected as members.
    std::sort(hashes.begin(), hashes.end());
    for (size_t i = 0; i < hashes.size(); ++i)
    {
        const std::string member = std::to_string(static_cast<int32_t>(hashes[i]));
        EXPECT_EQ(ach->GetValue().HasMember(member.c_str()), i < 64) << member;
    }

    // A new launch: the unlocks come back without banners or reports, and their definitions no
    // longer unlock.
    delete m_manager;
    m_manager = new AchievementManager();
    Parse(definitions);
    achievements.unlocked.clear();
    screens.names.clear();
    // The definitions are parsed before this because a hash without one is not restored.
    Manager().LoadUnlocks();
    EXPECT_EQ(Manager().GetUnlockedCount(), 64u);
    EXPECT_TRUE(screens.names.empty());
    EXPECT_TRUE(achievements.unlocked.empty());
    // The 64 restored entries have left the list, so 70 less 64 leaves six to unlock.
    Manager().UnlockMonsterAchievement(1000);
    EXPECT_EQ(achievements.unlocked.size(), 6u) << "only the six that were not kept";

    // The platform hears of every unlock again when asked.
    achievements.unlocked.clear();
    Manager().NetworkSendUnlockedAchievements();
    // The 64 restored and the six new ones together make 70.
    EXPECT_EQ(achievements.unlocked.size(), 70u);
}

TEST_F(AchievementTest, AHashOfTwoToTheThirtyOneOrMoreRoundTripsAsANegativeMember)
{
    StartServices();
    std::string high;
    // Tries "high0", "high1" and so on until a hash has its top bit set, since only those turn
    // negative as signed numbers.
    for (int i = 0; high.empty(); ++i)
    {
        if (Hash("high" + std::to_string(i)) >= 0x80000000u)
            high = "high" + std::to_string(i);
    }
    Parse(Definition(high, "SPECIFIC", 1, "SWISH"));
    EXPECT_TRUE(Manager().UnlockSpecificAchievement(1, Hash("SWISH")));
    Manager().SaveUnlocks();
    // Works the name out by subtracting 2^32 in 64 bits instead of casting as the manager does:
    // 4294967295 would give -1.
    const std::string member = std::to_string(static_cast<int64_t>(Hash(high)) - (int64_t(1) << 32));
    EXPECT_TRUE(Cloud()->GetUserObject(Player(), "ach")->GetValue().HasMember(member.c_str())) << member;

    // A fresh manager has to get its unlock from the cloud object, not from memory.
    delete m_manager;
    m_manager = new AchievementManager();
    Parse(Definition(high, "SPECIFIC", 1, "SWISH"));
    Manager().LoadUnlocks();
    EXPECT_EQ(Manager().GetUnlockedAchievementHash(0), Hash(high));
    EXPECT_FALSE(Manager().UnlockSpecificAchievement(1, Hash("SWISH"))) << "restored, so never again";
}

TEST_F(AchievementTest, MembersOfTheWrongTypeStillRestoreAndNoServiceMeansNoIO)
{
    // Without any cloud service nothing is read or written.
    Parse(Definition("x", "MONSTER", 1));
    Manager().UnlockMonsterAchievement(1);
    Manager().SaveUnlocks();
    Manager().LoadUnlocks();

    StartServices();
    ICloudObject* ach = Cloud()->GetUserObject(Player(), "ach");
    ASSERT_NE(ach, nullptr);
    const uint32_t y = Hash("y");
    // A right name with a string value must restore, while "garbage" with the number 1 must not:
    // its name reads as 0, which LoadUnlocks skips.
    ach->ConditionalSetNewer(std::to_string(static_cast<int32_t>(y)).c_str(), "not a number");
    ach->ConditionalSetNewer("garbage", static_cast<int64_t>(1));
    ach->SaveLocalChanges();
    delete m_manager;
    m_manager = new AchievementManager();
    Parse(Definition("x", "MONSTER", 1) + Definition("y", "MONSTER", 2));
    Manager().LoadUnlocks();
    // Only "y" counts: "x" was unlocked on the earlier manager while there was no cloud to save it
    // to.
    EXPECT_EQ(Manager().GetUnlockedCount(), 1u);
    EXPECT_EQ(Manager().GetUnlockedAchievementHash(0), y);
    EXPECT_FALSE(Manager().IsUnlockable(AchievementManager::KindMonster, 2));
}

TEST_F(AchievementTest, ARefusedFileLeavesNoDefinitionsAndLongTextsAreCut)
{
    for (const std::string& text : {std::string("<notAchievements/>"), std::string("<achievementManagerFile>"),
                                   std::string("")})
    {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Manager().ParseDefinitions(text.data(), text.size()));
        EXPECT_EQ(Manager().GetDefinitionCount(), 0u);
    }
    EXPECT_FALSE(Manager().UnlockMonsterAchievement(1000));

    const std::string longId(100, 'i');
    // Swaps the eight characters of "icon_bad" for a name with separators. The texture is refused
    // but the definition stays, hence the count of 2.
    Parse(Definition(longId, "SPECIFIC", 1, "SWISH") + Definition("bad", "DISTANCE", 1).replace(
                                                                 Definition("bad", "DISTANCE", 1).find("icon_bad"), 8,
                                                                 "../../etc"));
    EXPECT_EQ(Manager().GetDefinitionCount(), 2u);
    EXPECT_TRUE(Manager().UnlockSpecificAchievement(1, Hash("SWISH")));
    AchievementItem item{};
    ASSERT_TRUE(Manager().GetUnlockedAchievementName(Manager().GetUnlockedAchievementHash(0), &item));
    // The id buffer of 64 keeps 63 of the 100 characters plus the terminator. The lookup succeeds
    // because the key is the hash of the cut id.
    EXPECT_EQ(std::string(item.id), longId.substr(0, 63));

    // Of two definitions with one id the later is kept.
    Parse(Definition("same", "DISTANCE", 5) + Definition("same", "DISTANCE", 7));
    // The entry under 5 has to go together with the replaced record, although the new one is
    // listed under another key.
    EXPECT_FALSE(Manager().IsUnlockable(AchievementManager::KindDistance, 5));
    EXPECT_TRUE(Manager().IsUnlockable(AchievementManager::KindDistance, 7));
}
} // namespace
