/*
 * Starts the local provider and checks what its cloud, bank, inventory, setting and time services
 * answer, what they store and what a restart brings back. A test puts its content or store files
 * in place first, then starts or restarts the provider, because they take effect at a start. Cloud
 * members written here last only after SaveLocalChanges, while bank and inventory changes are
 * stored at once, and Restart tells the two apart. The logs turn callbacks into plain values that
 * compare with a literal list.
 */
#include "online/adapters/local/local_provider_test_support.h"

#include "engine/core/event.h"

#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

namespace Plinth
{
namespace Testing
{
namespace
{
// What the change callbacks heard: the object's id and the source, in order.
struct ChangeLog
{
    // Sources are kept as plain ints: in these tests 1 marks a write made here and 0 one that came
    // from another device.
    std::vector<std::pair<std::string, int>> changes;
    void OnChange(User*, ICloudObject* object, ICloudService::ChangeSource source)
    {
        changes.emplace_back(object != nullptr ? object->GetObjectId() : "", static_cast<int>(source));
    }
};

struct SyncLog
{
    std::vector<std::string> steps;
    void PreSync(User*) { steps.push_back("pre"); }
    void Sync(User*, bool success, const char*) { steps.push_back(success ? "sync ok" : "sync failed"); }
};
} // namespace

TEST_F(LocalProviderTest, StartsAmongTheProvidersAndOffersItsServicesWithoutBeingNamed)
{
    StartProvider();
    IProvider* provider = Manager().FindProvider("Provider_Local");
    ASSERT_NE(provider, nullptr);
    EXPECT_TRUE(provider->IsInitialised());
    ASSERT_NE(Player(), nullptr);
    ASSERT_NE(Cloud(), nullptr);
    ASSERT_NE(Bank(), nullptr);
    ASSERT_NE(Inventory(), nullptr);
    ASSERT_NE(Manager().GetService<ISettingService>(static_cast<const char*>(nullptr)), nullptr);
    ASSERT_NE(Manager().GetService<ITimeService>(static_cast<const char*>(nullptr)), nullptr);

    for (const char* name : {"save", "strings", "events", "medals", "ach"})
        EXPECT_NE(Cloud()->GetUserObject(Player(), name), nullptr) << name;
    // Names are matched exactly: an unknown name, an empty one, one with a path in it and one in
    // other letter case give null rather than a new object.
    for (const char* name : {"other", "", "../save", "SAVE"})
        EXPECT_EQ(Cloud()->GetUserObject(Player(), name), nullptr) << name;
    EXPECT_EQ(Cloud()->GetUserObject(Player(), nullptr), nullptr);
    EXPECT_EQ(Cloud()->GetUserObject(nullptr, "save"), nullptr);
    EXPECT_EQ(Cloud()->GetFriendObject(Player(), nullptr, "save"), nullptr);

    // Starts as "none", and Take turns null into "null", so a callback that never ran, one given
    // null and the expected "offline" can be told apart.
    std::string answer = "none";
    struct Answer
    {
        std::string* out;
        void Take(User*, const char* text) { *out = text != nullptr ? text : "null"; }
    } taker{&answer};
    Cloud()->UpdateProductFriendsObjects(Player(), "save",
                                         Delegate2<void, User*, const char*>(&taker, &Answer::Take));
    // Checked straight after the call, so the callback has to run inside it and not at a later
    // Update.
    EXPECT_EQ(answer, "offline");

    // The online settings are the content's file; the clock is the device's and never reliable.
    const SmartConstValue settings =
        Manager().GetService<ISettingService>(static_cast<const char*>(nullptr))->GetValues();
    EXPECT_EQ(settings["scores"]["coin"].AsInt(0), 100);
    const ITimeService* time = Manager().GetService<ITimeService>(static_cast<const char*>(nullptr));
    const uint64_t now = static_cast<uint64_t>(std::time(nullptr));
    EXPECT_LE(now - 2, time->GetTime());
    EXPECT_LE(time->GetTime(), now + 2);
    EXPECT_FALSE(time->IsReliable());
}

TEST_F(LocalProviderTest, EachServiceCanBeSwitchedOffInTheProvidersFile)
{
    // The file must be in place before StartProvider. An element without the attribute and a
    // service the file does not mention both stay on; FALSE and false both switch one off, so
    // letter case does not matter.
    Write(
        "xml/Services/Provider_Local.xml",
        R"(<provider><ICloudService/><IBankService enabled="FALSE"/><ITimeService enabled="false"/></provider>)");
    StartProvider();
    EXPECT_NE(Cloud(), nullptr);
    EXPECT_NE(Inventory(), nullptr);
    EXPECT_EQ(Bank(), nullptr);
    EXPECT_EQ(Manager().GetService<ITimeService>(static_cast<const char*>(nullptr)), nullptr);
}

TEST_F(LocalProviderTest, ConditionalWritesAgainstTheStoredValue)
{
    // What the member holds before the tested call: Number is 10, Text is the string "ten",
    // Missing is nothing written.
    enum Stored
    {
        Number,
        Missing,
        Text
    };
    struct Case
    {
        const char* name;
        Stored stored;
        bool greaterThan; // ConditionalSetGreaterThan, else ConditionalSetNewer
        int64_t value;
        double expected;
        bool changed;
    };
    // Greater-than writes over a stored number only from above: 11 replaces 10, while 10 and 9
    // leave it. Newer writes whatever differs, so 9 replaces 10 and the equal 10 is refused. A
    // missing or text member holds no number to compare with, so even -5 is written.
    const Case cases[] = {
        {"greater than: greater", Number, true, 11, 11, true},
        {"greater than: equal", Number, true, 10, 10, false},
        {"greater than: smaller", Number, true, 9, 10, false},
        {"greater than: missing", Missing, true, -5, -5, true},
        {"greater than: not a number", Text, true, 3, 3, true},
        {"greater than: past 32 bits", Number, true, 5000000000, 5000000000.0, true},
        {"newer: greater", Number, false, 11, 11, true},
        {"newer: equal", Number, false, 10, 10, false},
        {"newer: smaller", Number, false, 9, 9, true},
        {"newer: missing", Missing, false, 4, 4, true},
        {"newer: not a number", Text, false, 4, 4, true},
    };
    StartProvider();
    ChangeLog log;
    Cloud()->AddChangeCallback(ICloudService::ChangeCallback(&log, &ChangeLog::OnChange));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The case's index in the table names its member, m0 to m10, so no case sees another's
        // value. This relies on c being a reference into cases; a copy would have an unrelated
        // address.
        const std::string member = std::string("m") + std::to_string(&c - cases);
        if (c.stored == Number)
            Save()->ConditionalSetNewer(member.c_str(), 10);
        else if (c.stored == Text)
            Save()->ConditionalSetNewer(member.c_str(), "ten");
        // The preparing write calls the callback too, so the log is emptied before the call under
        // test.
        log.changes.clear();
        if (c.greaterThan)
            EXPECT_EQ(Save()->ConditionalSetGreaterThan(member.c_str(), c.value), c.changed);
        else
            Save()->ConditionalSetNewer(member.c_str(), c.value);
        EXPECT_EQ(Member(Save(), member.c_str()), c.expected);
        EXPECT_EQ(log.changes.size(), c.changed ? 1u : 0u);
    }
    // Kept only when saved: the values come back after a restart.
    ASSERT_TRUE(Save()->SaveLocalChanges());
    Restart();
    EXPECT_EQ(Member(Save(), "m0"), 11);
    EXPECT_EQ(Member(Save(), "m5"), 5000000000.0);
}

TEST_F(LocalProviderTest, AtomicAddGoesPastTheIntRangeAndSurvivesARestart)
{
    StartProvider();
    // Ten below the int limit, so adding 20 gives 2147483657, which a 32-bit sum could not hold.
    Save()->ConditionalSetNewer("distance", INT32_MAX - 10);
    EXPECT_EQ(Save()->AtomicAdd("distance", 20), int64_t(INT32_MAX) + 10);
    // A missing member counts as 0: 0 + 7 is 7, then 7 - 9 is -2, so unlike a bank value it may go
    // below zero.
    EXPECT_EQ(Save()->AtomicAdd("fresh", 7), 7);
    EXPECT_EQ(Save()->AtomicAdd("fresh", -9), -2);
    ASSERT_TRUE(Save()->SaveLocalChanges());
    Restart();
    EXPECT_EQ(Member(Save(), "distance"), double(INT32_MAX) + 10);
    EXPECT_EQ(Save()->AtomicAdd("distance", 0), int64_t(INT32_MAX) + 10);
    EXPECT_EQ(Member(Save(), "fresh"), -2);
}

TEST_F(LocalProviderTest, ChangeCallbacksTellThisDevicesWritesFromAnotherDevicesChange)
{
    StartProvider();
    ChangeLog log;
    const ICloudService::ChangeCallback callback(&log, &ChangeLog::OnChange);
    Cloud()->AddChangeCallback(callback);
    Save()->ConditionalSetNewer("a", 1);
    Cloud()->GetUserObject(Player(), "medals")->AtomicAdd("gold", 1);
    auto* cloud = static_cast<LocalCloudService*>(Cloud());
    cloud->ApplyChangeFromAnotherDevice(Player(), "save", "a", 42);
    EXPECT_EQ(log.changes,
              (std::vector<std::pair<std::string, int>>{{"save", 1}, {"medals", 1}, {"save", 0}}));
    EXPECT_EQ(Member(Save(), "a"), 42);

    // The other device's change is stored as it arrives.
    Cloud()->RemoveChangeCallback(callback);
    // This write gets no SaveLocalChanges, so the restart drops the 2 and finds 42. The log
    // staying at three entries shows that the removed callback is no longer called.
    Save()->ConditionalSetNewer("a", 2);
    EXPECT_EQ(log.changes.size(), 3u);
    Restart();
    EXPECT_EQ(Member(Save(), "a"), 42);
}

TEST_F(LocalProviderTest, BankAndInventoryAddRefusesAndAddCClips)
{
    struct Case
    {
        const char* name;
        bool clip;
        long long delta;
        int64_t expected;
    };
    // Each case starts from 5. The plain form refuses a change that would go below zero and
    // answers with the unchanged 5, while the clipping form stops at 0; reaching exactly 0, as
    // with -5, is allowed. The same table serves bank and inventory.
    const Case cases[] = {
        {"add -10 on 5 is refused", false, -10, 5}, {"addC -10 on 5 gives 0", true, -10, 0},
        {"add -5 on 5 gives 0", false, -5, 0},      {"add 10 on 5", false, 10, 15},
        {"addC 0 only reads", true, 0, 5},
    };
    StartProvider();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string name = std::string("currency") + std::to_string(&c - cases);
        ASSERT_EQ(Bank()->GetBankValue(Player(), name.c_str()), 0);
        ASSERT_EQ(Bank()->ModifyBankValue(Player(), name.c_str(), 5, TransactionReason_None), 5);
        const int64_t answer =
            c.clip
                ? Bank()->ModifyBankValueWithClipping(Player(), name.c_str(), c.delta, TransactionReason_None)
                : Bank()->ModifyBankValue(Player(), name.c_str(), c.delta, TransactionReason_None);
        EXPECT_EQ(answer, c.expected);
        EXPECT_EQ(Bank()->GetBankValue(Player(), name.c_str()), c.expected);

        ASSERT_EQ(Inventory()->GetItemCount(Player(), name.c_str()), 0);
        ASSERT_EQ(Inventory()->ModifyItemCount(Player(), name.c_str(), 5), 5);
        const int count =
            c.clip
                ? Inventory()->ModifyItemCountWithClipping(Player(), name.c_str(), static_cast<int>(c.delta))
                : Inventory()->ModifyItemCount(Player(), name.c_str(), static_cast<int>(c.delta));
        EXPECT_EQ(count, c.expected);
    }
    EXPECT_EQ(Bank()->GetBankValue(nullptr, "coins"), 0);
    // Held at the largest integer the store keeps exactly.
    EXPECT_EQ(Bank()->ModifyBankValue(Player(), "coins", INT64_MAX, TransactionReason_None),
              LocalStore::c_largestInteger);

