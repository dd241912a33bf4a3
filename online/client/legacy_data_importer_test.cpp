// The legacy per-user files on the scripted platform, with fixtures sealed by the independent data
// tool in the older bare form: what an upload reads, sends and writes back, and what the two
// imports log on the user.

#include "online/client/legacy_data_importer.h"

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/state/transaction_batch.h"
#include "online/client/state/transaction_log.h"
#include "online/client/user/user.h"
#include "tools/online_data_tool/online_data_tool.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::JsonValue;
using Aerie::StrongPtr;
using Aerie::Testing::ScriptedPlatform;

void Quiet(const char*) {}

// Serialises a value for failure messages. Adopt takes over the reference ToString returns, and
// the text is copied before that reference is released.
std::string Json(const Aerie::IValue& value)
{
    StrongPtr<Aerie::IString> text = StrongPtr<Aerie::IString>::Adopt(value.ToString());
    return text->GetString();
}

// Remembers every file opened for reading.
class CountingPlatform : public ScriptedPlatform
{
public:
    // Records the path before the file is opened, so an attempt on a missing file counts as well;
    // opens for writing are left out.
    Aerie::IPlatformFile* OpenFile(const char* path, int32_t mode) override
    {
        if (mode == Aerie::FILEMODE_READ)
            m_reads.emplace_back(path);
        return ScriptedPlatform::OpenFile(path, mode);
    }
    std::vector<std::string> m_reads;
};

class Listener : public Aerie::ILegacyDataImporterListener
{
public:
    void OnLegacyUpload(Aerie::LegacyDataImporter*, int32_t number, int32_t status, const char* message) override
    {
        // A null message is stored as "<null>", which lets a test tell it apart from an empty text
        // and avoids building a string from null.
        m_heard.push_back({number, status, message ? message : "<null>"});
    }
    struct Heard
    {
        int32_t m_number;
        int32_t m_status;
        std::string m_message;
    };
    std::vector<Heard> m_heard;
};

// Path and plain JSON of each user file, in the order Upload reads them. The tests rely on both
// the contents and the positions: index 4 is the bank.
const char* const c_userFiles[][2] = {
    {"User.json", R"({"name":"guest","level":3})"},
    {"AchievementsUp.json", R"({"items":{"run":{"progress":2}}})"},
    {"Inventory.json", R"({"items":{"axe":{"count":1}}})"},
    {"MetaData.json", R"({"seen":"yes"})"},
    {"Bank.json", R"({"currencies":{"gems":{"amount":4}}})"},
};

// Gives each test a started client, a registered listener and six sealed files, so a test only has
// to change what it is about. The platform stands in for disk and network alike.
class LegacyDataImporterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Aerie::SetLogHook(&Quiet);
        // A plain new is assigned here, whereas CreateClient's result is adopted because it
        // already carries a reference for the caller.
        m_platform = new CountingPlatform();
        Aerie::ClientSettings settings;
        settings.m_gameFamily = "runner";
        settings.m_universe = "https://service.example/aerie/";
        settings.m_buildId = "build-1";
        m_client = StrongPtr<Aerie::Client>::Adopt(Aerie::CreateClient(settings, m_platform.Get()));
        m_client->Initialise();
        m_listener = new Listener();
        Importer().AddListener(m_listener.Get());
        for (const auto& file : c_userFiles)
            Seal(std::string("legacy/") + file[0], file[1]);
        Seal("device/Device.json", R"({"udid":"d-1"})");
        // Forgets reads made while the client started, so m_reads holds only what the test itself
        // causes.
        m_platform->m_reads.clear();
    }
    void TearDown() override
    {
        // The client goes first, while the quiet hook is still installed, so anything it logs on
        // the way down stays silent.
        m_client = nullptr;
        Aerie::SetLogHook(nullptr);
    }

    Aerie::LegacyDataImporter& Importer() { return *m_client->GetLegacyDataImporter(); }

    // Writes a fixture with the data tool instead of WriteFile, so a mistake shared by the
    // importer's reader and writer cannot hide. The assertion ends only this helper; the calling
    // test goes on.
    void Seal(const std::string& path, const std::string& json)
    {
        std::string bytes;
        std::string error;
        ASSERT_TRUE(OnlineData::Seal(json, OnlineData::DefaultFileKeys(), true, bytes, error)) << error;
        m_platform->Files()[path] = bytes;
    }
    // Returns the failure as text rather than asserting, so a comparison that fails prints the
    // reason in place of the expected JSON.
    std::string Unsealed(const std::string& path)
    {
        std::string text;
        std::string error;
        if (!OnlineData::Unseal(m_platform->Files()[path], OnlineData::DefaultFileKeys(), true, text, error))
            return "unreadable: " + error;
        return text;
    }
    // Counts every request since the platform was made, including any from start-up; tests compare
    // it with an earlier count, not with zero.
    size_t Calls() const { return m_platform->Requests().size(); }

    StrongPtr<CountingPlatform> m_platform;
    StrongPtr<Aerie::Client> m_client;
    StrongPtr<Listener> m_listener;
};

