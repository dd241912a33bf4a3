/*
 * Checks how the achievement, currency and action systems load records from parsed JSON sections
 * and tell their listeners. The fixture builds a scripted client and adds one listener to each
 * system; they all append to m_heard, so a test can compare notifications across systems. A
 * typical test parses a literal, passes it to ApplyStaticData and reads the records back by index
 * or id. Those lookups return a counted reference, which is adopted or released by hand. Where the
 * client's own systems would disturb a count, a test builds a separate system.
 */
#include "online/client/state/static_data_systems.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;

// EXPECT_TRUE is used because gtest's ASSERT macros return without a value and so cannot stand in
// a function that returns one. Malformed text is printed and the test goes on.
JsonValue Parse(const char* text)
{
    JsonValue value;
    EXPECT_TRUE(value.Parse(text)) << text;
    return value;
}

// Every notification of the three systems, in the order heard.
using Heard = std::vector<std::string>;

class AchievementListener : public Aerie::IAchievementListener
{
public:
    explicit AchievementListener(Heard& heard) : m_heard(heard) {}
    void OnAchievementsChanged(Aerie::AchievementSystem*) override { m_heard.push_back("achievements"); }

private:
    Heard& m_heard;
};

class BankListener : public Aerie::IBankListener
{
public:
    explicit BankListener(Heard& heard) : m_heard(heard) {}
    void OnCurrenciesChanged(Aerie::CurrencySystem*) override { m_heard.push_back("currencies"); }

private:
    Heard& m_heard;
};

class ActionListener : public Aerie::IActionListener
{
public:
    explicit ActionListener(Heard& heard) : m_heard(heard) {}
    void OnActionsChanged(Aerie::ActionSystem*) override { m_heard.push_back("actions"); }

private:
    Heard& m_heard;
};

class StaticData : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
        // The temporary StrongPtr drops its reference at the end of the statement; from then on
        // the system's own reference keeps the listener alive.
        m_client->GetAchievementSystem()->AddListener(
            StrongPtr<AchievementListener>(new AchievementListener(m_heard)).Get());
        m_client->GetCurrencySystem()->AddListener(StrongPtr<BankListener>(new BankListener(m_heard)).Get());
        m_client->GetActionSystem()->AddListener(
            StrongPtr<ActionListener>(new ActionListener(m_heard)).Get());
    }

    Aerie::AchievementSystem& Achievements() { return *m_client->GetAchievementSystem(); }
    Aerie::CurrencySystem& Currencies() { return *m_client->GetCurrencySystem(); }
    Aerie::ActionSystem& Actions() { return *m_client->GetActionSystem(); }

    void ApplyAchievements(const char* text)
    {
        JsonValue section = Parse(text);
        Achievements().ApplyStaticData(section);
    }

    // Adopt takes over the reference that GetAchievement already added; a plain StrongPtr would
    // add another and leave the first unreleased.
    std::vector<std::string> AchievementIds()
    {
        std::vector<std::string> ids;
        for (int32_t i = 0; i < Achievements().GetAchievementCount(); ++i)
            ids.push_back(StrongPtr<Aerie::IAchievement>::Adopt(Achievements().GetAchievement(i))->GetId());
        return ids;
    }

    std::vector<std::string> CurrencyIds()
    {
        std::vector<std::string> ids;
        for (int32_t i = 0; i < Currencies().GetCurrencyCount(); ++i)
            ids.push_back(StrongPtr<Aerie::Currency>::Adopt(Currencies().GetCurrency(i))->GetId());
        return ids;
    }

    // "key=actionName/objectName/endActionName" in load order.
    std::vector<std::string> ActionTexts()
    {
        std::vector<std::string> texts;
        for (uint32_t i = 0; i < Actions().GetActionCount(); ++i)
        {
            StrongPtr<Aerie::IAction> action = StrongPtr<Aerie::IAction>::Adopt(Actions().GetAction(i));
            // Missing names still leave their slashes: an action with just the name "jump" reads
            // "jump//".
            texts.push_back(std::string(action->GetActionName()) + "/" + action->GetObjectName() + "/" +
                            action->GetEndActionName());
        }
        return texts;
    }

    StrongPtr<Aerie::IAchievement> Achievement(const char* id)
    {
        return StrongPtr<Aerie::IAchievement>::Adopt(Achievements().GetAchievement(id));
    }

    // Members are destroyed in reverse order, so m_heard goes last: the listeners held by the
    // client's systems refer to it.
    Heard m_heard;
    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
};

