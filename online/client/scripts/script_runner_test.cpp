/*
 * Runs short scripts through runners and previews and checks what they leave behind. The fixture
 * builds a scripted platform, a client, state services and a user, and collects the log through a
 * hook. Many scripts report through setFinalBundleCount, because that value can be read back even
 * after a failed run, and the logged text tells failures apart. Tests of deliverables compare flat
 * text lists instead, and the last one sets a preview against the transactions of a grant.
 */
#include "online/client/scripted_client.h"
#include "online/client/scripts/script_runner.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/scripts/item_script_runner.h"
#include "online/client/scripts/purchase_script_runner.h"
#include "online/client/state/state_test_fixture.h"
#include "online/client/store/purchase_deliverables.h"
#include "online/client/store/purchase_system.h"

namespace
{

using Aerie::JsonValue;
using Aerie::StrongPtr;

// The log hook is a bare function with no context, so the lines live in a static shared by the
// tests. Without clearing, a line from an earlier case could satisfy Logged.
std::vector<std::string>& LogLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void CaptureLog(const char* line)
{
    LogLines().emplace_back(line);
}

// The state words of a fresh runner.
const uint32_t c_start[4] = {0x67CBB016u, 0xDC732C1Au, 0x4F0E38B7u, 0x83A2DB76u};

// Repeats the arithmetic of NextRandom on the caller's own state, so results can be compared with
// EXPECT_EQ, without a tolerance.
double ReferenceStep(uint32_t (&s)[4])
{
    const uint32_t t = s[0] ^ (s[0] << 11);
    s[0] = s[1];
    s[1] = s[2];
    s[2] = s[3];
    s[3] = s[3] ^ (s[3] >> 19) ^ t ^ (t >> 8);
    return s[3] / 4294967295.0;
}

class ScriptTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        LogLines().clear();
        Aerie::SetLogHook(&CaptureLog);
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "gr");
        m_services = std::make_unique<Aerie::Testing::StateServices>(m_client.Get());
        Aerie::StartingAmounts seeds;
        seeds.m_currencies = {{"coins", 100}};
        m_user = new Aerie::User(m_client.Get(), "u1", &seeds);
    }
    void TearDown() override
    {
        // The cap is process-wide; without this, a test that lowers it would change those run
        // after it.
        Aerie::ScriptRunner::SetHeapLimit(8u * 1024u * 1024u);
        m_services.reset();
        m_user = nullptr;
        Aerie::SetLogHook(nullptr);
    }
    StrongPtr<Aerie::CatalogueItem> Item(const char* id)
    {
        return StrongPtr<Aerie::CatalogueItem>::Adopt(m_services->GetCatalogue()->GetItem(id));
    }
    StrongPtr<Aerie::ItemScriptRunner> Runner(const char* itemId = "starter_bundle")
    {
        return StrongPtr<Aerie::ItemScriptRunner>(
            new Aerie::ItemScriptRunner(m_client.Get(), m_user.Get(), Item(itemId).Get(), m_services.get()));
    }
    // A preview's deliverables as "kind id count".
    std::vector<std::string> Preview(const char* itemId,
                                     StrongPtr<Aerie::PurchaseDeliverables>* keep = nullptr)
    {
        // Made as the game makes one: through the purchase sub-system.
        Aerie::PurchaseSystem purchases(m_client.Get(), m_services.get());
        StrongPtr<Aerie::PurchaseDeliverables> preview =
            StrongPtr<Aerie::PurchaseDeliverables>::Adopt(purchases.CreateDeliverables(m_user.Get(), Item(itemId).Get()));
        preview->SetTime(1000);
        preview->SetRandomSeed(77);
        preview->Generate();
        if (keep)
            *keep = preview;
        return List(*preview);
    }
    // Walks the preview with a cursor: a null cursor starts at the first deliverable, and Query
    // returns false after the last. An entry becomes text such as "34 coins 40".
    static std::vector<std::string> List(const Aerie::PurchaseDeliverables& preview)
    {
        std::vector<std::string> out;
        Aerie::PurchaseDeliverable* cursor = nullptr;
        while (preview.Query(cursor))
            out.push_back(std::to_string(cursor->GetKind()) + " " + cursor->GetString("id", "?") + " " +
                          std::to_string(cursor->GetInt("count", -1)));
        return out;
    }
    bool Logged(const std::string& part) const
    {
        for (const std::string& line : LogLines())
            if (line.find(part) != std::string::npos)
                return true;
        return false;
    }

    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    std::unique_ptr<Aerie::Testing::StateServices> m_services;
    StrongPtr<Aerie::User> m_user;
};