    // Every change is kept at once: a restart without any save finds them.
    Restart();
    EXPECT_EQ(Bank()->GetBankValue(Player(), "currency0"), 5);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "currency1"), 0);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "currency3"), 15);
    // The profile gives 5 coins, so adding INT64_MAX would overflow 64 bits; the sum was held at
    // the edge instead, and the file gave that edge back exactly.
    EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), LocalStore::c_largestInteger);
    EXPECT_EQ(Inventory()->GetItemCount(Player(), "currency3"), 15);
    EXPECT_EQ(Inventory()->GetItemCount(Player(), "magnet"), 1);
    // Six are the five currency names of the table plus the profile's magnet: currency1 and
    // currency2 stand at 0 and still count. Valid indexes are thus 0 to 5, and 6 gives null.
    EXPECT_EQ(Inventory()->GetInventoryCount(Player()), 6);
    EXPECT_STREQ(Inventory()->GetInventoryItem(Player(), 0), "currency0");
    EXPECT_EQ(Inventory()->GetInventoryItem(Player(), 6), nullptr);
}

TEST_F(LocalProviderTest, SyncPointRunsTheDefaultUsersSyncCallbacksAtTheNextUpdate)
{
    StartProvider();
    SyncLog log;
    Player()->AddPreSyncCallback(Delegate<void(User*)>(&log, &SyncLog::PreSync));
    Player()->AddSyncCallback(Delegate<void(User*, bool, const char*)>(&log, &SyncLog::Sync));
    // The event only leaves a request. The callbacks run inside Manager().Update, and one update
    // uses the request up, which is why the second adds nothing.
    Event("syncpoint").Trigger();
    EXPECT_TRUE(log.steps.empty());
    Manager().Update(0.016f);
    EXPECT_EQ(log.steps, (std::vector<std::string>{"pre", "sync ok"}));
    Manager().Update(0.016f);
    EXPECT_EQ(log.steps.size(), 2u);

    // Switched off, the provider neither takes the request nor runs one.
    Manager().FindProvider("Provider_Local")->SetEnabled(false);
    // Triggered while disabled, the request is lost, not put off: after SetEnabled(true) the
    // update still adds no steps.
    Event("syncpoint").Trigger();
    Manager().FindProvider("Provider_Local")->SetEnabled(true);
    Manager().Update(0.016f);
    EXPECT_EQ(log.steps.size(), 2u);
    Player()->RemovePreSyncCallback(Delegate<void(User*)>(&log, &SyncLog::PreSync));
    Player()->RemoveSyncCallback(Delegate<void(User*, bool, const char*)>(&log, &SyncLog::Sync));
}

