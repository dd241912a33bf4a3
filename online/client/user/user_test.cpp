/*
 * Checks a user object against a scripted platform that keeps files and key store values in
 * memory. A typical test writes or seeds the stored files, creates a user through the fixture,
 * changes it, and then reads the files back through a fresh reader or through a second user with
 * the same id. The second fixture adds receivers that write change notices into a journal, so that
 * their order and number can be compared as well. Log lines are captured in one list shared by the
 * whole program, which is why the setup step empties it before a test begins.
 */
#include "online/client/user/user.h"

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/record_transactions.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::User;
using Aerie::Testing::ScriptedPlatform;

// The log hook is a plain function with no context argument, so the captured lines have to live
// somewhere it can reach without an object. They outlast a single test.
std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void CaptureLog(const char* line)
{
    LogLines().emplace_back(line);
}

std::string ToText(const IValue& value)
{
    // ToString hands its reference to the caller. Adopt takes that reference over without adding
    // another, and the characters are copied into the returned string before it is released.
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

JsonValue Parse(const char* text)
{
    JsonValue value;
    // EXPECT and not ASSERT, because a fatal assertion can't be used in a function that returns a
    // value. Text that will not parse fails the test but lets it carry on.
    EXPECT_TRUE(value.Parse(text)) << text;
    return value;
}

// The files that the damaged-file test goes through one by one. UserTransactions.json is not among
// them.
const char* const c_userFiles[] = {"UserLocalData.json", "UserProfileData.json", "UserAnalyticData.json",
                                   "UserData.json"};

// Tells the order in which the per-part receivers heard of a change.
class Receiver : public Aerie::IUserDataChangeReceiver
{
public:
    // The journal is borrowed, not owned. It belongs to the fixture, which outlives the users
    // created inside a test body.
    Receiver(std::vector<std::string>* journal, const char* name) : m_journal(journal), m_name(name) {}
    void NotifyUserDataChanged(User*, int32_t source) override
    {
        // An entry is the part's name and the source number, so a bank change from source 1 reads
        // "bank 1".
        m_journal->push_back(m_name + " " + std::to_string(source));
    }

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

// Records two kinds of event as short texts, in order of arrival, so a test can compare a whole
// sequence at once. Other listener events leave no trace here.
class Listener : public Aerie::IUserListener
{
public:
    void OnInvalidAuthentication(User*) override { m_events.push_back("invalid"); }
    void OnAuthTokenStateChanged(User*, const char* service, bool valid) override
    {
        m_events.push_back(std::string(service) + (valid ? " valid" : " expired"));
    }
    std::vector<std::string> m_events;
};

class UserTest : public ::testing::Test
{
protected:
    // Also called again from inside some loops, where it gives the next round a new platform
    // without files, a new client and an empty log list.
    void SetUp() override
    {
        LogLines().clear();
        Aerie::SetLogHook(&CaptureLog);
        m_platform = new ScriptedPlatform();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "gr";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        // Mixes amounts worth giving with ones that must be skipped: tickets, magnet and
        // starter_bundle are 0, and one currency has an empty id. A new user should end up with
        // coins, gems, energy and revive.
        m_seeds.m_currencies = {{"coins", 100}, {"gems", 5}, {"energy", 5}, {"tickets", 0}, {"", 3}};
        m_seeds.m_items = {{"revive", 1}, {"magnet", 0}, {"starter_bundle", 0}};
    }
    // The hook is global, so it is taken out again before the next test sets its own.
    void TearDown() override { Aerie::SetLogHook(nullptr); }

    // Without seeds the user starts with nothing to give. The id matters to the tests that create
    // a second user, because the same id leads to the same files.
    StrongPtr<User> Make(const char* id = "u1", const Aerie::StartingAmounts* seeds = nullptr)
    {
        return StrongPtr<User>(new User(m_client.Get(), id, seeds));
    }
    std::string PathOf(const char* file, const char* id = "u1") const
    {
        return m_client->GetUserFilePath(file, id);
    }
    // The "data" of a stored user file, decrypted by a fresh reader.
    JsonValue Stored(const char* file, const char* id = "u1")
    {
        // A reader of its own, so the answer comes from the stored file and not from what a live
        // user holds in memory. A file that will not load gives null, the same as a file whose
        // data is null.
        StrongPtr<Aerie::EncryptedJsonFile> reader =
            new Aerie::EncryptedJsonFile(m_client.Get(), PathOf(file, id).c_str());
        JsonValue data;
        if (reader->Load())
            data.Assign(reader->GetData());
        return data;
    }
    std::string StoredText(const char* file, const char* id = "u1")
    {
        StrongPtr<Aerie::EncryptedJsonFile> reader =
            new Aerie::EncryptedJsonFile(m_client.Get(), PathOf(file, id).c_str());
        // Covers the whole root and not just "data", so a search finds text anywhere in the file.
        // A file that will not load gives an empty text.
        return reader->Load() ? ToText(reader->GetRoot()) : std::string();
    }
    std::string KeyStore(const std::string& name)
    {
        StrongPtr<Aerie::IString> value =
            StrongPtr<Aerie::IString>::Adopt(m_platform->GetKeyStoreValue(name.c_str()));
        // Tells a missing value from an empty one, which a plain empty string could not do.
        return value ? value->GetString() : "<none>";
    }
    void WriteProfile(const char* id, const char* json) { WriteFile("UserProfileData.json", id, json); }
    void WriteFile(const char* file, const char* id, const char* json)
    {
        StrongPtr<Aerie::EncryptedJsonFile> writer =
            new Aerie::EncryptedJsonFile(m_client.Get(), PathOf(file, id).c_str());
        writer->GetData().Assign(Parse(json));
        // A fatal assertion leaves just this helper, not the calling test, though the test is
        // still marked as failed.
        ASSERT_TRUE(writer->Save());
    }

    // Members are destroyed in reverse order, so the client's pointer is released before the
    // platform's. Keep the platform declared first.
    StrongPtr<ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    Aerie::StartingAmounts m_seeds;
};

TEST_F(UserTest, ANewUserIsSeededOnceAndLoadedAfterwards)
{
    StrongPtr<User> first = Make("u1", &m_seeds);
    // The expected data holds four entries out of the eight on offer, those with a usable id and
    // an amount above zero. Their "ts" is 0.
    const char* expected = R"({"bank":{"coins":{"currencyId":"coins","ts":0,"qty":100},)"
                           R"("gems":{"currencyId":"gems","ts":0,"qty":5},)"
                           R"("energy":{"currencyId":"energy","ts":0,"qty":5}},)"
                           R"("inventory":{"revive":{"catalogueId":"revive","ts":0,"count":1}}})";
    EXPECT_EQ(Stored("UserData.json"), Parse(expected)) << ToText(Stored("UserData.json"));
    EXPECT_EQ(ToText(first->GetWorkingData()), ToText(Parse(expected)));
    // Lets go of the first user, so the second one has to take its state from the files.
    first = nullptr;

    // Loading seeds nothing, even with other amounts on offer.
    Aerie::StartingAmounts other;
    // If loading seeded again, coins would become 999 and stars would appear with 7.
    other.m_currencies = {{"coins", 999}, {"stars", 7}};
    StrongPtr<User> again = Make("u1", &other);
    EXPECT_EQ(Stored("UserData.json"), Parse(expected));
    EXPECT_EQ(ToText(again->GetWorkingData()), ToText(Parse(expected)));

    // Nothing worth giving: the file is saved with empty data.
    Aerie::StartingAmounts none;
    // Half a coin does not amount to a whole one, so nothing is given.
    none.m_currencies = {{"coins", 0.5}};
    StrongPtr<User> empty = Make("u2", &none);
    // The file is looked for by path first, because a null answer from Stored alone would also fit
    // a file that was never written.
    EXPECT_EQ(m_platform->Files().count(PathOf("UserData.json", "u2")), 1u);
    EXPECT_TRUE(Stored("UserData.json", "u2").IsNull());
}

TEST_F(UserTest, ANewUserDrawsAHexIdAndEachGetsItsOwn)
{
    // A null id and an empty id are treated alike: both ask for a newly drawn one.
    StrongPtr<User> a = Make(nullptr);
    StrongPtr<User> b = Make("");
    const std::string id = a->GetId();
    // 32 hex digits stand for 16 bytes. The assertion is fatal because the file check below builds
    // a path from this id.
    ASSERT_EQ(id.size(), 32u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(id, b->GetId());
    // The drawn id must be the one the files are stored under, or the user could not be found
    // again by it.
    EXPECT_EQ(m_platform->Files().count(PathOf("UserLocalData.json", id.c_str())), 1u);
}

TEST_F(UserTest, AFileThatWillNotLoadIsKeptAsBadAndNeverTakenForANewUser)
{
    for (const char* file : c_userFiles)
    {
        SCOPED_TRACE(file);
        // A new platform for each file name, so the damage and the log line of one round can't be
        // mistaken for those of the next.
        SetUp();
        const std::string path = PathOf(file);
        // An older copy already sits at the target path. The newest damaged file has to replace
        // it, so an existing ".bad" must not stop the rename or be kept in its place.
        m_platform->Files()[path + ".bad"] = "an older damaged copy";
        // 48 equal bytes that do not load as a stored user file.
        m_platform->Files()[path] = std::string(48, '\x5a');
        StrongPtr<User> user = Make("u1", &m_seeds);
        EXPECT_EQ(m_platform->Files()[path + ".bad"], std::string(48, '\x5a'));
        // Exactly one line: the damaged file is reported, while the files that simply do not exist
        // yet are not.
        ASSERT_EQ(LogLines().size(), 1u);
        EXPECT_NE(LogLines()[0].find(path + ".bad"), std::string::npos) << LogLines()[0];
    }
}

// Absent values come back in two ways that callers can tell apart. The Aerie id, names, email,
// token and country id are null, while the private key, public id and partner id are empty
// strings. The country code falls back to "US" although the country id stays null.
TEST_F(UserTest, EmptyFilesAnswerTheDefaults)
{
    StrongPtr<User> user = Make();
    EXPECT_STREQ(user->GetCountryCode(), "US");
    EXPECT_EQ(user->GetCountryId(), nullptr);
    EXPECT_STREQ(user->GetIapStatus(), "nonpay");
    EXPECT_STREQ(user->GetAdStatus(), "ads_on");
    EXPECT_EQ(user->GetAerieId(), nullptr);
    EXPECT_EQ(user->GetDisplayName(), nullptr);
    EXPECT_EQ(user->GetEmail(), nullptr);
    EXPECT_EQ(user->GetAuthToken(), nullptr);
    EXPECT_FALSE(user->IsAuthenticated());
    EXPECT_FALSE(user->IsMember());
    EXPECT_STREQ(user->GetPrivateKey(), "");
    EXPECT_STREQ(user->GetPublicAerieId(), "");
    EXPECT_STREQ(user->GetBeintooId(), "");
    // Null service names are passed on purpose here and below: they must read as absent and not
    // crash.
    EXPECT_EQ(user->GetFirstName(nullptr), nullptr);
    EXPECT_EQ(user->GetLinkedAccountCount(), 0u);
    EXPECT_EQ(user->GetLinkedAccount(0), nullptr);
    EXPECT_FALSE(user->IsServiceOptedOut(nullptr));
    EXPECT_TRUE(user->GetBeintooIsm()->IsNull());
    uint32_t count = 9;
    EXPECT_FALSE(user->GetTrophyCount(0, count));
    // Null here, since no expired tokens are stored at all. Once there is such a list, an index
    // past its end gives an empty string instead.
    EXPECT_EQ(user->GetExpiredToken(0), nullptr);
}

TEST_F(UserTest, ProfileAccessorsReadTheProfileAsStored)
{
    struct Case
    {
        const char* profile;
        const char* what;
        std::string expected;
    };
    // Turns a group of accessors into one text, so a table row can state its expectation as a
    // single string. The inner helper prints a null pointer as "<null>", which keeps it apart from
    // an empty value.
    auto ask = [](User& user, const std::string& what) -> std::string
    {
        auto text = [](const char* value) { return value ? std::string(value) : std::string("<null>"); };
        if (what == "iap")
            return user.GetIapStatus();
        if (what == "ads")
            return user.GetAdStatus();
        if (what == "member")
            return user.IsMember() ? "true" : "false";
        // The answer is the count, the first two accounts by index, then "a" and "c" when linked,
        // with "-" for a no.
        if (what == "linked")
            return std::to_string(user.GetLinkedAccountCount()) + " " + text(user.GetLinkedAccount(0)) + " " +
                   text(user.GetLinkedAccount(1)) + " " + (user.IsLinked("a") ? "a" : "-") +
                   (user.IsLinked("c") ? "c" : "-");
        if (what == "names")
            return text(user.GetFirstName("facebook")) + " " + text(user.GetLastName("facebook"));
        if (what == "aerieId")
            return text(user.GetAerieId());
        if (what == "country")
            return std::string(user.GetCountryCode()) + " " + text(user.GetCountryId());
        if (what == "subscribed")
            return std::string(user.IsEmailSubscribed("news") ? "news" : "-") +
                   (user.IsEmailSubscribed("promo") ? "promo" : "-");
        return "?";
    };
    // Status numbers outside the known range fall back to the default, so -1 and 7 both read
    // "nonpay". In the first linked row the string "x" counts and makes "a" linked, but the first
    // account by index is "b". In the second row three entries give a count of 2: 1 is listed like
    // true, while 2 is left out. An array in place of an object reads as empty.
    const Case cases[] = {
        {R"({"iapStatus":-1})", "iap", "nonpay"},
        {R"({"iapStatus":7})", "iap", "nonpay"},
        {R"({"iapStatus":1})", "iap", "pay"},
        {R"({"iapStatus":2})", "iap", "cheat"},
        {R"({"adStatus":1})", "ads", "ads_off"},
        {R"({"adStatus":2})", "ads", "ads_on"},
        {R"({"isMember":2})", "member", "true"},
        {R"({"isMember":0})", "member", "false"},
        {R"({"isMember":"yes"})", "member", "false"},
        {R"({"linkedAccounts":{"a":"x","b":true}})", "linked", "2 b <null> a-"},
        {R"({"linkedAccounts":{"a":1,"b":2,"c":true}})", "linked", "2 a c ac"},
        {R"({"linkedAccounts":[true]})", "linked", "0 <null> <null> --"},
        {R"({"facebook":{"firstName":"Ann","lastName":3}})", "names", "Ann <null>"},
        {R"({"aerieId":7})", "aerieId", "<null>"},
        {R"({"aerieId":"p1"})", "aerieId", "p1"},
        {R"({"countryId":"SE"})", "country", "SE SE"},
        {R"({"emailSubscriptions":{"news":1,"promo":"yes"}})", "subscribed", "news-"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.profile);
        // Written before the user is created, because the user reads its files when it is made.
        WriteProfile("u1", test.profile);
        StrongPtr<User> user = Make();
        EXPECT_EQ(ask(*user, test.what), test.expected);
    }
}

// The partner-network, opt-out, linked-id and trophy readers, asked through the interface the game
// holds: each reads one of two files, and a value of the wrong kind must read as absent.
TEST_F(UserTest, InterfaceReadersTakeEachValueFromItsOwnFileAndOnlyOfItsKind)
{
    struct Case
    {
        const char* profile;
        const char* userData;
        const char* what;
        std::string expected;
    };
    auto text = [](const char* value) { return value ? std::string(value) : std::string("<null>"); };
    // Takes the interface and not the class, so the calls go the way the game makes them.
    auto ask = [&text](Aerie::IUser& user, const std::string& what) -> std::string
    {
        if (what == "beintoo")
        {
            // A start value that no row supplies. If the read fails it must come back untouched,
            // so the answer ends in "no -7"; a stored 12.7 is cut to 12.
            int32_t dollars = -7;
            const bool hasDollars = user.GetBeintooBeDollars(dollars);
            return "[" + std::string(user.GetBeintooId()) + "] " + (user.IsBeintooSupported() ? "s" : "-") +
                   (user.IsBeintooIsm() ? "i" : "-") + " [" + user.GetBeintooRole() + "] " +
                   (hasDollars ? "" : "no ") + std::to_string(dollars);
        }
        if (what == "beintooData")
            return "[" + std::string(user.GetBeintooToken()) + "] " + (user.GetBeintooGeoPush() ? "g" : "-") +
                   (user.HasBeintooIsmView() ? "v " : "- ") + ToText(*user.GetBeintooIsm());
        // For ["ads",3,"push"] the count is 3, yet the number 3 is neither matched by the name "3"
        // nor returned by index 1. Index 9 lies past the end and gives null.
        if (what == "optedOut")
            return std::to_string(user.GetServiceOptedOutCount()) + " " +
                   (user.IsServiceOptedOut("ads") ? "ads" : "-") + (user.IsServiceOptedOut("3") ? "3" : "-") +
                   " " + text(user.GetServiceOptedOut(0)) + " " + text(user.GetServiceOptedOut(1)) + " " +
                   text(user.GetServiceOptedOut(9));
        // "g.play" has to be matched as one whole key. An object "g" that holds "play" does not
        // count, so the dot is not read as a path here.
        if (what == "linkedIds")
            return text(user.GetLinkedAccountId("facebook")) + " " + text(user.GetLinkedAccountId("kakao")) +
                   " " + text(user.GetLinkedAccountId(nullptr)) + " " +
                   (user.IsLinked("g.play") ? "linked" : "-");
        if (what == "trophies")
        {
            std::string answer;
            // Runs one step past both ends of the valid kinds, 0 to 2 for gold, silver and bronze.
            // A "!" marks a refused read, which must leave the 77 in place.
            for (int32_t kind = -1; kind <= 3; ++kind)
            {
                uint32_t count = 77;
                const bool known = user.GetTrophyCount(kind, count);
                answer += (known ? "" : "!") + std::to_string(count) + " ";
            }
            return answer;
        }
        return "?";
    };
    // Each group also has a row with good values in the wrong file, which must read as absent. In
    // the first trophy row 1.9 silver is cut to 1 and a bronze that is text becomes 0, yet both
    // still count as known. With no trophies object, or an array in its place, all five kinds are
    // refused.
    const Case cases[] = {
        {R"({"beintoo":{"id":"b1","supported":true,"ism":true,"role":"player","bedollars":12.7}})", "{}",
         "beintoo", "[b1] si [player] 12"},
        {R"({"beintoo":{"id":5,"supported":"yes","ism":1,"role":null,"bedollars":"3"}})", "{}", "beintoo",
         "[] -- [] no -7"},
        {R"({"beintoo":"b1"})", "{}", "beintoo", "[] -- [] no -7"},
        // Read from the wrong file, these would show.
        {"{}", R"({"beintoo":{"id":"d1","supported":true,"bedollars":4}})", "beintoo", "[] -- [] no -7"},
        {"{}", R"({"beintoo":{"token":"t1","geopush":true,"ism":{"view":"v1"}}})", "beintooData",
         R"([t1] gv {"view":"v1"})"},
        {"{}", R"({"beintoo":{"token":2,"ism":{"view":3}}})", "beintooData", R"([] -- {"view":3})"},
        {"{}", R"({"beintoo":[1]})", "beintooData", "[] -- null"},
        {R"({"beintoo":{"token":"p1","geopush":true,"ism":{"view":"v"}}})", "{}", "beintooData",
         "[] -- null"},
        {"{}", R"({"metaData":{"optedOut":["ads",3,"push"]}})", "optedOut", "3 ads- ads <null> <null>"},
        {"{}", R"({"metaData":{"optedOut":"ads"}})", "optedOut", "0 -- <null> <null> <null>"},
        {"{}", R"({"optedOut":["ads"]})", "optedOut", "0 -- <null> <null> <null>"},
        {R"({"metaData":{"optedOut":["ads"]}})", "{}", "optedOut", "0 -- <null> <null> <null>"},
        {R"({"linkedAccountIds":{"facebook":"fb1","kakao":2},"linkedAccounts":{"g.play":"x"}})", "{}",
         "linkedIds", "fb1 <null> <null> linked"},
        {R"({"linkedAccountIds":["fb1"],"linkedAccounts":{"g":{"play":true}}})", "{}", "linkedIds",
         "<null> <null> <null> -"},
        {"{}", R"({"trophies":{"gold":3,"silver":1.9,"bronze":"x"}})", "trophies", "!77 3 1 0 !77 "},
        {"{}", R"({"trophies":{"gold":2}})", "trophies", "!77 2 0 0 !77 "},
        {"{}", R"({"trophies":[3,2,1]})", "trophies", "!77 !77 !77 !77 !77 "},
        {R"({"trophies":{"gold":3}})", "{}", "trophies", "!77 !77 !77 !77 !77 "},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.profile) + " " + test.userData);
        WriteProfile("u1", test.profile);
        // Both files are written for each row, so nothing from the row before it remains in either
        // of them.
        WriteFile("UserData.json", "u1", test.userData);
        StrongPtr<User> user = Make();
        EXPECT_EQ(ask(*user, test.what), test.expected);
    }
}

TEST_F(UserTest, SetAuthTokenWithTheSameIdChangesOnlyTokenAndMembership)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    ASSERT_TRUE(user->SetAuthToken("t1", "p1", false));
    const JsonValue localBefore = Stored("UserLocalData.json");
    const JsonValue dataBefore = Stored("UserData.json");
    JsonValue profileBefore = Stored("UserProfileData.json");

    // With the files gone, the comparisons below hold only if the second call writes all three
    // again. Without this step the old copies would match even if nothing had been saved.
    for (const char* file : {"UserLocalData.json", "UserProfileData.json", "UserData.json"})
        m_platform->Files().erase(PathOf(file));
    EXPECT_TRUE(user->SetAuthToken("t2", "p1", true));
    EXPECT_EQ(Stored("UserLocalData.json"), localBefore);
    EXPECT_EQ(Stored("UserData.json"), dataBefore);
    // Membership is the one expected difference in the files. The new token shows up in the key
    // store and not in any of the stored copies compared here.
    profileBefore["isMember"] = true;
    EXPECT_EQ(Stored("UserProfileData.json"), profileBefore);
    EXPECT_STREQ(user->GetAuthToken(), "t2");
    EXPECT_TRUE(user->IsMember());
    EXPECT_EQ(KeyStore("aerie.u1.authToken"), "t2");
    // A null token or a null id is refused, even when the rest of the call would be valid.
    EXPECT_FALSE(user->SetAuthToken(nullptr, "p1", true));
    EXPECT_FALSE(user->SetAuthToken("t3", nullptr, true));
}