TEST_F(ScriptTest, TheGeneratorIsFixedBitForBit)
{
    StrongPtr<Aerie::ItemScriptRunner> fresh = Runner();
    // The pinned number catches a change made alike to the runner and to ReferenceStep, which
    // comparing the two with each other would miss.
    EXPECT_NEAR(fresh->NextRandom(), 0.7258834887, 1e-10);

    // A zero seed changes nothing.
    StrongPtr<Aerie::ItemScriptRunner> zero = Runner();
    zero->SetSeed(0);
    uint32_t state[4] = {c_start[0], c_start[1], c_start[2], c_start[3]};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(zero->NextRandom(), ReferenceStep(state));

    // 32 sets only bit 5: one rotation of the 128 bits right by one.
    StrongPtr<Aerie::ItemScriptRunner> rotated = Runner();
    rotated->SetSeed(32);
    // The state is packed with word 0 highest, the order SetSeed uses when it rotates right. Bit 0
    // of the last word therefore ends up as bit 31 of the first.
    unsigned __int128 whole = 0;
    for (uint32_t word : c_start)
        whole = (whole << 32) | word;
    whole = (whole >> 1) | (whole << 127);
    uint32_t expected[4];
    for (int i = 3; i >= 0; --i, whole >>= 32)
        expected[i] = static_cast<uint32_t>(whole);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(rotated->NextRandom(), ReferenceStep(expected));

    // The script sees the same numbers.
    StrongPtr<Aerie::ItemScriptRunner> scripted = Runner();
    // The first draw is about 0.7258834887, so the scaled and floored value is 725883488, which
    // fits the 32-bit bundle count.
    scripted->Run("setFinalBundleCount(Math.floor(getRandom() * 1e9));");
    EXPECT_EQ(scripted->GetFinalBundleCount(), 725883488);
}

TEST_F(ScriptTest, BadArgumentsEndTheRunWithATypeError)
{
    struct Case
    {
        const char* call;
        const char* message;
    };
    // Missing arguments and wrong types are both covered, and '7' shows that numeric text is not
    // converted. unpackItem('revive', 1) fails on its time, not on the absent data, whose type is
    // not checked.
    const Case cases[] = {
        {"getParam(1)", "not string"},
        {"getParam()", "not string"},
        {"setFinalBundleCount('7')", "not number"},
        {"modifyInventory(1, 2)", "not string"},
        {"modifyInventory('revive')", "not number"},
        {"modifyInventoryClip('revive', null)", "not number"},
        {"modifyCurrency('coins', '5')", "not number"},
        {"modifyCurrencyClip(5, 5)", "not string"},
        {"getInventory()", "not string"},
        {"getCurrency({})", "not string"},
        {"getAchievement(true)", "not string"},
        {"modifyAchievement('runner')", "not number"},
        {"unlockAchievement()", "not string"},
        {"unpackItem('revive', 1)", "not number"},
        {"unpackItem('revive', 1, {}, 0)", "not number"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.call);
        LogLines().clear();
        StrongPtr<Aerie::ItemScriptRunner> runner = Runner();
        // A final count of 3 shows that the run started and, since it is not 9, that it stopped at
        // the bad call.
        runner->Run(
            (std::string("setFinalBundleCount(3); ") + test.call + "; setFinalBundleCount(9);").c_str());
        EXPECT_EQ(runner->GetFinalBundleCount(), 3);
        EXPECT_TRUE(Logged("TypeError")) << (LogLines().empty() ? "" : LogLines()[0]);
        EXPECT_TRUE(Logged(test.message));
    }
}