// Covers the refusals: a missing file, an empty file and bytes that are not JSON. Each must stop
// before a request is made or a batch is logged.
TEST_F(LegacyDataImporterTest, AGuestWithoutABankOrWithAnEmptyUserFileIsNoGuestAndNothingIsSent)
{
    m_platform->Files().erase("legacy/Bank.json");
    const size_t before = Calls();
    int32_t number = -1;
    Importer().Upload("legacy/", "device/", &number);
    ASSERT_EQ(m_listener->m_heard.size(), 1u);
    // The refusal is reported from inside Upload, so no Update is needed before looking at what
    // the listener heard.
    EXPECT_EQ(m_listener->m_heard[0].m_number, number);
    EXPECT_EQ(m_listener->m_heard[0].m_status, 3);
    EXPECT_EQ(m_listener->m_heard[0].m_message, "no guest");
    EXPECT_EQ(Calls(), before);
    // Four files read, the bank tried, the device file never reached.
    const std::vector<std::string> reads = {"legacy/User.json", "legacy/AchievementsUp.json", "legacy/Inventory.json",
                                            "legacy/MetaData.json", "legacy/Bank.json"};
    EXPECT_EQ(m_platform->m_reads, reads);

    StrongPtr<Aerie::User> user = m_client->CreateUser(nullptr);
    const size_t batches = user->GetTransactionLog()->GetBatches().size();
    EXPECT_FALSE(Importer().ImportFiles(user.Get(), "legacy/"));
    // The import reads its files before opening a transaction, which is why a missing bank leaves
    // the count unchanged.
    EXPECT_EQ(user->GetTransactionLog()->GetBatches().size(), batches);

    // The bank is restored first, so that the empty user file is the only reason left for a
    // refusal.
    Seal("legacy/Bank.json", c_userFiles[4][1]);
    m_platform->Files()["legacy/User.json"] = "";
    Importer().Upload("legacy/", "device/", nullptr);
    ASSERT_EQ(m_listener->m_heard.size(), 2u);
    EXPECT_EQ(m_listener->m_heard[1].m_status, 3);
    EXPECT_EQ(Calls(), before);
    EXPECT_FALSE(Importer().ImportFiles(user.Get(), "legacy/"));
    // Bytes that do not decrypt to JSON are unreadable too.
    m_platform->Files()["legacy/User.json"] = std::string(32, 'x');
    JsonValue target;
    // 32 bytes make two whole 16-byte blocks, so it is the content that gets refused here, not the
    // length.
    EXPECT_FALSE(Importer().ReadFile("legacy/", "User.json", target));
}

