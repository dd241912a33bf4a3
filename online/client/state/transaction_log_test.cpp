/*
 * Runs the log against a scripted platform whose files sit in a map, so a test can plant, inspect
 * or wipe them between steps. A typical test fills one log, saves it, then loads a second log from
 * the same path, which proves that the state went through the file. Batches are told apart by
 * their clocks or by the amount of their single bank operation. The last two tests follow a
 * message through the log and a response through sending.
 */
#include "online/client/state/transaction_log.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/client.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/social/message.h"
#include "online/client/state/carrier_transactions.h"
#include "online/client/state/record_transactions.h"

namespace
{

using Aerie::IValue;
using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::TransactionBatch;
using Aerie::TransactionLog;

std::string ToText(const IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

class Log : public ::testing::Test
{
protected:
    // The order matters: the client is built on the platform, and the log's path comes from the
    // client.
    void SetUp() override
    {
        m_platform = new Aerie::Testing::ScriptedPlatform();
        m_client = Aerie::Testing::MakeScriptedClient(m_platform.Get(), "runner");
        m_path = m_client->GetUserFilePath("UserTransactions.json", "u1");
    }

    // Each call gives a separate log on the same path; it has read nothing until the test calls
    // Load.
    StrongPtr<TransactionLog> MakeLog() { return new TransactionLog(m_client.Get(), m_path.c_str()); }

    // A batch of one bank operation whose amount names it.
    StrongPtr<TransactionBatch> Batch(double amount, bool oneShot = false)
    {
        StrongPtr<TransactionBatch> batch = new TransactionBatch(m_client.Get(), oneShot);
        StrongPtr<Aerie::BankTransaction> bank = new Aerie::BankTransaction(m_client.Get());
        bank->Set("add", "gold", amount);
        // The local pointer lets go when this function returns, so from then on the batch keeps
        // the operation alive.
        batch->AddTransaction(bank.Get());
        return batch;
    }

    // The decrypted "data" of a file as the next load would find it.
    std::string DataOf(const std::string& path)
    {
        // A new file object reads what was really written, not what a log still holds in memory.
        StrongPtr<Aerie::EncryptedJsonFile> file = m_client->CreateJsonFile(path.c_str());
        if (!file->Load())
            return "(no file)";
        return ToText(file->GetData());
    }

    static std::vector<uint32_t> Clocks(const TransactionLog& log)
    {
        std::vector<uint32_t> clocks;
        for (const auto& batch : log.GetBatches())
            clocks.push_back(batch->GetClock());
        return clocks;
    }

    // Members are destroyed in reverse order, so the client's reference is dropped before the
    // platform's.
    StrongPtr<Aerie::Testing::ScriptedPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    std::string m_path;
};

TEST_F(Log, StampsClocksAndAcknowledges)
{
    StrongPtr<TransactionLog> log = MakeLog();
    EXPECT_EQ(log->GetClockId().size(), 8u);
    EXPECT_EQ(log->GetClockId().find_first_not_of("0123456789abcdef"), std::string::npos);
    for (double amount : {1.0, 2.0, 3.0})
        log->Add(Batch(amount).Get());
    // The first stamp is 1, and the saved clock is the one for the next batch, hence 4 after three
    // batches.
    EXPECT_EQ(Clocks(*log), (std::vector<uint32_t>{1, 2, 3}));
    ASSERT_TRUE(log->Save());
    JsonValue saved;
    ASSERT_TRUE(saved.Parse(DataOf(m_path).c_str()));
    EXPECT_EQ(saved["clock"].AsUInt(), 4u);
    EXPECT_TRUE(saved["clock"].IsUInt());

    log->AcknowledgeClock(3);
    // Acknowledging 3 confirms the clocks below it, so batch 3 stays and the log's own clock does
    // not move.
    EXPECT_EQ(Clocks(*log), (std::vector<uint32_t>{3}));
    EXPECT_EQ(log->GetClock(), 4u);
    EXPECT_EQ(log->FindBatchByClock(3).Get(), log->GetBatches()[0].Get());
    EXPECT_FALSE(log->FindBatchByClock(1));

    // Past the log's clock: everything is confirmed and the log saved at once.
    log->AcknowledgeClock(9);
    EXPECT_TRUE(log->GetBatches().empty());
    EXPECT_EQ(log->GetClock(), 9u);
    // The test did not call Save after the acknowledgement, so finding clock 9 here shows that
    // AcknowledgeClock wrote the file itself.
    StrongPtr<TransactionLog> reloaded = MakeLog();
    ASSERT_TRUE(reloaded->Load());
    EXPECT_EQ(reloaded->GetClock(), 9u);
    EXPECT_TRUE(reloaded->GetBatches().empty());
}

TEST_F(Log, SaveLoadSaveKeepsTheTextAndLeavesOneShotBatchesOut)
{
    StrongPtr<TransactionLog> log = MakeLog();
    log->Add(Batch(1.0).Get());
    // Takes clock 2 but must not reach the file, which is why the reloaded clocks are 1 and 3.
    log->Add(Batch(2.0, true).Get());
    StrongPtr<TransactionBatch> third = Batch(3.0);
    third->SetResetCount(5);
    third->SetId(12);
    log->Add(third.Get());
    ASSERT_TRUE(log->Save());
    const std::string first = DataOf(m_path);
    EXPECT_EQ(first.find("\"value\":2"), std::string::npos) << first;

    StrongPtr<TransactionLog> reloaded = MakeLog();
    ASSERT_TRUE(reloaded->Load());
    EXPECT_EQ(Clocks(*reloaded), (std::vector<uint32_t>{1, 3}));
    EXPECT_EQ(reloaded->GetBatches()[1]->GetResetCount(), 5u);
    EXPECT_EQ(reloaded->GetClockId(), log->GetClockId());
    ASSERT_TRUE(reloaded->Save());
    // Equal text means that the clock, the id and every kept batch survive a round trip unchanged.
    EXPECT_EQ(DataOf(m_path), first);
    EXPECT_NE(first.find("\"resetCount\":5"), std::string::npos);
    // The first batch has a reset count of zero, which is left out instead of being written as 0.
    EXPECT_EQ(first.find("\"resetCount\":0"), std::string::npos);

    // Only one-shot batches: nothing to keep.
    StrongPtr<TransactionLog> shots = MakeLog();
    shots->Add(Batch(4.0, true).Get());
    ASSERT_TRUE(shots->Save());
    JsonValue saved;
    ASSERT_TRUE(saved.Parse(DataOf(m_path).c_str()));
    // With every batch skipped nothing is pushed, so the list stays null and never becomes an
    // empty array; loading takes that as no batches.
    EXPECT_TRUE(saved["transactions"].IsNull());
}

TEST_F(Log, AMissingClockIdLoadsEmpty)
{
    // Writes the log's file by hand with a clock and no id, which Save itself would not produce.
    StrongPtr<Aerie::EncryptedJsonFile> file = m_client->CreateJsonFile(m_path.c_str());
    file->GetData()["clock"] = 2u;
    ASSERT_TRUE(file->Save());
    StrongPtr<TransactionLog> log = MakeLog();
    ASSERT_TRUE(log->Load());
    // Loading overwrites the random id made by the constructor, even with an empty one.
    EXPECT_EQ(log->GetClockId(), "");
    EXPECT_EQ(log->GetClock(), 2u);
}

// The old clocks 40, 41 and 7 are replaced by 1, 2 and 3. The amounts show the order: first the
// sent file's batches, then the pending one's.
TEST_F(Log, LegacyFilesImportWithNewClocksInFileOrder)
{
    const std::string sent = m_client->GetUserFilePath("UserTransactionsSent.json", "u1");
    const std::string pending = m_client->GetUserFilePath("UserTransactionsPending.json", "u1");
    const std::pair<const std::string*, const char*> legacy[] = {
        {&sent, R"([{"transactionals":[{"type":"bank","obj":"gold","op":"add","value":1}],"clock":40},
                   {"transactionals":[{"type":"bank","obj":"gold","op":"add","value":2}],"clock":41}])"},
        {&pending, R"([{"transactionals":[{"type":"bank","obj":"gold","op":"add","value":3}],"clock":7}])"},
    };
    for (const auto& [path, text] : legacy)
    {
        StrongPtr<Aerie::EncryptedJsonFile> file = m_client->CreateJsonFile(path->c_str());
        ASSERT_TRUE(file->GetData().Parse(text));
        ASSERT_TRUE(file->Save());
    }
    StrongPtr<TransactionLog> log = MakeLog();
    // There is no log at this path yet, so Load falls through to the import and saves the result.
    ASSERT_TRUE(log->Load());
    EXPECT_EQ(Clocks(*log), (std::vector<uint32_t>{1, 2, 3}));
    JsonValue amounts;
    for (const auto& batch : log->GetBatches())
    {
        JsonValue entry;
        batch->Write(&entry);
        amounts.PushBack(entry["transactionals"][0]["value"].AsInt());
    }
    EXPECT_EQ(ToText(amounts), "[1,2,3]");
    // The legacy files are emptied rather than deleted, so they still load but hold nothing to
    // import.
    EXPECT_EQ(DataOf(sent), "null");
    EXPECT_EQ(DataOf(pending), "null");
    StrongPtr<TransactionLog> reloaded = MakeLog();
    ASSERT_TRUE(reloaded->Load());
    // The second Load finds the new log and does not import again; a repeat would have given six
    // batches.
    EXPECT_EQ(Clocks(*reloaded), (std::vector<uint32_t>{1, 2, 3}));
    EXPECT_EQ(reloaded->GetClock(), 4u);
}

// Load still returns true for a broken file, because a new log was started and saved in its place.
TEST_F(Log, AnUnreadableFileIsKeptAsBadAndANewLogStarts)
{
    std::string bytes;
    // A fixed pattern that does not load as a log: 11, 84, 157, 230, then 303 & 0xff = 47, and so
    // on.
    for (int i = 0; i < 64; ++i)
        bytes.push_back(static_cast<char>((i * 73 + 11) & 0xff));
    auto& files = m_platform->Files();
    files[m_path] = bytes;
    // An older copy is planted to show that the newest unreadable bytes replace it.
    files[m_path + ".bad"] = "older";
    StrongPtr<TransactionLog> log = MakeLog();
    EXPECT_TRUE(log->Load());
    EXPECT_EQ(files[m_path + ".bad"], bytes);
    EXPECT_EQ(log->GetClock(), 1u);
    StrongPtr<TransactionLog> reloaded = MakeLog();
    ASSERT_TRUE(reloaded->Load());
    EXPECT_EQ(reloaded->GetClock(), 1u);
    // The same id after a reload shows that the new log was saved during Load, as the test never
    // calls Save.
    EXPECT_EQ(reloaded->GetClockId(), log->GetClockId());

    // A log that is simply missing leaves no ".bad" behind.
    files.clear();
    StrongPtr<TransactionLog> fresh = MakeLog();
    EXPECT_TRUE(fresh->Load());
    EXPECT_EQ(files.count(m_path + ".bad"), 0u);
    // The missing log is still created, since the import ends in a save even with nothing to
    // import.
    EXPECT_EQ(files.count(m_path), 1u);
}

TEST_F(Log, RemoveDropsOnlyTheBatchGiven)
{
    StrongPtr<TransactionLog> log = MakeLog();
    StrongPtr<TransactionBatch> a = Batch(1.0);
    StrongPtr<TransactionBatch> b = Batch(2.0);
    log->Add(a.Get());
    log->Add(b.Get());
    EXPECT_TRUE(log->Remove(a.Get()));
    EXPECT_FALSE(log->Remove(a.Get()));
    // The remaining batch keeps its clock; removal does not renumber the list.
    EXPECT_EQ(Clocks(*log), (std::vector<uint32_t>{2}));
}

TEST_F(Log, AMessageKeepsItsGuidThroughTheLog)
{
    JsonValue payload;
    ASSERT_TRUE(payload.Parse(R"({"score":12,"tags":["a"]})"));
    StrongPtr<Aerie::Message> message = new Aerie::Message(m_client.Get(), "runFinished", &payload);
    const std::string guid = message->GetGUID();
    EXPECT_EQ(guid.size(), 32u);
    EXPECT_EQ(guid.find_first_not_of("0123456789abcdef"), std::string::npos);
    // The GUID belongs to the message, not its content: the same type and payload give another
    // one.
    EXPECT_NE(guid, Aerie::Message(m_client.Get(), "runFinished", &payload).GetGUID());

    StrongPtr<Aerie::MessageTransaction> carrier = new Aerie::MessageTransaction(m_client.Get());
    carrier->SetMessage(message.Get());
    // Setting the message also links it back to its carrier.
    EXPECT_EQ(message->GetTransaction(), carrier.Get());
    StrongPtr<TransactionBatch> batch = new TransactionBatch(m_client.Get(), false);
    batch->AddTransaction(carrier.Get());
    StrongPtr<TransactionLog> log = MakeLog();
    log->Add(batch.Get());
    ASSERT_TRUE(log->Save());

    StrongPtr<TransactionLog> reloaded = MakeLog();
    ASSERT_TRUE(reloaded->Load());
    ASSERT_EQ(reloaded->GetBatches().size(), 1u);
    ASSERT_EQ(reloaded->GetBatches()[0]->GetTransactions().size(), 1u);
    JsonValue entry;
    reloaded->GetBatches()[0]->GetTransactions()[0]->Write(&entry);
    JsonValue expected;
    ASSERT_TRUE(expected.Parse(
        (R"({"type":"msg","value":{"type":"runFinished","data":{"score":12,"tags":["a"]},"guid":")" + guid + R"("}})")
            .c_str()));
    EXPECT_EQ(ToText(entry), ToText(expected));
    // The cast relies on the entry having been read as type "msg", which the text comparison above
    // has just confirmed.
    auto* restored = static_cast<Aerie::MessageTransaction*>(reloaded->GetBatches()[0]->GetTransactions()[0].Get());
    ASSERT_NE(restored->GetMessage(), nullptr);
    EXPECT_EQ(restored->GetMessage()->GetGUID(), guid);
    EXPECT_EQ(restored->GetMessage()->GetTransaction(), restored);

    // The carrier's link empties when the carrier goes.
    batch = nullptr;
    // The batch, the log that holds it and the local pointer all keep the carrier alive, so all
    // three must let go. The reloaded log has its own carrier and message and does not matter
    // here.
    log = nullptr;
    carrier = nullptr;
    EXPECT_EQ(message->GetTransaction(), nullptr);
}

// After two calls to Send the response counts as sent and still gives back its result and the very
// message it answers.
TEST_F(Log, AResponseIsSentOnce)
{
    StrongPtr<Aerie::Message> message = new Aerie::Message(m_client.Get(), "m", nullptr);
    JsonValue result;
    result["ok"] = true;
    StrongPtr<Aerie::MessageResponse> response =
        new Aerie::MessageResponse(m_client.Get(), nullptr, message.Get(), true, &result);
    EXPECT_FALSE(response->IsSent());
    response->Send();
    response->Send();
    EXPECT_TRUE(response->IsSent());
    EXPECT_EQ(ToText(*response->GetResult()), R"({"ok":true})");
    EXPECT_EQ(response->GetMessage(), message.Get());
}

} // namespace