// Stands in for whatever knows all the local users. It borrows their pointers, so the users must
// outlive any call made to it.
class Directory : public Aerie::IUserDirectory
{
public:
    bool HasOtherUserWithAerieId(const char* aerieId, const User* except) override
    {
        for (User* user : m_users)
        {
            const char* id = user->GetAerieId();
            // The asking user is left out, or setting its own id again would look like a clash.
            // Users without an id are skipped before the comparison, because a std::string can't
            // be built from null.
            if (user != except && id && std::string(id) == aerieId)
                return true;
        }
        return false;
    }
    std::vector<User*> m_users;
};

TEST_F(UserTest, SetAuthTokenTowardsAnotherLocalUsersIdChangesNothing)
{
    StrongPtr<User> mine = Make("u1", &m_seeds);
    StrongPtr<User> theirs = Make("u2", &m_seeds);
    Directory directory;
    directory.m_users = {mine.Get(), theirs.Get()};
    mine->SetDirectory(&directory);
    ASSERT_TRUE(mine->SetAuthToken("t1", "p1", false));
    ASSERT_TRUE(theirs->SetAuthToken("t2", "p2", false));
    // A copy of the whole map, not a reference. Comparing it afterwards catches a change to any
    // file of either user, even one this test does not name.
    const std::map<std::string, std::string> files = m_platform->Files();
    // The new token must not slip through when the id is refused: below, the key store still has
    // to hold "t1".
    EXPECT_FALSE(mine->SetAuthToken("t9", "p2", true));
    EXPECT_EQ(m_platform->Files(), files);
    EXPECT_EQ(KeyStore("aerie.u1.authToken"), "t1");
    EXPECT_STREQ(mine->GetAerieId(), "p1");
}