TEST_F(LocalProviderTest, AFreshFolderStartsFromTheProfileAndTheNextStartFromTheStore)
{
    StartProvider();
    EXPECT_EQ(Member(Save(), "characterIndex"), 2);
    EXPECT_STREQ(Save()->GetValue()["name"].AsString(""), "Rufus");
    EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 5);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "gems"), 3);
    EXPECT_EQ(Inventory()->GetItemCount(Player(), "magnet"), 1);
    // The first start writes the store itself, with no change or save asked for.
    EXPECT_TRUE(std::filesystem::exists(StorePath()));

    // A changed profile does not reach a player who has a state.
    Write("xml/player_profile.json", R"({"attributes": {"characterIndex": 7}, "balances": {"coins": 900}})");
    Restart();
    EXPECT_EQ(Member(Save(), "characterIndex"), 2);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 5);

    // The developer's profile replaces it whole.
    Provider_Local::SetRunProfile(R"({"attributes": {"characterIndex": 4}, "balances": {"gems": 77}})");
    Restart();
    EXPECT_EQ(Member(Save(), "characterIndex"), 4);
    // The run profile is not merged with the stored state: the name it leaves out is gone, which
    // Member shows as -1, and coins and magnet fall to 0.
    EXPECT_EQ(Member(Save(), "name"), -1);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 0);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "gems"), 77);
    EXPECT_EQ(Inventory()->GetItemCount(Player(), "magnet"), 0);
    // And it is the player's state from then on.
    Restart();
    EXPECT_EQ(Bank()->GetBankValue(Player(), "gems"), 77);
}