// While run and jump hold the old records alive, a new record cannot take their addresses, so
// equal pointers prove an update in place. "run" also keeps position 0 although the second set
// lists "dash" first.
TEST_F(StaticData, LaterSetsUpdateRecordsInPlaceAndKeepTheirIdentity)
{
    ApplyAchievements(R"([
        {"referenceId": "run", "achievementName": "Runner", "achievementVisible": 1, "achievementMaxProgress": 10},
        {"referenceId": "jump", "achievementName": "Jumper", "achievementVisible": false}
    ])");
    StrongPtr<Aerie::IAchievement> run = Achievement("run");
    StrongPtr<Aerie::IAchievement> jump = Achievement("jump");
    ASSERT_TRUE(run && jump);

    // "run" loses its name member and changes its progress; "jump" is left out; "dash" is new.
    ApplyAchievements(R"([
        {"referenceId": "dash", "achievementName": "Dasher"},
        {"referenceId": "run", "achievementMaxProgress": 25, "achievementVisible": 0}
    ])");
    EXPECT_EQ(AchievementIds(), (std::vector<std::string>{"run", "jump", "dash"}));
    EXPECT_EQ(Achievement("run").Get(), run.Get());
    EXPECT_EQ(Achievement("jump").Get(), jump.Get());
    // A member left out keeps its value, so the name stays "Runner" while the progress goes from
    // 10 to 25 and the number 0 reads as not visible.
    EXPECT_STREQ(run->GetName(), "Runner");
    EXPECT_EQ(run->GetMaxProgress(), 25);
    EXPECT_FALSE(run->IsVisible());
    EXPECT_STREQ(jump->GetName(), "Jumper");

    // The same set again: one record per id, nothing reordered, and each application is told once.
    ApplyAchievements(R"([{"referenceId": "dash"}, {"referenceId": "run"}])");
    EXPECT_EQ(AchievementIds(), (std::vector<std::string>{"run", "jump", "dash"}));
    // The extra parentheses stop the preprocessor from splitting the macro's arguments at the
    // commas inside the braces.
    EXPECT_EQ(m_heard, (Heard{"achievements", "achievements", "achievements"}));
}

// The second set gives each field a wrong type, and none is converted: the string "9" does not
// become 9, so the earlier 7 remains.
TEST_F(StaticData, FieldsReadOnlyFromMembersOfTheExpectedType)
{
    ApplyAchievements(R"([{"referenceId": "a", "achievementName": "A", "achievementVisible": true,
                           "achievementMaxProgress": 7, "achievementMetaData": {"tier": 1}}])");
    StrongPtr<Aerie::IAchievement> a = Achievement("a");
    ApplyAchievements(R"([{"referenceId": "a", "achievementName": 5, "achievementVisible": "false",
                           "achievementMaxProgress": "9", "achievementMetaData": [1, 2]}])");
    EXPECT_STREQ(a->GetName(), "A");
    EXPECT_TRUE(a->IsVisible());
    EXPECT_EQ(a->GetMaxProgress(), 7);
    EXPECT_EQ((*a->GetMetaData())["tier"].AsInt(), 1);

    struct Case
    {
        const char* earnable;
        bool expected;
    };
    // Starting from true each time, so that a member that is not read shows as true.
    const Case cases[] = {
        {"2", true},         {"0", false},   {"false", false}, {"0.5", true},
        {"\"false\"", true}, {"null", true}, {"{}", true},
    };
    // The currency system lives through the whole loop, so each round first sets the flag back to
    // true; otherwise the false left by "0" would carry over. The row 0.5 would fail if the number
    // were cut to an integer before the test for zero.
    for (const Case& c : cases)
    {
        JsonValue first = Parse(R"([{"referenceId": "gold", "currencyEarnable": true}])");
        // For "0" this builds [{"referenceId": "gold", "currencyEarnable": 0}]. The temporary
        // string lives until Parse returns, so c_str() stays valid for the call.
        JsonValue second = Parse(
            (std::string(R"([{"referenceId": "gold", "currencyEarnable": )") + c.earnable + "}]").c_str());
        Currencies().ApplyStaticData(first);
        Currencies().ApplyStaticData(second);
        StrongPtr<Aerie::Currency> gold = StrongPtr<Aerie::Currency>::Adopt(Currencies().GetCurrency("gold"));
        EXPECT_EQ(gold->IsEarnable(), c.expected) << c.earnable;
    }
}