TEST_F(UserTest, SetAuthTokenWithANewIdReplacesTheOldOneEverywhere)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    ASSERT_TRUE(user->SetAuthToken("t1", "p1", false));
    // Puts the old id into plain metadata, under a simple and a dotted key, so the replacement has
    // to reach values beyond the profile. These calls also leave the id in the transaction log.
    user->SetMetaData("owner", "p1");
    user->SetMetaData("friend.of", "p1");
    ASSERT_TRUE(user->SetAuthToken("t2", "p7", false));
    for (const char* file :
         {"UserLocalData.json", "UserProfileData.json", "UserData.json", "UserTransactions.json"})
    {
        SCOPED_TRACE(file);
        const std::string text = StoredText(file);
        // Searching with the quotes finds "p1" as a whole JSON string and not as part of a longer
        // one.
        EXPECT_EQ(text.find("\"p1\""), std::string::npos) << text;
    }
    // The log must hold the new id. Without this check a log that had merely been emptied would
    // pass the search above.
    EXPECT_NE(StoredText("UserTransactions.json").find("\"p7\""), std::string::npos);
    EXPECT_STREQ(user->GetMetaData("owner"), "p7");
    EXPECT_STREQ(user->GetMetaData("friend.of"), "p7");
    EXPECT_STREQ(user->GetAerieId(), "p7");
}