TEST_F(ScriptTest, AFailedRunKeepsWhatWasDoneBeforeIt)
{
    StrongPtr<Aerie::ItemScriptRunner> runner = Runner();
    runner->Run("setFinalBundleCount(4);");
    // A syntax error is found before any statement runs, so this text changes nothing and the 4
    // from the first run remains.
    runner->Run("setFinalBundleCount(5; (");
    EXPECT_EQ(runner->GetFinalBundleCount(), 4);
    EXPECT_TRUE(Logged("SyntaxError"));

    StrongPtr<Aerie::ItemScriptRunner> quiet = Runner();
    quiet->Run("var x = 1;");
    EXPECT_EQ(quiet->GetFinalBundleCount(), 0);

    // The script changes the user's balance, so a transaction is open around it. The expected 107
    // is the starting 100 plus 7, which the later throw does not undo.
    m_user->BeginTransaction();
    StrongPtr<Aerie::ItemScriptRunner> thrower = Runner();
    thrower->Run("modifyCurrency('coins', 7); throw new Error('boom');");
    EXPECT_EQ(m_services->GetUserBank(m_user.Get())->GetBalance("coins"), 107.0);
    EXPECT_TRUE(Logged("boom"));
    m_user->EndTransaction();
}

TEST_F(ScriptTest, ParamsReachTheScriptAsScriptValues)
{
    StrongPtr<Aerie::ItemScriptRunner> runner = Runner();
    JsonValue params;
    params.Parse(R"({"o":{"list":[1,5,"x",null,true]},"n":2.5})");
    runner->SetParams(params);
    // Strict comparisons check the type as well. The result tells three outcomes apart: 1 for
    // right values, 2 for a wrong one and 0 if the script failed.
    runner->Run(
        "var p = getParam('o'); var ok = Array.isArray(p.list) && p.list[1] === 5 && p.list[3] === null"
        " && p.list[4] === true && getParam('n') === 2.5 && getParam('missing') === null;"
        "setFinalBundleCount(ok ? 1 : 2);");
    EXPECT_EQ(runner->GetFinalBundleCount(), 1) << (LogLines().empty() ? "" : LogLines()[0]);
}

TEST_F(ScriptTest, DataThatCannotBecomeJsonEndsTheRun)
{
    struct Case
    {
        const char* name;
        const char* build;
        bool refused;
    };
    // The object d is itself a level: 30 passes build 31 nested objects at depths 0 to 30, which
    // convert, while 33 passes go beyond depth 31, the last one accepted for an object. Index
    // 100000 is over the limit of 65535.
    const Case cases[] = {
        {"a cycle", "var d = {}; d.self = d;", true},
        {"a cycle through an array", "var d = {a: []}; d.a.push(d);", true},
        {"33 levels", "var d = {}; var c = d; for (var i = 0; i < 33; ++i) { c.n = {}; c = c.n; }", true},
        {"31 levels", "var d = {}; var c = d; for (var i = 0; i < 30; ++i) { c.n = {}; c = c.n; }", false},
        {"a shared object twice", "var s = {v: 1}; var d = {a: s, b: s};", false},
        {"a sparse array", "var d = {a: []}; d.a[100000] = 1;", true},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        LogLines().clear();
        StrongPtr<Aerie::ItemScriptRunner> runner = Runner();
        m_user->BeginTransaction();
        runner->Run(
            (std::string(test.build) + " unpackItem('revive', 1, d, 1, 1); setFinalBundleCount(1);").c_str());
        m_user->EndTransaction();
        EXPECT_EQ(runner->GetFinalBundleCount(), test.refused ? 0 : 1)
            << (LogLines().empty() ? "" : LogLines()[0]);
    }
}

