// The rule language read left to right and the built-in conditions over a test clock, counted
// events, the shared random generator and the default user.
#include "engine/core/event.h"
#include "engine/core/maths.h"
#include "engine/services/providers/admediation/admediation_test_support.h"
#include "engine/services/user.h"
#include "engine/services/user_store.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
// Makes the service listen for "e"; without it, triggering the event would leave the counter at 0.
const char* const c_tracking = R"({"adMediationSettings":{"trackedEvents":["e"]}})";

// Saves the process-wide random generator after the base fixture is up and puts it back before
// that fixture is taken down, so that seeding it or drawing from it here does not change what
// other tests see.
class AdMediationRulesTest : public AdMediationServiceTest
{
public:
    void SetUp() override
    {
        AdMediationServiceTest::SetUp();
        Begin(c_tracking);
        m_savedRandom = Math::g_random;
    }
    void TearDown() override
    {
        Math::g_random = m_savedRandom;
        AdMediationServiceTest::TearDown();
    }
    // Goes through real events instead of setting the counter, so the tests also depend on the
    // service's listener being registered.
    void Count(int times)
    {
        for (int i = 0; i < times; ++i)
            Event("e").Trigger();
    }

    Math::LinearCongruentialGenerator m_savedRandom{};
};

// Conditions that answer as named and count their runs.
struct Fixed
{
    bool value;
    // Shows whether a condition ran at all, which the result of a rule alone cannot: true OR true
    // looks the same with and without a shortcut.
    int runs = 0;
    bool Run(MediationCondition*, SmartConstValue, AdMediationState*)
    {
        ++runs;
        return value;
    }
};

TEST_F(AdMediationRulesTest, RulesCombineLeftToRightAndRunEveryCondition)
{
    // The registered functions keep the addresses of these two locals, so rules naming T or F can
    // only be evaluated inside this test body.
    Fixed yes{true}, no{false};
    m_service->AddMediationCondition("T", MediationFunction(&yes, &Fixed::Run), 0, SmartConstValue());
    m_service->AddMediationCondition("F", MediationFunction(&no, &Fixed::Run), 0, SmartConstValue());
    const struct
    {
        // The telling case is T OR F AND F. Usual precedence would read it as T OR (F AND F),
        // which is true; read left to right it is false. A run count of 1 beside "XOR" shows that
        // the condition before a bad word has already run when the rule is given up.
        const char* rule;
        bool result;
        int runs;
    } cases[] = {
        {"[]", false, 0},
        {R"(["OR"])", false, 0},
        {R"({"T":[]})", false, 0},
        {R"("T")", false, 0},
        {R"([{"T":[]}])", true, 1},
        {R"([{"T":[]},"XOR"])", false, 1},
        {R"([{"T":[]},"and"])", false, 1},
        {R"([{"T":[]},7])", false, 1},
        {R"([{"T":[]},"OR",{"F":[]},"AND",{"F":[]}])", false, 3},
        {R"([{"F":[]},"OR",{"T":[]},"AND",{"T":[]}])", true, 3},
        {R"([{"T":[]},"AND",{"F":[]},"OR",{"T":[]}])", true, 3},
        {R"([{"F":[]},{"T":[]}])", true, 2},
        {R"(["AND",{"T":[]}])", false, 1},
        {R"([{"T":[]},"AND",{"F":[]},{"T":[]}])", false, 3},
        {R"([{"Unknown":[]},"OR",{"T":[]}])", true, 1},
        {R"([{},"OR",{"T":[],"Z":[]}])", true, 1},
    };
    for (const auto& c : cases)
    {
        // The counters carry over from one case to the next, so they are cleared before each
        // evaluation.
        yes.runs = no.runs = 0;
        EXPECT_EQ(Evaluate(c.rule), c.result) << c.rule;
        EXPECT_EQ(yes.runs + no.runs, c.runs) << c.rule;
    }
}