TEST_F(UserTest, SecretsLiveOnlyInTheKeyStore)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    ASSERT_TRUE(user->SetAuthToken("secret-token", "p1", true));
    // The two private values must go to the key store, while the public id and the display name
    // may stay in the profile. All the secret values here contain the word "secret", so one search
    // per file covers them all.
    user->StoreProfile(Parse(R"({"aerieId":"p1","displayName":"Ann","userPrivateKey":"secret-key",)"
                             R"("userPrivateKeyEncrypted":"secret-sealed","userPublicAerieId":"pub"})"));
    user->GetProfileFile()->Save();
    EXPECT_STREQ(user->GetPrivateKey(), "secret-key");
    EXPECT_STREQ(user->GetPrivateKeyEncrypted(), "secret-sealed");
    EXPECT_STREQ(user->GetPublicAerieId(), "pub");
    EXPECT_STREQ(user->GetDisplayName(), "Ann");
    // Key store names are made of "aerie.", the local user id and the name of the value, so two
    // local users do not share an entry.
    EXPECT_EQ(KeyStore("aerie.u1.userPrivateKey"), "secret-key");
    EXPECT_EQ(KeyStore("aerie.u1.userPrivateKeyEncrypted"), "secret-sealed");
    user = nullptr;

    // A second user starts from storage alone, which shows that the token and the key are read
    // back from the key store.
    StrongPtr<User> again = Make("u1");
    EXPECT_STREQ(again->GetAuthToken(), "secret-token");
    EXPECT_STREQ(again->GetPrivateKey(), "secret-key");
    for (const char* file : {"UserLocalData.json", "UserProfileData.json", "UserAnalyticData.json",
                             "UserData.json", "UserTransactions.json"})
    {
        const std::string text = StoredText(file);
        EXPECT_EQ(text.find("secret"), std::string::npos) << file << ": " << text;
    }
    // Log lines are searched too, since a message that quoted a value would leak it just as a file
    // would.
    for (const std::string& line : LogLines())
        EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