TEST_F(LocalProviderTest, ABadStoreIsMovedAsideAndItsPlayersStartFromTheProfile)
{
    StartProvider();
    const std::string guid = Player()->GetLocalGUID();
    // The samples call their player "g"; the loop below puts the real id in its place, so a faulty
    // entry belongs to the player who is then looked up.
    const std::string user = "\"" + guid + "\"";
    // The faults go from the outside in: no JSON at all, a root or user entry of the wrong kind,
    // then a wrong value inside objects, bank or inventory. One bad part refuses the whole file.
    const char* const files[] = {
        "",
        "not json",
        "[1, 2]",
        "{\"x\": 1}",
        "{\"g\": {\"objects\": []}}",
        "{\"g\": {\"objects\": {\"save\": 3}}}",
        "{\"g\": {\"bank\": {\"coins\": \"many\"}}}",
        "{\"g\": {\"inventory\": [1]}}",
    };
    for (const char* file : files)
    {
        SCOPED_TRACE(file);
        std::string text = file;
        for (size_t at = text.find("\"g\""); at != std::string::npos; at = text.find("\"g\""))
            text.replace(at, 3, user);
        std::filesystem::remove(BadPath());
        WriteFile(StorePath(), text);
        Restart();
        EXPECT_EQ(ReadWhole(BadPath()), text);
        EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 5);
        // The refused bytes are never written over: the next state goes to a new file.
        Bank()->ModifyBankValue(Player(), "coins", 1, TransactionReason_None);
        EXPECT_EQ(ReadWhole(BadPath()), text);
        Restart();
        // 5 from the profile plus the 1 added: the new store was written and read back in place of
        // the refused one.
        EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 6);
    }
}