TEST_F(AdMediationRulesTest, RandomDrawsFromTheSharedGenerator)
{
    // A fixed state makes the sequence repeatable; each evaluation of a valid RANDOM takes exactly
    // one draw from it.
    Math::g_random.m_state = 0;
    // From state 0 the draws are 0, 43, 4, 4 and 77.
    const struct
    {
        // The draw must be below the percentage, so each row sits at an edge: 0 is below 1, 43 is
        // not below 43, 4 is below 5 but not below 4, and 77 is below 78.
        int percentage;
        bool holds;
    } draws[] = {{1, true}, {43, false}, {5, true}, {4, false}, {78, true}};
    for (const auto& draw : draws)
        EXPECT_EQ(Evaluate(R"([{"RANDOM":[)" + std::to_string(draw.percentage) + "]}])"), draw.holds)
            << draw.percentage;
    // Starts the sequence again and spends the first draw, so that 44 meets the second. It holds
    // here while 43 failed above, which fixes that draw at exactly 43.
    Math::g_random.m_state = 0;
    Evaluate(R"([{"RANDOM":[1]}])");
    EXPECT_TRUE(Evaluate(R"([{"RANDOM":[44]}])"));

    // 0 and 100 have to give the same answer for whatever is drawn, so the state no longer matters
    // here.
    for (int i = 0; i < 200; ++i)
    {
        EXPECT_TRUE(Evaluate(R"([{"RANDOM":[100]}])"));
        EXPECT_FALSE(Evaluate(R"([{"RANDOM":[0]}])"));
    }
}

TEST_F(AdMediationRulesTest, AfterEventCountHoldsFromTheCountOnAndMayStartAgain)
{
    const struct
    {
        // A resetting rule holds at events 3 and 6 only, and one that does not reset holds from 3
        // on. The rows with "x" differ only in whether a fourth parameter follows.
        const char* parameters;
        std::vector<bool> afterEachEvent;
    } cases[] = {
        {R"(["e",3,true])", {false, false, true, false, false, true}},
        {R"(["e",3])", {false, false, true, true, true, true}},
        {R"(["e",3,"x"])", {false, false, true, false, false, true}},
        {R"(["e",3,false])", {false, false, true, true, true, true}},
        {R"(["e",3,false,true])", {false, false, true, true, true, true}},
        {R"(["e",3,"x",true])", {false, false, true, true, true, true}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.parameters);
        // The cases share one counter, and those without a reset leave it at 6.
        m_service->ResetEventCounter("e");
        for (size_t i = 0; i < c.afterEachEvent.size(); ++i)
        {
            Count(1);
            // Evaluated exactly once per event, since the evaluation itself may clear the counter.
            EXPECT_EQ(Evaluate(std::string(R"([{"AFTER_EVENT_COUNT":)") + c.parameters + "}]"),
                      c.afterEachEvent[i])
                << "after event " << i + 1;
        }
    }
}

TEST_F(AdMediationRulesTest, WhenEventCountComparesWithEachWord)
{
    Count(3);
    const struct
    {
        const char* word;
        // The columns stand for the number in the rule, while the count stays at 3. For ">" the
        // row reads 3 > 2 true, 3 > 3 false and 3 > 4 false. Unknown words such as "Is" are false
        // in all three.
        bool at2;
        bool at3;
        bool at4;
    } cases[] = {
        {"=", false, true, false},
        {"==", false, true, false},
        {"is", false, true, false},
        {"equals", false, true, false},
        {"!=", true, false, true},
        {"not", true, false, true},
        {"<", false, false, true},
        {"less than", false, false, true},
        {">", true, false, false},
        {"greater than", true, false, false},
        {"more than", true, false, false},
        {"<=", false, true, true},
        {"=<", false, true, true},
        {"less than or equal to", false, true, true},
        {">=", true, true, false},
        {"=>", true, true, false},
        {"greater than or equal to", true, true, false},
        {"more than or equal to", true, true, false},
        {"Is", false, false, false},
        {"about", false, false, false},
    };
    for (const auto& c : cases)
    {
        const bool expected[] = {c.at2, c.at3, c.at4};
        for (int number = 2; number <= 4; ++number)
        {
            const std::string rule = std::string(R"([{"WHEN_EVENT_COUNT":["e",")") + c.word + "\"," +
                                     std::to_string(number) + "]}]";
            EXPECT_EQ(Evaluate(rule), expected[number - 2]) << rule;
        }
    }
}