TEST_F(ScriptTest, AScriptAllocatingPastTheCapEndsItsRun)
{
    // Has to come before Runner(), as a runner copies the cap when it is made.
    Aerie::ScriptRunner::SetHeapLimit(1u * 1024u * 1024u);
    // The first script asks for ever larger single blocks: twenty doublings make 2^20 characters,
    // the whole cap. The second fills the heap with many small objects and a growing array.
    for (const char* script :
         {"var s = 'x'; for (;;) { s = s + s; }", "var a = []; for (;;) { a.push({x: a.length}); }"})
    {
        SCOPED_TRACE(script);
        LogLines().clear();
        StrongPtr<Aerie::ItemScriptRunner> runner = Runner();
        runner->Run((std::string("setFinalBundleCount(2); ") + script).c_str());
        EXPECT_EQ(runner->GetFinalBundleCount(), 2);
        EXPECT_FALSE(LogLines().empty());
    }
    // The next run starts from a fresh heap.
    StrongPtr<Aerie::ItemScriptRunner> after = Runner();
    after->Run("setFinalBundleCount(6);");
    EXPECT_EQ(after->GetFinalBundleCount(), 6);
}

TEST_F(ScriptTest, PreviewsListDeliverablesInTheOrderTheyWereMade)
{
    // An item without itemUnpackJS is delivered as itself. One with a script is delivered as what
    // the script gives, plus its own id when the script sets a final count.
    m_services->SetItems(R"([
      {"referenceId":"revive"},
      {"referenceId":"clip","itemUnpackJS":"modifyInventoryClip('revive', 1); modifyInventoryClip('magnet', 2); modifyInventoryClip('revive', 3); modifyCurrency('coins', 40); setFinalBundleCount(2);"},
      {"referenceId":"clipped","itemUnpackJS":"modifyCurrencyClip('coins', 40); modifyCurrency('coins', 40);"},
      {"referenceId":"plain","itemUnpackJS":"unpackItem('revive', 5, {}, 1, 1); modifyAchievement('runner', 2); unlockAchievement('collector'); unlockAchievement('unknown'); unpackItem('unknown', 1, {}, 1, 1);"},
      {"referenceId":"outer","itemUnpackJS":"unpackItem('clip', 1, {}, 1, 1); modifyInventory('revive', 4);"},
      {"referenceId":"self"}
    ])");
    // The leading number is the kind: 32 from inventory calls, 33 from achievements, 34 from
    // currency. The two revive entries are not merged, and clip comes last with the count its
    // script set.
    EXPECT_EQ(Preview("clip"), (std::vector<std::string>{"32 revive 1", "32 magnet 2", "32 revive 3",
                                                         "34 coins 40", "32 clip 2"}));
    EXPECT_EQ(Preview("clipped"), (std::vector<std::string>{"34 coins 40", "34 coins 40"}));
    // unlockAchievement is listed with the achievement's maximum, 50 for collector, and the two
    // unknown ids add no entry.
    EXPECT_EQ(Preview("plain"), (std::vector<std::string>{"32 revive 5", "33 runner 2", "33 collector 50"}));
    EXPECT_EQ(Preview("outer"), (std::vector<std::string>{"32 revive 1", "32 magnet 2", "32 revive 3",
                                                          "34 coins 40", "32 clip 2", "32 revive 4"}));
    EXPECT_EQ(Preview("self"), std::vector<std::string>{"32 self 1"});

    StrongPtr<Aerie::PurchaseDeliverables> kept;
    const std::vector<std::string> first = Preview("clip", &kept);
    // Generating again has to replace the list; appended entries would make it longer than the
    // first.
    kept->Generate();
    EXPECT_EQ(List(*kept), first);
    Aerie::PurchaseDeliverable* cursor = nullptr;
    for (size_t i = 0; i < first.size(); ++i)
        ASSERT_TRUE(kept->Query(cursor));
    EXPECT_FALSE(kept->Query(cursor));
    EXPECT_EQ(cursor, nullptr);
    EXPECT_EQ(Aerie::PurchaseSystem(m_client.Get(), m_services.get()).CreateDeliverables(m_user.Get(), nullptr),
              nullptr);
}

