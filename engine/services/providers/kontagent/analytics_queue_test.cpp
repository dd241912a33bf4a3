// The call queue on a temporary documents folder: how calls spread over chunk files and the
// header, the drain, damaged and foreign files, a failing folder, the bound on waiting calls, and
// calls that survive a restart.

#include "engine/services/providers/kontagent/analytics_queue.h"

#include "engine/services/providers/kontagent/kontagent_test_support.h"

#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

namespace Plinth
{
namespace
{
using KontagentTesting::ReadBytes;
using KontagentTesting::WriteBytes;
using testing::ElementsAre;
using testing::HasSubstr;

// Two lower-case digits per byte. The loop variable is unsigned so that a byte of 0x80 or more
// does not become a negative index.
std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes)
    {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

class AnalyticsQueueTest : public KontagentTesting::KontagentTest
{
protected:
    // Each queue opens on the same folder, so opening a second one after the first is gone plays a
    // restart.
    std::unique_ptr<AnalyticsQueue> Open() { return std::make_unique<AnalyticsQueue>("kontagent"); }

    static void EnqueueNumbered(AnalyticsQueue& queue, int from, int count)
    {
        for (int i = from; i < from + count; ++i)
        {
            // Id 0 lets the queue number the calls, and a timestamp other than 0 keeps
            // ApplyTimestamp from asking for a time service.
            AnalyticsCall* call = queue.CreateCall("evt", 100, nullptr, "key", nullptr, 0);
            call->SetCallParameter("n", std::to_string(i).c_str());
            queue.Enqueue(call);
        }
    }

    // The "n" of each call, taken off the queue until it is empty (drain steps included).
    static std::vector<std::string> Drain(AnalyticsQueue& queue)
    {
        std::vector<std::string> numbers;
        // The bound ends the test if a queue fails to drain, where an open loop would hang.
        for (int step = 0; step < 1000; ++step)
        {
            AnalyticsCall* call = queue.Dequeue();
            if (call == nullptr)
            {
                // Null alone may be just a step between chunks; the queue is drained when both
                // numbers are back at 0 and the read list is empty.
                if (queue.GetQueueInfo().m_readChunk == 0 && queue.GetQueueInfo().m_writeChunk == 0 &&
                    queue.GetReadList().empty())
                    break;
                continue;
            }
            // Takes the first parameter in key order, so calls drained here need at least one, and
            // "n" has to be the first.
            numbers.push_back(call->GetParameters().begin()->second._GetPtr());
            queue.RemoveCall(call);
            // Saving after each call brings the files through every stage of the drain, not just
            // its end.
            queue.Update(0.0f);
        }
        return numbers;
    }

    // The count at the front of a chunk file.
    uint32_t ChunkCount(int chunk) const
    {
        const std::string bytes = Document("kontagent/queue/chunk_" + std::to_string(chunk) + ".dat");
        // A missing or short file gives a count no chunk here has, so it cannot pass for an empty
        // chunk, whose count is 0.
        if (bytes.size() < 4)
            return 0xFFFFFFFFu;
        // Most significant byte first, as the chunk files are written. The inner cast to unsigned
        // char stops a byte such as 0xFF from being sign-extended over the others.
        return (static_cast<uint32_t>(static_cast<unsigned char>(bytes[0])) << 24) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[1])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(bytes[2])) << 8) |
               static_cast<uint32_t>(static_cast<unsigned char>(bytes[3]));
    }

    // Reads the numbers in place; unlike Drain it takes nothing off the queue.
    static std::vector<std::string> Numbers(const AnalyticsQueue::CallList& list)
    {
        std::vector<std::string> numbers;
        for (const AnalyticsCall* call : list)
            numbers.push_back(call->GetParameters().begin()->second._GetPtr());
        return numbers;
    }
};