// Runs three uploads in a row on the same files: a reply without the bank, one with nothing but
// the bank, and an error. Each builds on the files the previous one left.
TEST_F(LegacyDataImporterTest, AnUploadSendsEverySectionAndWritesBackOnlyWhatTheReplyHolds)
{
    int32_t number = -1;
    Importer().Upload("legacy/", "device/", &number);
    Aerie::Testing::ScriptedRequest* request = m_platform->LastRequest();
    ASSERT_NE(request, nullptr);
    ASSERT_NE(request->GetUrl().find("/aerie2"), std::string::npos);
    std::string text;
    std::string reason;
    // Decoded with the data tool's own keys and code, so the sent body is checked independently of
    // the client that encoded it.
    ASSERT_TRUE(OnlineData::DecodeEnvelope(request->GetSentBody(), OnlineData::DefaultWireKeys(), text, reason)) << reason;
    JsonValue envelope;
    ASSERT_TRUE(envelope.Parse(text.c_str()));
    EXPECT_STREQ(envelope["method"].AsString(""), "sync");
    Aerie::IValue& params = envelope["params"];
    ASSERT_EQ(params.Size(), 3u);
    EXPECT_TRUE(params[1].IsBool() && params[1].AsBool(false));
    EXPECT_TRUE(params[2].IsBool() && params[2].AsBool(false));
    EXPECT_STREQ(params[0]["user"]["name"].AsString(""), "guest");
    EXPECT_EQ(params[0]["bank"]["currencies"]["gems"]["amount"].AsInt(0), 4);
    EXPECT_STREQ(params[0]["device"]["udid"].AsString(""), "d-1");
    // Five user sections plus "device" make six; a section added to the upload table changes this
    // number.
    EXPECT_EQ(params[0].Size(), 6u);

    // The sealed bytes are kept, not the JSON, so that even a rewrite with equal content but
    // different bytes would show.
    const std::string bank = m_platform->Files()["legacy/Bank.json"];
    const std::string device = m_platform->Files()["device/Device.json"];
    request->Answer(200,
                    R"({"result":{"user":{"name":"server"},"inventory":{"items":{}},"achievementProgress":{"a":1},
                        "metaData":{"m":2},"device":{"udid":"replaced?"}},"error":null})",
                    {{"Content-Type", "application/json"}});
    // The scripted answer is handed over before Update; what the listener heard and what the files
    // hold are looked at only after it.
    m_client->Update();
    ASSERT_EQ(m_listener->m_heard.size(), 1u);
    EXPECT_EQ(m_listener->m_heard[0].m_number, number);
    EXPECT_EQ(m_listener->m_heard[0].m_status, 0);
    EXPECT_EQ(m_listener->m_heard[0].m_message, "<null>");
    // Compared as exact text, so these lines also fix the member order and the compact form of
    // what is written.
    EXPECT_EQ(Unsealed("legacy/User.json"), R"({"name":"server"})");
    EXPECT_EQ(Unsealed("legacy/Inventory.json"), R"({"items":{}})");
    EXPECT_EQ(Unsealed("legacy/AchievementsUp.json"), R"({"a":1})");
    EXPECT_EQ(Unsealed("legacy/MetaData.json"), R"({"m":2})");
    // No "bank" in the reply: the file is untouched; the device file is never written.
    EXPECT_EQ(m_platform->Files()["legacy/Bank.json"], bank);
    EXPECT_EQ(m_platform->Files()["device/Device.json"], device);
    // The reply does carry a "device" section, but no write-back entry names it, so no such file
    // may appear in the user folder either.
    EXPECT_FALSE(m_platform->Files().count("legacy/Device.json"));

    // This upload sends the files as the first reply left them, which also shows that written
    // files can be read again.
    Importer().Upload("legacy/", "device/", &number);
    m_platform->LastRequest()->Answer(200, R"({"result":{"bank":{"currencies":{}}},"error":null})",
                                      {{"Content-Type", "application/json"}});
    m_client->Update();
    EXPECT_EQ(Unsealed("legacy/Bank.json"), R"({"currencies":{}})");
    // The second reply has no "user", so the name from the first one must survive.
    EXPECT_EQ(Unsealed("legacy/User.json"), R"({"name":"server"})");

    Importer().Upload("legacy/", "device/", &number);
    m_platform->LastRequest()->Answer(200, R"({"result":null,"error":[500,"legacy sync is closed"]})",
                                      {{"Content-Type", "application/json"}});
    m_client->Update();
    ASSERT_EQ(m_listener->m_heard.size(), 3u);
    EXPECT_EQ(m_listener->m_heard[2].m_number, number);
    EXPECT_EQ(m_listener->m_heard[2].m_status, 4);
    // The text comes from index 1 of the error array; the 500 before it is not passed on.
    EXPECT_EQ(m_listener->m_heard[2].m_message, "legacy sync is closed");
}