// "gems" carries each member and "gold" almost none, so one set covers both the values read and
// the defaults.
TEST_F(StaticData, CurrencyRecordsReadEveryMember)
{
    JsonValue section = Parse(R"([{"referenceId": "gems", "currencyName": "Gems", "currencyEarnable": 1,
                                   "currencyInitialGiftAmount": 50, "currencyExtraText": "never read"},
                                  {"referenceId": "gold", "currencyInitialGiftAmount": 12.0}])");
    Currencies().ApplyStaticData(section);
    EXPECT_EQ(CurrencyIds(), (std::vector<std::string>{"gems", "gold"}));
    StrongPtr<Aerie::Currency> gems = StrongPtr<Aerie::Currency>::Adopt(Currencies().GetCurrency(0));
    EXPECT_STREQ(gems->GetName(), "Gems");
    EXPECT_TRUE(gems->IsEarnable());
    EXPECT_EQ(gems->GetInitialGiftAmount(), 50);
    // The section does hold a currencyExtraText, yet the getter stays empty: static data does not
    // fill this field.
    EXPECT_STREQ(gems->GetExtraText(), "");
    StrongPtr<Aerie::Currency> gold = StrongPtr<Aerie::Currency>::Adopt(Currencies().GetCurrency("gold"));
    EXPECT_STREQ(gold->GetName(), "");
    EXPECT_FALSE(gold->IsEarnable());
    EXPECT_EQ(gold->GetInitialGiftAmount(), 12);
}

// The record points at the very value inside the parsed set instead of a copy, and a later object
// replaces that pointer instead of merging into the old value.
TEST_F(StaticData, MetadataIsSharedWithTheSetAndReplacedByALaterObject)
{
    StrongPtr<Aerie::IAchievement> a;
    {
        JsonValue section = Parse(R"([{"referenceId": "a"}])");
        Achievements().ApplyStaticData(section);
        a = Achievement("a");
        // Without the member the getter still returns a value that can be called, one holding JSON
        // null, not a null pointer.
        EXPECT_TRUE(a->GetMetaData()->IsNull());
    }
    JsonValue first = Parse(R"([{"referenceId": "a", "achievementMetaData": {"tier": 1}}])");
    Achievements().ApplyStaticData(first);
    IValue* firstMeta = first.GetMemberAt(0)->GetMember("achievementMetaData");
    EXPECT_EQ(a->GetMetaData(), firstMeta);
    // Subtracts the record's own reference: a count of 2 here would leave 1 for the set, and the
    // count must fall back to that once the record lets go. firstMeta is a bare pointer into
    // first, which must therefore stay in scope.
    const int32_t heldBySet = firstMeta->GetRefCount() - 1;

    JsonValue second = Parse(R"([{"referenceId": "a", "achievementMetaData": {"tier": 2}}])");
    Achievements().ApplyStaticData(second);
    EXPECT_EQ((*a->GetMetaData())["tier"].AsInt(), 2);
    EXPECT_EQ(firstMeta->GetRefCount(), heldBySet);
}