TEST_F(AnalyticsQueueTest, TwentyFiveCallsFillElevenTenAndFourAndTheHeaderSaysSo)
{
    std::unique_ptr<AnalyticsQueue> queue = Open();
    EnqueueNumbered(*queue, 1, 25);
    ASSERT_TRUE(queue->Update(0.0f));
    EXPECT_EQ(ChunkCount(0), 11u);
    EXPECT_EQ(ChunkCount(1), 10u);
    EXPECT_EQ(ChunkCount(2), 4u);
    // In order: the format mark, last id 0x19 = 25, read chunk 0, write chunk 2 and no dropped
    // calls.
    EXPECT_EQ(Hex(Document("kontagent/queueInfo.dat")), "ffff0001000000190000000200000000");
    // Each record is 1024 bytes behind the count.
    EXPECT_EQ(Document("kontagent/queue/chunk_1.dat").size(), 4u + 10u * 1024u);

    // A restart holds the read and the write chunk; the chunk between waits on disk.
    queue.reset();
    // The old queue is reset first because its destructor still saves; assigning directly would
    // open the new queue before that.
    queue = Open();
    EXPECT_EQ(queue->GetReadList().size(), 11u);
    EXPECT_EQ(queue->GetWriteList().size(), 4u);
    std::vector<std::string> expected;
    for (int i = 1; i <= 25; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(Drain(*queue), expected);
    EXPECT_EQ(queue->GetQueueInfo().m_readChunk, 0u);
    EXPECT_EQ(queue->GetQueueInfo().m_writeChunk, 0u);
    queue->Update(0.0f);
    // The drain removed the folder and left no chunk dirty, so the update before this writes the
    // header alone and does not bring the folder back.
    EXPECT_FALSE(HasDocument("kontagent/queue"));
    // The chunk numbers start over, but the last id stays at 25, so later calls do not repeat an
    // id.
    EXPECT_EQ(Hex(Document("kontagent/queueInfo.dat")), "ffff0001000000190000000000000000");
    // An empty queue stays as it is.
    EXPECT_EQ(queue->Dequeue(), nullptr);
    EXPECT_FALSE(queue->IsDirty());
}

TEST_F(AnalyticsQueueTest, ACallPutBackIsNeverDroppedHoweverManyWaitBeforeIt)
{
    std::unique_ptr<AnalyticsQueue> queue = Open();
    EnqueueNumbered(*queue, 1, 10);
    // With the service down every call comes back to the front, one after another.
    for (int round = 0; round < 3; ++round)
    {
        AnalyticsCall* call = queue->Dequeue();
        ASSERT_NE(call, nullptr);
        queue->EnqueueFront(call);
    }
    // Call 11 still joins chunk 0 and opens chunk 1, which gets 12 and 13.
    EnqueueNumbered(*queue, 11, 3);
    for (int i = 0; i < 4; ++i)
        queue->EnqueueFront(queue->CreateCall("evt", 100, nullptr, "key", "n=back", 0));
    queue->Update(0.0f);
    EXPECT_EQ(queue->GetQueueInfo().m_droppedCount, 0u);
    // Eleven calls and the four put in front: the read chunk may grow past ten this way. With the
    // two in chunk 1 that makes the 17 drained below.
    EXPECT_EQ(queue->GetReadList().size(), 15u);
    EXPECT_EQ(ChunkCount(0), 15u);
    queue.reset();
    queue = Open();
    EXPECT_EQ(Drain(*queue).size(), 17u);
}

TEST_F(AnalyticsQueueTest, PastTheMaximumTheOldestChunkIsDroppedCountedAndLogged)
{
    std::unique_ptr<AnalyticsQueue> queue = Open();
    queue->SetMaxQueueSize(25);
    EnqueueNumbered(*queue, 1, 25);
    // Exactly 25 waiting calls are still within the maximum; only the next one passes it.
    EXPECT_EQ(queue->GetQueueInfo().m_droppedCount, 0u);
    testing::internal::CaptureStderr();
    EnqueueNumbered(*queue, 26, 1);
    const std::string log = testing::internal::GetCapturedStderr();
    // The 26th call makes 11 + 10 + 5 = 26, one too many, yet chunk 0 goes whole with its 11
    // calls, leaving 12 to 26.
    EXPECT_THAT(log, HasSubstr("11 waiting calls dropped"));
    EXPECT_EQ(queue->GetQueueInfo().m_droppedCount, 11u);
    queue->Update(0.0f);
    std::vector<std::string> expected;
    for (int i = 12; i <= 26; ++i)
        expected.push_back(std::to_string(i));
    EXPECT_EQ(Drain(*queue), expected);

    // Within one chunk the front calls go one by one.
    queue->SetMaxQueueSize(3);
    // Calls 4 and 5 each push one call off the front, so 1 and 2 are gone.
    EnqueueNumbered(*queue, 1, 5);
    EXPECT_THAT(Numbers(queue->GetReadList()), ElementsAre("3", "4", "5"));
}

TEST_F(AnalyticsQueueTest, AFailedSaveStaysDirtyIsRetriedAndLoggedOnce)
{
    std::unique_ptr<AnalyticsQueue> queue = Open();
    m_save->failWrites = true;
    testing::internal::CaptureStderr();
    EnqueueNumbered(*queue, 1, 3);
    // Header and read chunk are both dirty, so each of the two updates fails twice: four failures
    // for one log line.
    EXPECT_FALSE(queue->Update(0.0f));
    EXPECT_FALSE(queue->Update(0.0f));
    const std::string log = testing::internal::GetCapturedStderr();
    // First and last position agree when the text occurs once, but also when it is not there at
    // all, which is why the next check is needed.
    EXPECT_EQ(log.find("cannot be written"), log.rfind("cannot be written")) << log;
    EXPECT_THAT(log, HasSubstr("cannot be written"));
    m_save->failWrites = false;
    EXPECT_TRUE(queue->Update(0.0f));
    EXPECT_EQ(ChunkCount(0), 3u);

    // A full write chunk that cannot be written keeps its calls rather than deleting them.
    EnqueueNumbered(*queue, 4, 18);
    queue->Update(0.0f);
    m_save->failWrites = true;
    testing::internal::CaptureStderr();
    // Both calls find the write list full and its save failing, so it grows to 12. Once writing
    // works again, chunk 1 is saved with all of them: 11 + 12 = 23.
    EnqueueNumbered(*queue, 22, 2);
    testing::internal::GetCapturedStderr();
    m_save->failWrites = false;
    queue->Update(0.0f);
    queue.reset();
    queue = Open();
    EXPECT_EQ(Drain(*queue).size(), 23u);
}

TEST_F(AnalyticsQueueTest, DamagedAndForeignFilesAreReadOnlyAsFarAsTheyGo)
{
    // A count of four billion over two records.
    std::unique_ptr<AnalyticsQueue> queue = Open();
    EnqueueNumbered(*queue, 1, 2);
    queue->Update(0.0f);
    queue.reset();
    std::string chunk = ReadBytes(Documents() / "kontagent/queue/chunk_0.dat");
    // Only the count is overwritten; the records behind it stay as they were saved.
    chunk[0] = chunk[1] = chunk[2] = chunk[3] = static_cast<char>(0xFF);
    // The second record cut short inside its parameters.
    chunk.resize(4 + 1024 + 200);
    WriteBytes(Documents() / "kontagent/queue/chunk_0.dat", chunk);
    queue = Open();
    ASSERT_EQ(queue->GetReadList().size(), 2u);
    EXPECT_EQ(queue->GetReadList()[0]->GetParameters().size(), 1u);
    EXPECT_STREQ(queue->GetReadList()[1]->GetCallType(), "evt");
    EXPECT_TRUE(queue->GetReadList()[1]->GetParameters().empty());
    queue.reset();

    // A header of another format starts over, and the next save replaces it.
    WriteBytes(Documents() / "kontagent/queueInfo.dat", std::string("\x12\x34\x56\x78\x00\x00\x00\x05", 8));
    queue = Open();
    EXPECT_EQ(queue->GetQueueInfo().m_lastCallId, 0u);
    // The default header also points at chunk 0, so the two records there are still found. They
    // bring their own ids, which leaves the last id at 0.
    EXPECT_EQ(queue->GetReadList().size(), 2u);
    queue->Update(0.0f);
    EXPECT_EQ(Hex(Document("kontagent/queueInfo.dat")).substr(0, 8), "ffff0001");
}

TEST_F(AnalyticsQueueTest, ADrainThatCannotRemoveTheFolderEmptiesChunkZero)
{
    std::unique_ptr<AnalyticsQueue> queue = Open();
    EnqueueNumbered(*queue, 1, 12);
    queue->Update(0.0f);
    // Twelve calls lie in two chunk files, and now the folder stays. With the numbers back at 0,
    // chunk 0 is the one the next start reads, so that is the file that must be empty.
    m_save->failRemove = true;
    EXPECT_EQ(Drain(*queue).size(), 12u);
    queue->Update(0.0f);
    EXPECT_EQ(ChunkCount(0), 0u);
    queue.reset();
    queue = Open();
    EXPECT_EQ(queue->Dequeue(), nullptr);
}

TEST_F(AnalyticsQueueTest, WhatIsDirtyAtTheEndIsSavedAndTheCallInFlightStaysInItsFile)
{
    std::unique_ptr<AnalyticsQueue> queue = Open();
    EnqueueNumbered(*queue, 1, 3);
    queue->Update(0.0f);
    AnalyticsCall* sending = queue->Dequeue();
    queue->SetCallInFlight(sending);
    EnqueueNumbered(*queue, 4, 1);
    queue->Update(0.0f);
    // Ended while the call is out: it is still first in the file.
    EXPECT_EQ(ChunkCount(0), 4u);
    queue->RemoveCall(sending);
    // No update follows, so call 5 and the removal of call 1 reach the file only through the
    // destructor's save.
    EnqueueNumbered(*queue, 5, 1);
    queue.reset();
    queue = Open();
    EXPECT_THAT(Numbers(queue->GetReadList()), ElementsAre("2", "3", "4", "5"));
}

TEST_F(AnalyticsQueueTest, ParametersSurviveTheRecord)
{
    struct Case
    {
        std::vector<std::pair<const char*, const char*>> parameters;
        // The text expected in the record: pairs in key order, not in the order given, so "n"
        // comes before "st1".
        const char* text;
    };
    const Case cases[] = {
        {{{"n", "level up"}}, "n=level+up"},
        {{{"v", "a b+c"}}, "v=a+b%2Bc"},
        {{{"st1", "x&y=z"}, {"n", "%"}}, "n=%25&st1=x%26y%3Dz"},
        {{{"n", ""}, {"s", "1"}}, "s=1"},
    };
    std::unique_ptr<AnalyticsQueue> queue = Open();
    std::vector<AnalyticsCall*> made;
    for (const Case& c : cases)
    {
        AnalyticsCall* call = queue->CreateCall("evt", 77, "cb", "key", nullptr, 0);
        // Empty values are skipped here because SetCallParameter would store one and write it as
        // "s=".
        for (const auto& [key, value] : c.parameters)
            if (value[0] != 0)
                call->SetCallParameter(key, value);
        EXPECT_STREQ(call->GetCallDataRef().m_urlParameters, c.text);
        queue->Enqueue(call);
    }
    queue->Update(0.0f);
    queue.reset();
    queue = Open();
    ASSERT_EQ(queue->GetReadList().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        AnalyticsCall* call = queue->GetReadList()[i];
        EXPECT_STREQ(call->GetCallDataRef().m_urlParameters, cases[i].text);
        EXPECT_EQ(call->GetTimestamp(), 77u);
        EXPECT_STREQ(call->GetCallbackName(), "cb");
        // Ids are given out from 1 in the order of creation, and the restart keeps them.
        EXPECT_EQ(call->GetCallID(), i + 1);
    }
    // Decoding has to tell the two apart: '+' becomes a space again and "%2B" a plus.
    EXPECT_EQ(queue->GetReadList()[1]->GetParameters().at(AsciiString("v")), AsciiString("a b+c"));
}

TEST_F(AnalyticsQueueTest, APairThatDoesNotFitWholeIsLeftOut)
{
    AnalyticsCall call("evt", 1, nullptr, "key", nullptr);
    // "n=" and 900 bytes fit; the escapes of "s" would end past the record's 928 bytes.
    call.SetCallParameter("n", std::string(900, 'a').c_str());
    testing::internal::CaptureStderr();
    // Each '%' becomes three bytes, so the pair needs 1 + 3 + 1 + 30 = 35 on top of the 902 there:
    // 937 in all.
    call.SetCallParameter("st1", "%%%%%%%%%%");
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("does not fit"));
    const std::string text = call.GetCallDataRef().m_urlParameters;
    EXPECT_EQ(text, "n=" + std::string(900, 'a'));
    // The rejected pair is gone from the map as well, so a later change to another key does not
    // bring it back.
    EXPECT_EQ(call.GetParameters().size(), 1u);
}
} // namespace
} // namespace Plinth