TEST_F(UserTest, SecretsFoundInAnOlderFileMoveToTheKeyStore)
{
    StrongPtr<Aerie::EncryptedJsonFile> writer =
        new Aerie::EncryptedJsonFile(m_client.Get(), PathOf("UserLocalData.json").c_str());
    // Lays out files with the secrets still inside them. Creating the user must move the values to
    // the key store and also save the files without them.
    writer->GetData().Assign(Parse(R"({"authToken":"old-token","aerieId":"p1"})"));
    ASSERT_TRUE(writer->Save());
    WriteProfile("u1", R"({"aerieId":"p1","userPrivateKey":"old-key"})");
    StrongPtr<User> user = Make();
    EXPECT_STREQ(user->GetAuthToken(), "old-token");
    EXPECT_STREQ(user->GetPrivateKey(), "old-key");
    EXPECT_EQ(KeyStore("aerie.u1.authToken"), "old-token");
    // Only the secret goes; the id stored next to it stays.
    EXPECT_EQ(Stored("UserLocalData.json"), Parse(R"({"aerieId":"p1"})"));
    EXPECT_EQ(Stored("UserProfileData.json"), Parse(R"({"aerieId":"p1"})"));
}

TEST_F(UserTest, InvalidateAuthenticationClearsTheStoredTokenUnlessLocked)
{
    StrongPtr<User> user = Make();
    StrongPtr<Listener> listener = new Listener();
    user->AddListener(listener.Get());
    // Adding the same listener twice must count once, as the single "invalid" event at the end
    // shows.
    user->AddListener(listener.Get());
    ASSERT_TRUE(user->SetAuthToken("t1", "p1", false));

    ASSERT_TRUE(user->Lock());
    // Locks do not nest: a second Lock is refused, and one Unlock is enough to open the user
    // again.
    EXPECT_FALSE(user->Lock());
    // While the user is locked this call has to leave the token alone and tell nobody.
    user->InvalidateAuthentication();
    EXPECT_TRUE(user->IsAuthenticated());
    EXPECT_TRUE(listener->m_events.empty());

    ASSERT_TRUE(user->Unlock());
    EXPECT_FALSE(user->Unlock());
    user->InvalidateAuthentication();
    EXPECT_FALSE(user->IsAuthenticated());
    EXPECT_EQ(user->GetAuthToken(), nullptr);
    EXPECT_EQ(KeyStore("aerie.u1.authToken"), "<none>");
    EXPECT_EQ(listener->m_events, std::vector<std::string>{"invalid"});
    user->RemoveListener(listener.Get());
    // The test's own pointer is the one reference left, so the user kept none after the removal,
    // not even for the second add.
    EXPECT_EQ(listener->GetRefCount(), 1);
}