TEST_F(AdMediationRulesTest, EveryXEventCountHoldsAtMultiples)
{
    std::vector<int> heldAt5, heldAt0;
    for (int count = 0; count <= 11; ++count)
    {
        // Evaluated before the next event is counted, so the first pass sees a count of 0. Neither
        // rule changes the counter, so both can be asked at the same count.
        if (Evaluate(R"([{"EVERY_X_EVENT_COUNT":["e",5]}])"))
            heldAt5.push_back(count);
        if (Evaluate(R"([{"EVERY_X_EVENT_COUNT":["e",0]}])"))
            heldAt0.push_back(count);
        Count(1);
    }
    EXPECT_EQ(heldAt5, (std::vector<int>{0, 5, 10}));
    EXPECT_EQ(heldAt0, (std::vector<int>{0}));
}

TEST_F(AdMediationRulesTest, OncePerMeasuresFromTheLastSuccessfulShow)
{
    AdMediationState state;
    const uint64_t start = m_time.m_time;
    EXPECT_TRUE(Evaluate(R"([{"ONCE_PER":[1,"days"]}])", &state)) << "never shown";
    // Records the current test time as the last show, so the offsets below are measured from
    // start.
    state.WasShown(nullptr);
    const struct
    {
        uint64_t after;
        bool holds;
    } steps[] = {{0, false}, {86399, false}, {86400, true}, {200000, true}};
    for (const auto& step : steps)
    {
        m_time.m_time = start + step.after;
        EXPECT_EQ(Evaluate(R"([{"ONCE_PER":[1,"days"]}])", &state), step.holds) << step.after;
    }
    // Ten days on, one day has long passed, so each false below comes from the parameters and not
    // from the clock.
    m_time.m_time = start + 10 * 86400;
    const char* const never[] = {
        R"([{"ONCE_PER":[1,"fortnight"]}])", R"([{"ONCE_PER":[0,"days"]}])", R"([{"ONCE_PER":[1,"Days"]}])",
        R"([{"ONCE_PER":["1","days"]}])",    R"([{"ONCE_PER":[1,86400]}])",  R"([{"ONCE_PER":[1]}])",
    };
    for (const char* rule : never)
        EXPECT_FALSE(Evaluate(rule, &state)) << rule;
    m_time.m_reliable = false;
    EXPECT_FALSE(Evaluate(R"([{"ONCE_PER":[1,"days"]}])", &state)) << "an unreliable clock";
    m_time.m_reliable = true;
    // Calls the service directly, in order to pass a null state.
    EXPECT_FALSE(m_service->GetMediationResult(JsonTreeNode::Parse(R"([{"ONCE_PER":[1,"days"]}])"), nullptr))
        << "without a state";

    // 49711 days overflow 32 bits of seconds: the interval must not wrap to 17.5 hours.
    AdMediationState shown;
    m_time.m_time = start;
    shown.WasShown(nullptr);
    // 63 hours are 226800 seconds. That is past the 63104 seconds a wrapped interval would have
    // and far short of the real 4295030400, so only 64-bit arithmetic gives false.
    m_time.m_time = start + 63 * 3600;
    EXPECT_FALSE(Evaluate(R"([{"ONCE_PER":[49711,"days"]}])", &shown));
    m_time.m_time = start + 49711ull * 86400;
    EXPECT_TRUE(Evaluate(R"([{"ONCE_PER":[49711,"days"]}])", &shown));
}

