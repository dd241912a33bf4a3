// The mediation state: its file of 24 bytes, what a consultation stamps, how a condition checks its
// parameters, and that a failing save keeps both the file and the changed flag.
#include "engine/services/ad_mediation_state.h"

#include "engine/services/ad_placement.h"
#include "engine/services/ad_test_support.h"
#include "engine/services/json_tree_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <sys/resource.h>

using namespace Plinth;
using namespace Plinth::Testing;

namespace
{
// Must stay the name that AdPlacement("p") derives for itself, because the retry test looks for
// the placement's file here.
const char* const c_file = "advertising/placement/p.state";

// Appends byte by byte, so zero bytes survive, which they would not in a string built from a C
// literal.
std::string Bytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int byte : bytes)
        text += static_cast<char>(byte);
    return text;
}

// Runs a state against a clock and a mediation service that the test controls, with its files in a
// temporary documents folder. Both services are initialised here, so a test changes only the time,
// the reliability or the answer.
class AdMediationStateTest : public ServicesTest
{
protected:
    void SetUp() override
    {
        ServicesTest::SetUp();
        Start();
        // SaveState and LoadState open their files on this mount; Saved() finds the same files
        // through the documents folder.
        Manager().SetStorageMount(StringHash("save", 4));
        Backend().AddService<ITimeService>(&m_time);
        Backend().AddService<IAdMediationService>(&m_mediation);
        m_time.SetInitialised(true);
        m_mediation.SetInitialised(true);
    }
    void TearDown() override
    {
        // The services are fields of the fixture, so the backend lets go of them before the base
        // class tears down.
        Backend().RemoveService<ITimeService>(&m_time);
        Backend().RemoveService<IAdMediationService>(&m_mediation);
        ServicesTest::TearDown();
    }
    std::filesystem::path Saved() const { return m_documents.Path() / c_file; }
    void Plant(const std::string& bytes)
    {
        std::filesystem::create_directories(Saved().parent_path());
        // The stream is a temporary that closes at the end of the statement, so the bytes are in
        // the file before a load follows. An existing file is truncated.
        std::ofstream(Saved(), std::ios::binary) << bytes;
    }
    // A file that cannot be opened gives an empty string, so a comparison with expected bytes
    // fails instead of throwing.
    std::string ReadSaved() const
    {
        std::ifstream in(Saved(), std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    TestTimeService m_time;
    DecidingMediationService m_mediation;
};

TEST_F(AdMediationStateTest, LoadReadsTheThreeFieldsBehindTheMagicOnly)
{
    // The magic -65535 is FF FF 00 01 in big-endian order. Behind it come 8 bytes for 0x0102, 8
    // bytes for 0x0304 and 4 bytes for the count 5.
    const std::string whole = Bytes(
        {0xFF, 0xFF, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0, 0, 0, 0, 0, 0, 0x03, 0x04, 0, 0, 0, 0x05});
    // An expected 7 means that the load was refused and the earlier state stayed. The 12-byte row
    // expects 0 instead: once the magic matches, all three fields are overwritten, including those
    // the file is too short to hold.
    const struct
    {
        const char* what;
        std::string bytes;
        uint64_t mediation;
        uint64_t shown;
        uint32_t count;
    } cases[] = {
        {"24 bytes with the magic", whole, 0x0102, 0x0304, 5},
        {"another magic", Bytes({0xFF, 0xFF, 0x00, 0x02}) + whole.substr(4), 7, 7, 7},
        {"12 bytes with the magic: the rest reads 0", whole.substr(0, 12), 0x0102, 0, 0},
        {"a file past 24 bytes is read no further", whole + std::string(1 << 16, '\x7f'), 0x0102, 0x0304, 5},
        {"fewer bytes than the magic", whole.substr(0, 3), 7, 7, 7},
        {"an empty file", "", 7, 7, 7},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Plant(c.bytes);
        // A state that holds 7 everywhere shows what the load left alone.
        AdMediationState state;
        // Loads the sevens through a valid file first, then puts the case's bytes in its place and
        // loads them into the same object.
        Plant(Bytes({0xFF, 0xFF, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 7}));
        state.LoadState(c_file);
        Plant(c.bytes);
        state.LoadState(c_file);
        EXPECT_EQ(state.GetData().lastMediationTime, c.mediation);
        EXPECT_EQ(state.GetData().lastShownTime, c.shown);
        EXPECT_EQ(state.GetData().shownCount, c.count);
        // Loading is not a change; otherwise each start would write back the file it had just
        // read.
        EXPECT_FALSE(state.HasStateChanged());
    }
    AdMediationState fresh;
    // A missing file leaves the defaults, as on a first run.
    fresh.LoadState("advertising/placement/missing.state");
    EXPECT_EQ(fresh.GetData().shownCount, 0u);
}

TEST_F(AdMediationStateTest, ASaveWritesExactlyTheMagicAndTheFieldsAndClearsTheFlag)
{
    AdMediationState state;
    // Six different bytes, so a wrong byte order or a cut to 32 bits would show in the file.
    m_time.m_time = 0x0A0B0C0D0E0Full;
    state.WasShown(nullptr);
    state.WasShown(nullptr);
    ASSERT_TRUE(state.HasStateChanged());
    ASSERT_TRUE(state.SaveState(c_file));
    EXPECT_FALSE(state.HasStateChanged());
    // Mediate was not called, so bytes 4 to 11 stay 0. Bytes 12 to 19 hold the time of the show,
    // and the last four hold the count 2.
    EXPECT_EQ(ReadSaved(), Bytes({0xFF, 0xFF, 0x00, 0x01, 0,    0,    0,    0,    0, 0, 0, 0,
                                  0,    0,    0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0, 0, 0, 2}));
    AdMediationState again;
    again.LoadState(c_file);
    EXPECT_EQ(again.GetData().lastShownTime, 0x0A0B0C0D0E0Full);
    EXPECT_EQ(again.GetData().shownCount, 2u);
}

TEST_F(AdMediationStateTest, AnUnreliableClockLeavesTheStampsAsTheyWere)
{
    AdMediationState state;
    m_time.m_time = 500;
    state.WasShown(nullptr);
    m_time.m_time = 900;
    // The second show is counted but not timed: the stamp stays at 500 although the clock says
    // 900.
    m_time.m_reliable = false;
    state.WasShown(nullptr);
    EXPECT_EQ(state.GetLastShownTime(), 500u);
    EXPECT_EQ(state.GetData().shownCount, 2u);
}

TEST_F(AdMediationStateTest, AFailingWriteKeepsTheOldFileAndTheFlag)
{
    AdMediationState state;
    state.WasShown(nullptr);
    ASSERT_TRUE(state.SaveState(c_file));
    const std::string before = ReadSaved();
    // The state now counts 2 shows while the file holds 1, so an unchanged file below proves that
    // nothing of the new state got in.
    state.WasShown(nullptr);

    // Past a 10-byte file size limit the write stops short, as a full disk would stop it.
    struct sigaction ignore = {};
    // By default SIGXFSZ ends the process. Ignored, it lets the write return an error that
    // SaveState can report.
    ignore.sa_handler = SIG_IGN;
    struct sigaction previous = {};
    sigaction(SIGXFSZ, &ignore, &previous);
    rlimit old = {};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit small = old;
    // Only the soft limit drops; the hard limit stays, so the process may raise it again
    // afterwards.
    small.rlim_cur = 10;
    setrlimit(RLIMIT_FSIZE, &small);
    // The result is kept and checked later, because the limit applies to the whole process and the
    // test's own output could run into it.
    const bool saved = state.SaveState(c_file);
    setrlimit(RLIMIT_FSIZE, &old);
    sigaction(SIGXFSZ, &previous, nullptr);

    EXPECT_FALSE(saved);
    EXPECT_TRUE(state.HasStateChanged());
    EXPECT_EQ(ReadSaved(), before);
    // The same object saves once the limit is gone, so the failure left nothing behind that blocks
    // a retry.
    EXPECT_TRUE(state.SaveState(c_file));
    EXPECT_FALSE(state.HasStateChanged());
}

TEST_F(AdMediationStateTest, APlacementRetriesAFailedSaveFiveSecondsOfFramesLater)
{
    // A folder in the file's place: no save can replace it.
    std::filesystem::create_directories(Saved());
    AdPlacement placement("p");
    placement.GetMediationState()->WasShown(nullptr);
    // The first update tries at once, fails on the folder and starts the wait.
    placement.Update(0.016f);
    EXPECT_TRUE(placement.GetMediationState()->HasStateChanged());
    // From here a save could succeed, so only the wait can hold it back.
    std::filesystem::remove(Saved());
    for (int frame = 0; frame < 4; ++frame)
        placement.Update(1.0f);
    // A negative frame time must not count. After four seconds one second is still left, and this
    // call leaves it at one.
    placement.Update(-1.0f);
    EXPECT_TRUE(placement.GetMediationState()->HasStateChanged()) << "saved before the wait was over";
    // This frame uses up the fifth second but does not save; the retry comes with the next update.
    placement.Update(1.0f);
    placement.Update(0.016f);
    EXPECT_FALSE(placement.GetMediationState()->HasStateChanged());
    EXPECT_EQ(ReadSaved().size(), 24u);
}

TEST_F(AdMediationStateTest, MediateAsksTheServicesOnlyForARuleAndStampsThatConsultation)
{
    AdMediationState state;
    m_time.m_time = 4242;
    // The first four rows have no effective rule, so the event passes although the service would
    // say no. From the fifth row on there is a rule, and the service's answer is the result.
    const struct
    {
        const char* rules;
        bool answer;
        bool allowed;
        int asked;
    } cases[] = {
        {R"({})", false, true, 0},
        {R"({"show":null})", false, true, 0},
        {R"({"show":[]})", false, true, 0},
        {R"({"show":{}})", false, true, 0},
        {R"({"show":[{"X":[]}]})", false, false, 1},
        {R"({"show":[{"X":[]}]})", true, true, 1},
        {R"({"show":"text"})", true, true, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.rules);
        AdMediationState fresh;
        // Starts from a null rule, so the {} row also covers a name that is present but has no
        // rule.
        fresh.SetMediationConditions(JsonTreeNode::Parse(R"({"show":null})"));
        fresh.SetMediationConditions(JsonTreeNode::Parse(c.rules));
        m_mediation.m_asked = 0;
        m_mediation.m_answer = c.answer;
        EXPECT_EQ(fresh.Mediate("show"), c.allowed);
        EXPECT_EQ(m_mediation.m_asked, c.asked);
        // The flag and the stamp follow the consultation, not its answer: the refused fifth row
        // sets both.
        EXPECT_EQ(fresh.HasStateChanged(), c.asked > 0);
        EXPECT_EQ(fresh.GetData().lastMediationTime, c.asked > 0 ? 4242u : 0u);
    }
    // Rules of other names stay when new ones arrive; a value that is not an object changes nothing.
    state.SetMediationConditions(JsonTreeNode::Parse(R"({"show":[{"X":[]}],"prepare":[{"Y":[]}]})"));
    state.SetMediationConditions(JsonTreeNode::Parse(R"({"show":[]})"));
    state.SetMediationConditions(JsonTreeNode::Parse(R"([1,2])"));
    EXPECT_EQ(state.GetRule("show").GetMemberCount(), 0);
    EXPECT_EQ(state.GetRule("prepare").GetMemberCount(), 1);

    Backend().RemoveService<IAdMediationService>(&m_mediation);
    EXPECT_FALSE(state.Mediate("prepare")) << "a rule without a mediation service refuses";
    // The rule for "show" was replaced by an empty list above, so it passes without any service.
    EXPECT_TRUE(state.Mediate("show"));
}

TEST(MediationCondition, AFixedParameterCountRefusesOtherCountsWithoutCallingTheFunction)
{
    int calls = 0;
    // A local struct cannot use the enclosing function's variables, so it reaches the counter
    // through a pointer.
    struct Counter
    {
        int* calls;
        bool Run(MediationCondition*, SmartConstValue, AdMediationState*)
        {
            ++*calls;
            return true;
        }
    } counter{&calls};
    // Expecting 2 refuses three parameters with no call made. Expecting 0 sets no limit, so both
    // an empty list and five parameters reach the function.
    const struct
    {
        uint32_t expected;
        const char* parameters;
        bool result;
        int calls;
    } cases[] = {
        {2, "[1,2,3]", false, 0},
        {2, "[1,2]", true, 1},
        {0, "[]", true, 1},
        {0, "[1,2,3,4,5]", true, 1},
    };
    for (const auto& c : cases)
    {
        calls = 0;
        MediationCondition condition("c");
        condition.SetExpectedParameterCount(c.expected);
        condition.SetMediationFunction(MediationFunction(&counter, &Counter::Run));
        EXPECT_EQ(condition.Run(JsonTreeNode::Parse(c.parameters), nullptr), c.result) << c.parameters;
        EXPECT_EQ(calls, c.calls) << c.parameters;
    }
    MediationCondition empty("empty");
    // The count is not fixed here, so the refusal comes from the missing function alone.
    EXPECT_FALSE(empty.Run(JsonTreeNode::Parse("[]"), nullptr));
    empty.SetAllValues(JsonTreeNode::Parse(R"({"a":1})"));
    // A null must not wipe the values, so "a" is still there afterwards.
    empty.SetAllValues(SmartConstValue());
    EXPECT_TRUE(SmartConstValue(empty.GetValues())["a"].IsNumber());
}

TEST_F(AdMediationStateTest, AnAdSpaceWithAStateFileOrRulesCountsItsShowsAndMediatesItsReadiness)
{
    Plant("");
    std::filesystem::create_directories(m_documents.Path() / "advertising/adspace");
    // The file has to exist before the ad space is built, since its presence is what gives the
    // space a state without rules. It holds the times 1 and 2 and the count 3.
    std::ofstream(m_documents.Path() / "advertising/adspace/filed.state", std::ios::binary)
        << Bytes({0xFF, 0xFF, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 3});
    FullscreenAd filed("filed", "");
    ASSERT_NE(filed.GetMediationState(), nullptr);
    EXPECT_EQ(filed.GetMediationState()->GetData().shownCount, 3u);
    m_time.m_time = 77;
    // The shown event raises the count from 3 to 4 and replaces the stored time 2 with 77.
    filed.TiggerCallbackEvents(AD_EVENT_SHOWN);
    EXPECT_EQ(filed.GetMediationState()->GetData().shownCount, 4u);
    EXPECT_EQ(filed.GetMediationState()->GetLastShownTime(), 77u);

    FullscreenAd plain("plain", "");
    // With neither a file nor rules there is no state object, so users of an ad space must expect
    // null here.
    EXPECT_EQ(plain.GetMediationState(), nullptr);
    ASSERT_TRUE(
        plain.Build(JsonTreeNode::Parse(R"({"mediation":{"show":[{"X":[]}],"prepare":[{"X":[]}]}})")));
    ASSERT_NE(plain.GetMediationState(), nullptr);
    m_mediation.m_answer = false;
    EXPECT_FALSE(plain.IsPrepared());
    plain.SetStatus(AD_STATUS_LOADED);
    EXPECT_FALSE(plain.IsReady());
    EXPECT_EQ(plain.GetAdStatus(), AD_STATUS_BLOCKED);
    m_mediation.m_answer = true;
    EXPECT_TRUE(plain.IsPrepared());
    // The refused check left the status at AD_STATUS_BLOCKED, so it goes back to loaded before
    // readiness is asked again.
    plain.SetStatus(AD_STATUS_LOADED);
    EXPECT_TRUE(plain.IsReady());
    EXPECT_EQ(plain.GetAdStatus(), AD_STATUS_READY);
}
} // namespace