TEST_F(UserTest, ExpiredTokenChangesAreReportedValidFirst)
{
    StrongPtr<User> user = Make();
    StrongPtr<Listener> listener = new Listener();
    user->AddListener(listener.Get());
    // Marking a token expired stores it but sends no event by itself. The events compared below
    // start with the report.
    user->MarkTokenExpired("kakao");
    user->MarkTokenExpired(nullptr);
    EXPECT_EQ(Stored("UserData.json")["expiredTokens"], Parse(R"({"kakao":true})"));
    // The argument is the earlier set, compared with the one stored now. Facebook is in the old
    // set alone, so it is valid again; kakao is in the new set alone, so it has expired.
    user->ReportExpiredTokenChanges(Parse(R"({"facebook":true})"));
    // Reported as valid even though this token was never in the expired set.
    user->MarkTokenValid("never-expired");
    EXPECT_EQ(listener->m_events,
              (std::vector<std::string>{"facebook valid", "kakao expired", "never-expired valid"}));
    EXPECT_EQ(user->GetExpiredTokenCount(), 1u);
    EXPECT_STREQ(user->GetExpiredToken(0), "kakao");
    // An index past the end of an existing list gives an empty string, not null.
    EXPECT_STREQ(user->GetExpiredToken(1), "");
    user->ClearExpiredTokens();
    EXPECT_FALSE(user->IsTokenExpired("kakao"));
}

TEST_F(UserTest, AnalyticsQueueKeepsTheNewestHundred)
{
    StrongPtr<User> user = Make();
    // Queues events 0 to 101, two more than the limit of 100, so the two oldest must go and the
    // queue must begin with 2.
    for (int i = 0; i < 102; ++i)
    {
        JsonValue event;
        event["n"] = i;
        user->QueueAnalyticsEvent(event);
    }
    // An array is not an event. If it were accepted, the first event left would be 3 and not 2.
    user->QueueAnalyticsEvent(Parse("[1]"));
    JsonValue pending;
    // Copied into a local value, because Stored returns a temporary and the pointer from GetAt
    // below must not outlive what it points into.
    pending.Assign(Stored("UserAnalyticData.json")["pending"]);
    ASSERT_EQ(pending.Size(), 100u);
    EXPECT_EQ(pending.GetAt(0)->GetMember("n")->AsInt(), 2);
    user->QueueAnalyticsEvents(Parse(R"([{"n":200},{"n":201}])"));
    // Adding a list appends without trimming: 100 events and 2 more give 102.
    EXPECT_EQ(Stored("UserAnalyticData.json")["pending"].Size(), 102u);
}

// ---- Local changes -----------------------------------------------------------------------

class LocalChangesTest : public UserTest
{
public:
    // Registers one receiver for each part in a single shared journal. With separate journals the
    // order between the parts could not be checked.
    void Listen(User& user)
    {
        const std::pair<int32_t, const char*> parts[] = {{Aerie::ChangeBits_Achievements, "achievements"},
                                                         {Aerie::ChangeBits_Bank, "bank"},
                                                         {Aerie::ChangeBits_Inventory, "inventory"},
                                                         {Aerie::ChangeBits_Challenges, "challenges"}};
        // The temporary strong pointer is gone after this statement, so the user has to keep a
        // reference of its own.
        for (const auto& [bit, name] : parts)
            user.SetChangeReceiver(bit, StrongPtr<Receiver>(new Receiver(&m_journal, name)).Get());
    }
    template <typename T>
    static StrongPtr<T> Make_(Aerie::Client* client)
    {
        return StrongPtr<T>(new T(client));
    }
    // Adds 1 coin and 1 magnet, neither of them urgent. Called without an open batch, the two
    // changes are logged on their own. It is public because the table of changes further down
    // calls it through a LocalChangesTest reference, which protected access would not allow from a
    // derived test class.
    void AddCoinsAndMagnet(User& user)
    {
        StrongPtr<Aerie::BankTransaction> bank = Make_<Aerie::BankTransaction>(m_client.Get());
        bank->Set("add", "coins", 1);
        StrongPtr<Aerie::InventoryTransaction> item = Make_<Aerie::InventoryTransaction>(m_client.Get());
        item->Set("add", "magnet", 1);
        user.AddTransaction(bank.Get(), false);
        user.AddTransaction(item.Get(), false);
    }
    std::vector<std::string> m_journal;
};

TEST_F(LocalChangesTest, OneTransactionTellsEachPartOnceInOrder)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    Listen(*user);
    user->BeginTransaction();
    StrongPtr<Aerie::InventoryTransaction> item = Make_<Aerie::InventoryTransaction>(m_client.Get());
    item->Set("add", "magnet", 1);
    // Added in the order inventory, achievements, bank, which differs from the order in which the
    // parts are told at the end. The notices therefore follow a fixed order, not that of the
    // changes.
    user->AddTransaction(item.Get(), false);
    StrongPtr<Aerie::AchievementTransaction> achievement =
        Make_<Aerie::AchievementTransaction>(m_client.Get());
    achievement->Set("runner", 3, "add");
    user->AddTransaction(achievement.Get(), false);
    StrongPtr<Aerie::BankTransaction> bank = Make_<Aerie::BankTransaction>(m_client.Get());
    bank->Set("add", "coins", 5);
    user->AddTransaction(bank.Get(), false);
    EXPECT_TRUE(m_journal.empty());
    user->EndTransaction();
    // Source 1 marks a local change. Challenges had none, so its receiver stays silent.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"achievements 1", "bank 1", "inventory 1"}));
    EXPECT_EQ(user->GetWorkingData()["bank"]["coins"]["qty"].AsInt(), 105);
    EXPECT_EQ(user->GetTransactionLog()->GetBatches().size(), 1u);
    user = nullptr;

    m_journal.clear();
    StrongPtr<User> again = Make("u1");
    // The reloaded user gets 105 from the stored 100 and the logged 5.
    EXPECT_EQ(again->GetWorkingData()["bank"]["coins"]["qty"].AsInt(), 105);
    EXPECT_EQ(again->GetWorkingData()["inventory"]["magnet"]["count"].AsInt(), 1);
    Listen(*again);
    again->RebuildWorkingData(Aerie::ChangeSource_Loaded);
    // A rebuild after loading carries source 0, so receivers can tell it from a local change.
    EXPECT_EQ(m_journal, (std::vector<std::string>{"achievements 0", "bank 0", "inventory 0"}));
}