TEST_F(StaticData, WrongShapedElementsAreSkippedOneByOne)
{
    // Each bad element sits between good ones, which must all still be read.
    const char* badElements[] = {
        "null",
        "7",
        "\"x\"",
        "[\"referenceId\", \"x\"]",
        "{}",
        R"({"referenceId": 3})",
        R"({"referenceId": null})",
        R"({"referenceId": ["x"]})",
        R"({"achievementName": "no id"})",
    };
    for (const char* bad : badElements)
    {
        // A fresh system starts with an empty table, so a count of 2 with "b" at index 1 means
        // that the bad element left no record and did not end the walk.
        StrongPtr<Aerie::AchievementSystem> system = new Aerie::AchievementSystem(m_client.Get());
        const std::string text =
            std::string(R"([{"referenceId": "a"}, )") + bad + R"(, {"referenceId": "b"}])";
        JsonValue section = Parse(text.c_str());
        // Compared again after loading, this text exposes a lookup that adds what it misses: "{}"
        // would come back with a null referenceId.
        const std::string before = StrongPtr<Aerie::IString>::Adopt(section.ToString())->GetString();
        system->ApplyStaticData(section);
        EXPECT_EQ(system->GetAchievementCount(), 2) << bad;
        StrongPtr<Aerie::IAchievement> second =
            StrongPtr<Aerie::IAchievement>::Adopt(system->GetAchievement(1));
        ASSERT_TRUE(second) << bad;
        EXPECT_STREQ(second->GetId(), "b") << bad;
        // The set is read, never grown: the same bytes after as before.
        EXPECT_EQ(StrongPtr<Aerie::IString>::Adopt(section.ToString())->GetString(), before) << bad;
    }
}

// The expected ids follow the section's own positions, so the test does not depend on how an
// object orders its members. "third" is a number and yields no record.
TEST_F(StaticData, AnObjectSectionIsWalkedByMemberPosition)
{
    JsonValue section =
        Parse(R"({"first": {"referenceId": "a"}, "second": {"referenceId": "b"}, "third": 4})");
    Achievements().ApplyStaticData(section);
    std::vector<std::string> expected;
    for (uint32_t i = 0; i < section.Size(); ++i)
    {
        IValue* element = section.GetMemberAt(i);
        if (element->IsObject())
            expected.push_back((*element)["referenceId"].AsString());
    }
    EXPECT_EQ(AchievementIds(), expected);
}

// A section that is no container leaves the tables empty but still counts as an application.
// Clearing m_heard each round limits the comparison to that round's calls, in the order made.
TEST_F(StaticData, ASectionOfAnotherShapeAppliesNothingAndStillNotifies)
{
    const char* sections[] = {"null", "0", "12", "\"Achievements\"", "true"};
    for (const char* text : sections)
    {
        m_heard.clear();
        JsonValue section = Parse(text);
        Achievements().ApplyStaticData(section);
        Currencies().ApplyStaticData(section);
        Actions().ApplyStaticData(section);
        EXPECT_EQ(m_heard, (Heard{"achievements", "currencies", "actions"})) << text;
        EXPECT_EQ(Achievements().GetAchievementCount(), 0) << text;
        EXPECT_EQ(Currencies().GetCurrencyCount(), 0) << text;
        EXPECT_EQ(Actions().GetActionCount(), 0u) << text;
    }
    // Actions are filed by member key, so an array of actions has none to file.
    m_heard.clear();
    JsonValue array = Parse(R"([{"actionName": "run"}])");
    Actions().ApplyStaticData(array);
    EXPECT_EQ(Actions().GetActionCount(), 0u);
    EXPECT_EQ(m_heard, Heard{"actions"});
}

// The expected order is taken from the parsed object itself, so no member order is assumed. "k3"
// is a string and is filtered out, which leaves three actions.
TEST_F(StaticData, ActionsAreFiledByKeyInKeyOrderAndLaterKeysAppended)
{
    JsonValue first = Parse(R"({
        "k1": {"actionName": "run", "objectName": "road", "endActionName": "stop"},
        "k2": {"actionName": "jump"},
        "k3": "not an action",
        "k4": {"objectName": "wall"}
    })");
    Actions().ApplyStaticData(first);
    std::vector<std::string> firstOrder;
    for (uint32_t i = 0; i < first.Size(); ++i)
    {
        if (first.GetMemberAt(i)->IsObject())
            firstOrder.push_back(first.GetMemberName(i)->AsString());
    }
    ASSERT_EQ(firstOrder.size(), 3u);
    const auto textOf = [](const std::string& key)
    {
        return key == "k1"   ? std::string("run/road/stop")
               : key == "k2" ? std::string("jump//")
                             : std::string("/wall/");
    };
    std::vector<std::string> expected;
    for (const std::string& key : firstOrder)
        expected.push_back(textOf(key));
    EXPECT_EQ(ActionTexts(), expected);

    // "k2" turns into a string (skipped: it keeps its values), "k1" changes one member, "k0" is new.
    JsonValue second =
        Parse(R"({"k0": {"actionName": "slide"}, "k1": {"endActionName": "halt"}, "k2": "gone"})");
    Actions().ApplyStaticData(second);
    // Known actions keep their places, so just the text of "k1" changes. "k0" goes to the end
    // although its key sorts before the others.
    for (std::string& text : expected)
    {
        if (text == "run/road/stop")
            text = "run/road/halt";
    }
    expected.push_back("slide//");
    EXPECT_EQ(ActionTexts(), expected);
    // The count itself is the first invalid index: with four actions, index 4 gives null.
    EXPECT_EQ(Actions().GetAction(Actions().GetActionCount()), nullptr);
}