TEST_F(LocalProviderTest, NumbersThatAreNotWhole64BitOnesReadAsMissing)
{
    StartProvider();
    const std::string guid = Player()->GetLocalGUID();
    // 1.5 has a fraction, and 1e19 and 1e300 lie past 64 bits, so they read as 0; so does -1e400,
    // which is past a double too. 9.2e18 still fits below about 9.22e18 and is held at the store's
    // edge, while 9000000000 comes through unchanged though it needs more than 32 bits.
    WriteFile(StorePath(), "{\"" + guid +
                               "\": {\"bank\": {\"coins\": 1.5, \"gems\": 1e300, \"energy\": 9.2e18, "
                               "\"keys2\": 1e19, \"keys\": -1e400, "
                               "\"shards\": 9000000000}, \"inventory\": {\"magnet\": 2.25, \"bubble\": 3}}}");
    Restart();
    // Such numbers do not make the file bad: it stays in place and its other values are kept,
    // unlike a balance given as text, which refuses the file.
    EXPECT_FALSE(std::filesystem::exists(BadPath()));
    EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 0);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "gems"), 0);
    // Inside 64 bits but past the store's range: its edge.
    EXPECT_EQ(Bank()->GetBankValue(Player(), "energy"), LocalStore::c_largestInteger);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "keys2"), 0);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "keys"), 0);
    EXPECT_EQ(Bank()->GetBankValue(Player(), "shards"), 9000000000);
    EXPECT_EQ(Inventory()->GetItemCount(Player(), "magnet"), 0);
    EXPECT_EQ(Inventory()->GetItemCount(Player(), "bubble"), 3);
}