// A purchase or an import opened inside a caller's transaction joins it: the caller's changes
// are neither dropped nor logged before the caller's own end.
TEST_F(LocalChangesTest, ATransactionBegunInsideAnotherJoinsIt)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    Listen(*user);
    user->BeginTransaction();
    user->SetTransactionReason("outer");
    StrongPtr<Aerie::BankTransaction> outer = Make_<Aerie::BankTransaction>(m_client.Get());
    outer->Set("add", "coins", 5);
    user->AddTransaction(outer.Get(), false);
    user->BeginTransaction();
    // The batch already has a reason, so this one is ignored and must not show up in the log.
    user->SetTransactionReason("inner");
    StrongPtr<Aerie::InventoryTransaction> inner = Make_<Aerie::InventoryTransaction>(m_client.Get());
    inner->Set("add", "magnet", 1);
    user->AddTransaction(inner.Get(), false);
    // Ends just the inner level: nothing may be logged or announced yet, and the batch must still
    // be open.
    user->EndTransaction();
    EXPECT_TRUE(user->GetTransactionLog()->GetBatches().empty());
    EXPECT_TRUE(m_journal.empty());
    // GetOpenBatch hands out a reference that the caller has to release, hence Adopt.
    StrongPtr<Aerie::TransactionBatch> open = StrongPtr<Aerie::TransactionBatch>::Adopt(user->GetOpenBatch());
    EXPECT_TRUE(open);
    user->EndTransaction();
    EXPECT_FALSE(StrongPtr<Aerie::TransactionBatch>::Adopt(user->GetOpenBatch()));
    EXPECT_EQ(m_journal, (std::vector<std::string>{"bank 1", "inventory 1"}));
    EXPECT_EQ(user->GetTransactionLog()->GetBatches().size(), 1u);
    const std::string log = StoredText("UserTransactions.json");
    EXPECT_NE(log.find("\"outer\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"inner\""), std::string::npos) << log;
    // An end without a begin closes nothing.
    user->EndTransaction();
    user = nullptr;

    StrongPtr<User> again = Make("u1");
    EXPECT_EQ(again->GetWorkingData()["bank"]["coins"]["qty"].AsInt(), 105);
    EXPECT_EQ(again->GetWorkingData()["inventory"]["magnet"]["count"].AsInt(), 1);
    again->BeginTransaction();
    StrongPtr<Aerie::BankTransaction> later = Make_<Aerie::BankTransaction>(m_client.Get());
    later->Set("add", "coins", 1);
    again->AddTransaction(later.Get(), false);
    again->EndTransaction();
    // One batch loaded from the file and one new one.
    EXPECT_EQ(again->GetTransactionLog()->GetBatches().size(), 2u);
}

TEST_F(LocalChangesTest, BatchesAreLoggedOnlyWhenTheyHoldSomething)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    const uint32_t clock = user->GetTransactionLog()->GetClock();
    user->BeginTransaction();
    user->EndTransaction();
    EXPECT_EQ(user->GetTransactionLog()->GetClock(), clock);
    EXPECT_TRUE(user->GetTransactionLog()->GetBatches().empty());
    // The clock has to be above 0 for the second check: it is unsigned, so taking 1 from 0 would
    // wrap to the largest value.
    EXPECT_TRUE(user->IsLogClockAtMost(clock));
    EXPECT_FALSE(user->IsLogClockAtMost(clock - 1));

    // Has no batch to attach to, and must not be kept for the next one either, or "first" would
    // come too late to be stored.
    user->SetTransactionReason("ignored without a batch");
    user->BeginTransaction();
    // The first reason given to a batch stays; a later one, or an empty one, does not replace it.
    user->SetTransactionReason("first");
    user->SetTransactionReason("second");
    user->SetTransactionReason("");
    user->EndTransaction();
    user->BeginTransaction();
    // A reason alone makes a batch worth logging, although it holds no transaction. That gives two
    // batches in the end, while the bare begin and end at the top gave none.
    user->SetTransactionReason("next");
    user->EndTransaction();
    const std::string log = StoredText("UserTransactions.json");
    EXPECT_NE(log.find("\"first\""), std::string::npos) << log;
    EXPECT_EQ(log.find("\"second\""), std::string::npos) << log;
    EXPECT_NE(log.find("\"next\""), std::string::npos) << log;
    EXPECT_EQ(user->GetTransactionLog()->GetBatches().size(), 2u);
}

TEST_F(LocalChangesTest, ChangesOutsideABatchAreLoggedAndSavedAtOnceWithoutNotice)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, which the lambdas in the table can turn into because they
        // capture nothing. What they need is passed in as arguments.
        void (*change)(User&, LocalChangesTest&);
        const char* inLog;
    };
    const Case cases[] = {
        {"metadata", [](User& user, LocalChangesTest&) { user.SetMetaData("a.b", "x"); }, "\"metaData\""},
        {"a transaction", [](User& user, LocalChangesTest& test) { test.AddCoinsAndMagnet(user); },
         "\"coins\""},
        {"a notification deletion", [](User& user, LocalChangesTest&) { user.DeleteNotification("n1"); },
         "\"deleteNotification\""},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        SetUp();
        m_journal.clear();
        StrongPtr<User> user = Make("u1", &m_seeds);
        Listen(*user);
        test.change(*user, *this);
        EXPECT_TRUE(m_journal.empty());
        // What a kill right now would leave: the log file as saved.
        EXPECT_NE(StoredText("UserTransactions.json").find(test.inLog), std::string::npos);
        // Released after the file was read, so anything saved on the way out can't help the check
        // above.
        user = nullptr;
        StrongPtr<User> again = Make("u1");
        EXPECT_FALSE(again->GetTransactionLog()->GetBatches().empty());
    }
}