// Index lookups refuse -1 and the count itself. Id lookups match exactly: "A" does not find "a",
// and a trailing space is enough to miss "gold".
TEST_F(StaticData, LookupsAnswerNullOutsideTheTableAndReferenceWhatTheyReturn)
{
    ApplyAchievements(R"([{"referenceId": "a"}])");
    JsonValue currencies = Parse(R"([{"referenceId": "gold"}])");
    Currencies().ApplyStaticData(currencies);

    EXPECT_EQ(Achievements().GetAchievement(-1), nullptr);
    EXPECT_EQ(Achievements().GetAchievement(1), nullptr);
    EXPECT_EQ(Achievements().GetAchievement("A"), nullptr);
    EXPECT_EQ(Achievements().GetAchievement(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Currencies().GetCurrency(-1), nullptr);
    EXPECT_EQ(Currencies().GetCurrency(1), nullptr);
    EXPECT_EQ(Currencies().GetCurrency("gold "), nullptr);

    // Both results are raw pointers, so the reference each lookup adds has to be given back by the
    // Release calls below.
    Aerie::IAchievement* a = Achievements().GetAchievement(0);
    const int32_t count = a->GetRefCount();
    Aerie::IAchievement* again = Achievements().GetAchievement("a");
    EXPECT_EQ(again, a);
    EXPECT_EQ(a->GetRefCount(), count + 1);
    again->Release();
    a->Release();

    // Users have no achievement state or bank of their own yet.
    EXPECT_EQ(Achievements().GetUserAchievements(nullptr), nullptr);
    EXPECT_EQ(Currencies().GetUserBank(nullptr), nullptr);
}

// Removes itself and adds another listener while it is being told: neither change reaches the
// notification under way, both reach the next.
class SelfRemovingListener : public Aerie::IActionListener
{
public:
    SelfRemovingListener(Heard& heard, Aerie::IActionListener* next) : m_heard(heard), m_next(next) {}
    void OnActionsChanged(Aerie::ActionSystem* system) override
    {
        m_heard.push_back("self");
        // This may drop the system's reference while m_next is still to be read, so somebody else
        // must hold the listener; in the test below, self does.
        system->RemoveListener(this);
        system->AddListener(m_next.Get());
    }

private:
    Heard& m_heard;
    StrongPtr<Aerie::IActionListener> m_next;
};

TEST_F(StaticData, ListenersMayChangeTheSetWhileBeingTold)
{
    // The client's own action system already has a fixture listener that writes "actions", which
    // would hide whether next was told.
    StrongPtr<Aerie::ActionSystem> system = new Aerie::ActionSystem(m_client.Get());
    StrongPtr<ActionListener> next = new ActionListener(m_heard);
    StrongPtr<SelfRemovingListener> self = new SelfRemovingListener(m_heard, next.Get());
    system->AddListener(self.Get());
    // The second add changes nothing: the count of 2 is one reference for self and one for the
    // system, and a single RemoveListener brings it down to 1.
    system->AddListener(self.Get());
    EXPECT_EQ(self->GetRefCount(), 2);

    JsonValue section = Parse("{}");
    system->ApplyStaticData(section);
    EXPECT_EQ(m_heard, Heard{"self"});
    EXPECT_EQ(self->GetRefCount(), 1);
    system->ApplyStaticData(section);
    EXPECT_EQ(m_heard, (Heard{"self", "actions"}));
}

} // namespace