TEST_F(LocalProviderTest, AFaultyFileSystemLeavesTheFileAsItWasAndTheStateAsItIs)
{
    struct Case
    {
        const char* name;
        bool failOpen;
        // Which write fails, counted from 1; 0 lets them through.
        int failWrite;
        bool failRename;
    };
    const Case cases[] = {
        {"open fails", true, 0, false},
        {"the first write fails", false, 1, false},
        {"the second write fails", false, 2, false},
        {"the rename fails", false, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the fixture by hand. The store is removed as well, so the start takes
        // the profile's 5 coins, which the 15 below relies on.
        Manager().Reset();
        FileManager::GetInstance()->ClearSystems();
        SetUp();
        std::filesystem::remove(StorePath());
        FaultyFolder& folder = UseFaultyFolder();
        StartProvider();
        // Big enough to take more than one write.
        Save()->ConditionalSetNewer("padding", std::string(10000, 'p').c_str());
        ASSERT_TRUE(Save()->SaveLocalChanges());
        const std::string before = ReadWhole(StorePath());

        // The faults are switched on only now, when a whole file exists to compare with.
        folder.failOpen = c.failOpen;
        folder.failWrite = c.failWrite;
        folder.failRename = c.failRename;
        // A bank change is stored at once, and here that write fails; the answer is still 5 + 10,
        // because the state in memory changes all the same.
        EXPECT_EQ(Bank()->ModifyBankValue(Player(), "coins", 10, TransactionReason_None), 15);
        Save()->ConditionalSetNewer("level", 3);
        EXPECT_FALSE(Save()->SaveLocalChanges());
        EXPECT_EQ(ReadWhole(StorePath()), before);
        EXPECT_FALSE(std::filesystem::exists(StorePath().string() + "tmp"));
        EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 15);
        EXPECT_EQ(Member(Save(), "level"), 3);

        // Once the file system works again, the next write keeps everything.
        folder.failOpen = false;
        folder.failWrite = 0;
        folder.failRename = false;
        // This one save also carries the bank change whose own write failed, as the restart shows.
        ASSERT_TRUE(Save()->SaveLocalChanges());
        Restart();
        EXPECT_EQ(Bank()->GetBankValue(Player(), "coins"), 15);
        EXPECT_EQ(Member(Save(), "level"), 3);
    }
}
TEST_F(LocalProviderTest, AProfilesHighestUnlockedLevelUnlocksTheLadderUpToIt)
{
    // Keys sort a < b < c < d; "x" is no ladder entry.
    const std::string ladder = R"({"events230": {"c": {"name": "C"}, "a": {"name": "A"}, "d": {"reward": "perkArmour"},
                                   "b": {"name": "B"}, "x": {"displayName": "none"}}})";
    struct Case
    {
        const char* name;
        std::string settings;
        // JSON text pasted into the profile as it stands, so a case can pass a quoted "3" where a
        // number belongs.
        const char* highest;
        std::vector<std::string> unlocked;
    };
    // The value is an index from 0 into the sorted keys: 2 reaches a, b and c, of which b and c
    // get a record; 10 runs past the end and stops at d. With 0 just a is reached, and a negative
    // index, a text value or a ladder that is no object adds no record.
    const Case cases[] = {
        // The first entry is everyone's and needs no record.
        {"up to the third", ladder, "2", {"b", "c"}},
        {"past the ladder's end", ladder, "10", {"b", "c", "d"}},
        {"the first only", ladder, "0", {}},
        {"below the first", ladder, "-1", {}},
        {"not a number", ladder, "\"3\"", {}},
        {"no ladder", R"({"events230": [1, 2]})", "3", {}},
    };
    for (const Case& c : cases)
    {
        Write("xml/online_settings.json", c.settings);
        Write("xml/player_profile.json", std::string(R"({"highestUnlockedLevel": )") + c.highest + "}");
        // A player with a store would not get the new profile, so the store is removed before the
        // restart.
        std::filesystem::remove(StorePath());
        Restart();
        std::vector<std::string> unlocked;
        for (const char* key : {"a", "b", "c", "d", "x"})
        {
            // An unlock is a member of the events object named after the key with .l added, such
            // as b.l, set to 1. Asking for a and x too shows that they get none.
            if (Member(Cloud()->GetUserObject(Player(), "events"), (std::string(key) + ".l").c_str()) == 1)
                unlocked.push_back(key);
        }
        EXPECT_EQ(unlocked, c.unlocked) << c.name;
    }
}

TEST_F(LocalProviderTest, AProfilesEventBestStandsTheLadderEntriesItNamesAtTheirStoredBest)
{
    Write("xml/online_settings.json", R"({"events230": {"a": {"name": "A"}, "b": {"name": "B"}, "c": {"name": "C"},
                                          "x": {"displayName": "none"}}})");
    struct Case
    {
        const char* name;
        const char* profile;
        std::map<std::string, int> best;
    };
    // In the first case b is unlocked but gets no best, and a gets its 5 though it needs no unlock
    // record. In the third x is no ladder entry, q is not in the settings, "7" is text and -3 is
    // below zero, so all four are dropped.
    const Case cases[] = {
        {"beside the unlocks", R"({"highestUnlockedLevel": 2, "eventBest": {"c": 19, "a": 5}})", {{"a", 5}, {"c", 19}}},
        {"without unlocks", R"({"eventBest": {"b": 3}})", {{"b", 3}}},
        // Keys the ladder lacks, values that are no count, and no object at all are left out.
        {"what is left out", R"({"eventBest": {"x": 4, "q": 2, "b": "7", "c": -3}})", {}},
        {"not an object", R"({"eventBest": [1, 2]})", {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Write("xml/player_profile.json", c.profile);
        std::filesystem::remove(StorePath());
        Restart();
        std::map<std::string, int> best;
        for (const char* key : {"a", "b", "c", "x", "q"})
        {
            const int value =
                static_cast<int>(Member(Cloud()->GetUserObject(Player(), "events"), (std::string(key) + ".hs").c_str()));
            // A best is stored under the key with .hs added; Member gives -1 for a missing one,
            // which keeps it out of the map.
            if (value >= 0)
                best[key] = value;
        }
        EXPECT_EQ(best, c.best);
    }
}
} // namespace Testing
} // namespace Plinth