// Follows the batch count through three imports: from files, inside the caller's transaction, and
// without one. Each must add exactly one batch in the end.
TEST_F(LegacyDataImporterTest, ImportsLogOneMigrationBatchAndTextThatIsNotJsonStillQueuesOne)
{
    StrongPtr<Aerie::User> user = m_client->CreateUser(nullptr);
    // A reference, not a copy, so each later size() sees the batches logged since.
    const auto& batches = user->GetTransactionLog()->GetBatches();
    const size_t before = batches.size();
    ASSERT_TRUE(Importer().ImportFiles(user.Get(), "legacy/"));
    ASSERT_EQ(batches.size(), before + 1);
    ASSERT_EQ(batches.back()->GetTransactions().size(), 1u);
    JsonValue entry;
    // Write turns the queued operation into its JSON entry, the simplest way to see its type and
    // value from outside.
    batches.back()->GetTransactions()[0]->Write(&entry);
    EXPECT_STREQ(entry["type"].AsString(""), "migration");
    EXPECT_FALSE(Importer().ImportFiles(nullptr, "legacy/"));
    EXPECT_FALSE(Importer().ImportFiles(user.Get(), nullptr));

    // Inside the caller's transaction: added to its batch.
    user->BeginTransaction();
    ASSERT_TRUE(Importer().ImportJson(user.Get(), "not json {"));
    // The batch is looked at while still open. The single operation in it shows that the import
    // joined the caller's transaction instead of starting another.
    StrongPtr<Aerie::TransactionBatch> open = StrongPtr<Aerie::TransactionBatch>::Adopt(user->GetOpenBatch());
    ASSERT_TRUE(open);
    ASSERT_EQ(open->GetTransactions().size(), 1u);
    JsonValue queued;
    open->GetTransactions()[0]->Write(&queued);
    EXPECT_STREQ(queued["type"].AsString(""), "skytrailMigration");
    EXPECT_TRUE(queued["value"].IsNull());
    user->EndTransaction();
    // The batch reaches the log when the caller ends the transaction, giving the second one after
    // the file import.
    ASSERT_EQ(batches.size(), before + 2);

    // Without one: a transaction of its own, logged at once.
    ASSERT_TRUE(Importer().ImportJson(user.Get(), "still not json"));
    ASSERT_EQ(batches.size(), before + 3);
    JsonValue own;
    batches.back()->GetTransactions()[0]->Write(&own);
    EXPECT_STREQ(own["type"].AsString(""), "skytrailMigration");
    EXPECT_TRUE(own["value"].IsNull());
    EXPECT_FALSE(Importer().ImportJson(nullptr, "{}"));
}

// Checks WriteFile against the data tool's reader, then its answer when the platform fails a
// write.
TEST_F(LegacyDataImporterTest, AWrittenFileReadsBackThroughTheIndependentReader)
{
    JsonValue value;
    ASSERT_TRUE(value.Parse(R"({"text":"a somewhat longer value that spans blocks","n":[1,2,3]})"));
    ASSERT_TRUE(Importer().WriteFile("legacy/", "Extra.json", value));
    // The encrypted size must be a multiple of 16, because the cipher's blocks are written whole.
    EXPECT_EQ(m_platform->Files()["legacy/Extra.json"].size() % 16, 0u);
    JsonValue expected;
    ASSERT_TRUE(expected.Parse(Unsealed("legacy/Extra.json").c_str()));
    // Compares parsed values, so formatting and fill do not matter; on a mismatch the text that
    // was read back is printed.
    EXPECT_TRUE(expected == value) << Json(expected);
    m_platform->FailNextWrite();
    // The file already exists from the first write, so false here comes from the failed write and
    // not from a missing path.
    EXPECT_FALSE(Importer().WriteFile("legacy/", "Extra.json", value));
}

} // namespace