TEST_F(AdMediationRulesTest, IsUserGuestComparesTheDefaultUsersFlag)
{
    // There is no default user until the providers are initialised, and the one found after that
    // is a guest.
    EXPECT_EQ(ServiceManager::GetDefaultUser(), nullptr);
    EXPECT_FALSE(Evaluate(R"([{"IS_USER_GUEST":[true]}])")) << "no user";
    EXPECT_FALSE(Evaluate(R"([{"IS_USER_GUEST":[false]}])")) << "no user";
    Manager().InitialiseProviders();
    ASSERT_NE(ServiceManager::GetDefaultUser(), nullptr);
    EXPECT_TRUE(Evaluate(R"([{"IS_USER_GUEST":[true]}])"));
    EXPECT_FALSE(Evaluate(R"([{"IS_USER_GUEST":[false]}])"));
    // Kept so that the slot can be given back at the end; otherwise the store would still point at
    // the local member after it is gone.
    User* guest = ServiceManager::GetDefaultUser();
    User member("member-guid", "Ada", false);
    Manager().GetUserStore()->SetSlotUser(0, &member);
    EXPECT_FALSE(Evaluate(R"([{"IS_USER_GUEST":[true]}])"));
    EXPECT_TRUE(Evaluate(R"([{"IS_USER_GUEST":[false]}])"));
    Manager().GetUserStore()->SetSlotUser(0, guest);
}

TEST_F(AdMediationRulesTest, ParametersOfTheWrongKindOrCountAreFalse)
{
    // With five events counted, a text such as "1" or "5" read as a number would make its rule
    // hold, so false proves that the kind was checked.
    Count(5);
    const char* const rules[] = {
        R"([{"RANDOM":["100"]}])",
        R"([{"RANDOM":[100,1]}])",
        R"([{"IS_USER_GUEST":[1]}])",
        R"([{"HAS_PURCHASED_IAP":["no"]}])",
        R"([{"HAS_PURCHASED_IAP":[false]}])",
        R"([{"HAS_PURCHASED_IAP":[true]}])",
        R"([{"IS_SPLIT_FEATURE_ENABLED":["feature",false]}])",
        R"([{"IS_SPLIT_FEATURE_ENABLED":["feature",true]}])",
        R"([{"AFTER_EVENT_COUNT":[7,1]}])",
        R"([{"AFTER_EVENT_COUNT":["e","1"]}])",
        R"([{"AFTER_EVENT_COUNT":["e"]}])",
        R"([{"WHEN_EVENT_COUNT":["e",">","1"]}])",
        R"([{"WHEN_EVENT_COUNT":["e",1,1]}])",
        R"([{"WHEN_EVENT_COUNT":["e",">"]}])",
        R"([{"EVERY_X_EVENT_COUNT":["e","5"]}])",
        R"([{"EVERY_X_EVENT_COUNT":[5,5]}])",
    };
    for (const char* rule : rules)
        EXPECT_FALSE(Evaluate(rule)) << rule;
    // The control case: 5 is a multiple of 5, so the false answers above are not caused by the
    // counter.
    EXPECT_TRUE(Evaluate(R"([{"EVERY_X_EVENT_COUNT":["e",5]}])")) << "the same with the right kinds";
}

// Needs no fixture because NumberParameter is static and uses no service.
TEST(AdMediationNumbers, NumbersReadAsUnsigned32BitValues)
{
    const struct
    {
        // 4294967296 would wrap to 0 in 32 bits; the expected value is the maximum instead. Text
        // and null read as 0, even when the text holds digits.
        const char* json;
        uint32_t value;
    } cases[] = {
        {"3", 3},
        {"3.99", 3},
        {"-1", 0},
        {"-0.5", 0},
        {"4294967295", 4294967295u},
        {"4294967296", 4294967295u},
        {"1e300", 4294967295u},
        {"-1e300", 0},
        {"\"7\"", 0},
        {"null", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdMediationService::NumberParameter(JsonTreeNode::Parse(c.json)), c.value) << c.json;
}
} // namespace