TEST_F(ScriptTest, ATenthNestedPurchaseLevelEndsThatRun)
{
    // The nested call stands before the grant, so a level records its coin only after the deeper
    // ones are done. The ninth throws at unpackItem and records nothing, yet the eighth goes on,
    // which leaves eight entries.
    m_services->SetItems(
        R"([{"referenceId":"loop","itemUnpackJS":"unpackItem('loop', 1, {}, 1, 1); modifyCurrency('coins', 1);"}])");
    const std::vector<std::string> list = Preview("loop");
    // Levels one to eight finish; the ninth ends at the call that would open a tenth.
    EXPECT_EQ(list, std::vector<std::string>(8, "34 coins 1"));
    EXPECT_TRUE(Logged("nested deeper than 9"));
}

TEST_F(ScriptTest, APreviewMatchesWhatTheGrantRecords)
{
    // The script draws on each input that has to match: the parameter, the time and two random
    // numbers. Time 1003 gives 1003 % 7 + 1 = 3 coins, and extra = 1 keeps the revive count at 1
    // or more.
    m_services->SetItems(R"([
      {"referenceId":"revive"},{"referenceId":"magnet"},
      {"referenceId":"gacha","itemUnpackJS":"var n = Math.floor(getRandom() * 5) + getParam('extra'); modifyInventory('revive', n); modifyCurrency('coins', getTime() % 7 + 1); if (getRandom() > 0.5) modifyInventory('magnet', 1); else modifyCurrency('gems', 3);"}
    ])");
    StrongPtr<Aerie::CatalogueItem> gacha = Item("gacha");
    // The last seed fills all of SetSeed's fields, with shifts of 31 six times and of 3 once.
    for (uint32_t seed : {1u, 77u, 123456u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(seed);
        StrongPtr<Aerie::PurchaseDeliverables> preview =
            new Aerie::PurchaseDeliverables(m_client.Get(), m_user.Get(), gacha.Get(), m_services.get());
        preview->SetParam("extra", 1);
        preview->SetTime(1003);
        preview->SetRandomSeed(seed);
        preview->Generate();
        std::vector<std::string> expected;
        Aerie::PurchaseDeliverable* cursor = nullptr;
        while (preview->Query(cursor))
            expected.push_back(
                std::string(cursor->GetKind() == Aerie::DeliverableKind_Currency ? "bank " : "inventory ") +
                cursor->GetString("id", "") + " " + std::to_string(cursor->GetInt("count", 0)));

        m_user->BeginTransaction();
        // Takes the preview's own parameters with the same time and seed; a different value could
        // change the draws or the amounts.
        m_services->GetUserInventory(m_user.Get())
            ->AddWithParams(gacha.Get(), 1, &preview->GetParams(), 1003, seed);
        std::vector<std::string> recorded;
        // The batch is read while the transaction is open, and this reference is dropped before
        // EndTransaction.
        StrongPtr<Aerie::TransactionBatch> batch =
            StrongPtr<Aerie::TransactionBatch>::Adopt(m_user->GetOpenBatch());
        for (const StrongPtr<Aerie::Transaction>& transaction : batch->GetTransactions())
        {
            JsonValue entry;
            transaction->Write(&entry);
            recorded.push_back(std::string(entry["type"].AsString("")) + " " + entry["obj"].AsString("") +
                               " " + std::to_string(entry["value"].AsInt()));
        }
        batch = nullptr;
        m_user->EndTransaction();
        EXPECT_EQ(recorded, expected);
    }
}

} // namespace