TEST_F(LocalChangesTest, MetaDataReadsDottedPathsOfStrings)
{
    StrongPtr<User> user = Make("u1");
    user->SetMetaData("a.b", "deep");
    user->SetMetaData("top", "x");
    // A null path or a null value is dropped without a log entry, so four calls leave two batches.
    user->SetMetaData(nullptr, "x");
    user->SetMetaData("k", nullptr);
    EXPECT_STREQ(user->GetMetaData("a.b"), "deep");
    EXPECT_TRUE(user->HasMetaData("a.b"));
    // A dot at the end adds no further step, so this reads the same value as "top".
    EXPECT_STREQ(user->GetMetaData("top."), "x");
    // "a" exists but is an object, and just strings count as metadata. "a.b.c" fails for the
    // opposite reason: the path tries to go on through a string.
    EXPECT_FALSE(user->HasMetaData("a"));
    EXPECT_STREQ(user->GetMetaData("a"), "");
    EXPECT_STREQ(user->GetMetaData("a.b.c"), "");
    EXPECT_STREQ(user->GetMetaData(nullptr), "");
    EXPECT_FALSE(user->HasMetaData("missing.path"));
    EXPECT_EQ(user->GetTransactionLog()->GetBatches().size(), 2u);
}

TEST_F(LocalChangesTest, ClearUserDataRaisesTheCounterWithAnUrgentBatch)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    Listen(*user);
    user->ClearUserData();
    EXPECT_EQ(Stored("UserData.json")["resetCounter"].AsUInt(), 1u);
    user->ClearUserData();
    EXPECT_EQ(Stored("UserData.json")["resetCounter"].AsUInt(), 2u);
    const auto& batches = user->GetTransactionLog()->GetBatches();
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_TRUE(batches[0]->IsUrgent());
    EXPECT_TRUE(batches[1]->IsUrgent());
    // The batch carries the counter as it stood after its own reset, so the second one says 2.
    EXPECT_EQ(batches[1]->GetResetCount(), 2u);
    EXPECT_TRUE(user->GetWorkingData().IsNull());
    // Four parts told on each of two resets, including challenges, which the other tests leave
    // silent.
    EXPECT_EQ(m_journal.size(), 8u);

    // Not while a batch is open.
    user->BeginTransaction();
    // Ignored because a batch is open, so the counter stays at 2.
    user->ClearUserData();
    user->EndTransaction();
    EXPECT_EQ(Stored("UserData.json")["resetCounter"].AsUInt(), 2u);
}

TEST_F(LocalChangesTest, CancellingABatchRebuildsOnlyWhenTheLogHeldIt)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    Listen(*user);
    EXPECT_FALSE(user->CancelPendingBatch(nullptr));
    // A real batch that was never put in this user's log. Cancelling it must neither succeed nor
    // tell any receiver.
    StrongPtr<Aerie::TransactionBatch> stranger = new Aerie::TransactionBatch(m_client.Get(), false);
    EXPECT_FALSE(user->CancelPendingBatch(stranger.Get()));
    EXPECT_TRUE(m_journal.empty());

    user->BeginTransaction();
    AddCoinsAndMagnet(*user);
    user->EndTransaction();
    EXPECT_EQ(user->GetWorkingData()["bank"]["coins"]["qty"].AsInt(), 101);
    m_journal.clear();
    // A strong pointer of its own, since cancelling takes the batch out of the list it was read
    // from.
    StrongPtr<Aerie::TransactionBatch> logged = user->GetTransactionLog()->GetBatches()[0];
    EXPECT_TRUE(user->CancelPendingBatch(logged.Get()));
    // The logged coin is gone again, from 101 back to the seeded 100, and the magnet entry has
    // vanished instead of staying with a count of 0.
    EXPECT_EQ(user->GetWorkingData()["bank"]["coins"]["qty"].AsInt(), 100);
    EXPECT_TRUE(user->GetWorkingData()["inventory"]["magnet"].IsNull());
}

TEST_F(LocalChangesTest, TheOpenBatchIsAppliedAsItGrows)
{
    StrongPtr<User> user = Make("u1", &m_seeds);
    Listen(*user);
    EXPECT_EQ(user->GetOpenBatch(), nullptr);
    user->BeginTransaction();
    StrongPtr<Aerie::TransactionBatch> open = StrongPtr<Aerie::TransactionBatch>::Adopt(user->GetOpenBatch());
    ASSERT_TRUE(open);
    StrongPtr<Aerie::BankTransaction> bank = Make_<Aerie::BankTransaction>(m_client.Get());
    bank->Set("add", "gems", 2);
    // The true marks the change as urgent, and the whole batch is expected to become urgent
    // through it.
    user->AddTransaction(bank.Get(), true);
    user->ApplyOpenBatch();
    EXPECT_EQ(user->GetWorkingData()["bank"]["gems"]["qty"].AsInt(), 7);
    // Applying again must not count the same gems twice: 5 and 2 stay 7 and do not become 9.
    user->ApplyOpenBatch();
    EXPECT_EQ(user->GetWorkingData()["bank"]["gems"]["qty"].AsInt(), 7);
    EXPECT_EQ(m_journal, std::vector<std::string>{"bank 1"});
    user->EndTransaction();
    EXPECT_EQ(user->GetWorkingData()["bank"]["gems"]["qty"].AsInt(), 7);
    ASSERT_EQ(user->GetTransactionLog()->GetBatches().size(), 1u);
    EXPECT_TRUE(user->GetTransactionLog()->GetBatches()[0]->IsUrgent());
    // Still one notice. Ending the batch logs it, but its changes were already applied and
    // announced.
    EXPECT_EQ(m_journal, std::vector<std::string>{"bank 1"});
}

} // namespace
