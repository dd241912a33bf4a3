// The cloud object over its file, the merge of a server value with the local changes, the user's
// transactions that take those changes into the log, and what a kill or a failed write leaves.

#include "online/client/state/record_transactions.h"
#include "online/client/state/transaction_log.h"
#include "online/client/cloud/cloud_test_fixture.h"
#include "online/client/crypto/cipher.h"

namespace
{

using namespace CloudTesting;

const char* const c_saveFile = "3be908dcd000a278d737f187c443de89ab4dfaf6.json";

// How often a text occurs in another.
size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

using CloudObjectTest = CloudFixture;

TEST_F(CloudObjectTest, FileNamesAndTheValueHash)
{
    EXPECT_EQ(CloudObject::FileName("", "save"), c_saveFile);
    EXPECT_NE(CloudObject::FileName("a1", "save"), c_saveFile);
    EXPECT_EQ(CloudObject::HashValue(Parse(R"({"a": 1})")), 3174122627u);
    for (const char* empty : {"{}", R"({"a":null})", R"({"a":""})", R"({"a":[]})"})
        EXPECT_EQ(CloudObject::HashValue(Parse(empty)), 0u) << empty;
    // What the service compares: decimals and types do not count.
    EXPECT_EQ(CloudObject::HashValue(Parse("1.25")), CloudObject::HashValue(Parse("1")));
    EXPECT_EQ(CloudObject::HashValue(Parse(R"("1")")), CloudObject::HashValue(Parse("1")));

    ASSERT_TRUE(m_save->SaveLocalChanges());
    EXPECT_EQ(m_platform->Files().count(PathOf(c_saveFile)), 1u);
    EXPECT_TRUE(SameJson(Stored(c_saveFile),
              R"({"base":{"crc":0,"data":{"gameCount":0,"maxDistRan":0,"medals":0,"rounds":[]},"meta":{"~":0}}})"));
}

TEST_F(CloudObjectTest, ObjectsComeFromDefinitionsAndKeepTheirValue)
{
    EXPECT_EQ(m_objects->GetUserObject("nothing").Get(), nullptr);
    EXPECT_EQ(m_objects->GetUserObject("save").Get(), m_save.Get());
    StrongPtr<CloudObject> other = m_objects->GetPlayerObject("p2", "save");
    ASSERT_NE(other.Get(), nullptr);
    EXPECT_FALSE(other->IsSyncObject());
    EXPECT_NE(other.Get(), m_save.Get());
    EXPECT_EQ(m_objects->GetPlayerObject("", "save").Get(), nullptr);

    StrongPtr<IValue> data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 3));
    // A newer set changes the definition, not an object already made, and never drops a name.
    m_client->GetCloudObjectSystem()->ApplyStaticData(Parse(R"({"save":{"initialValue":{"fresh":1}}})"));
    data = Data(*m_save);
    EXPECT_TRUE(SameJson(*data, R"({"gameCount":3,"maxDistRan":0,"medals":0,"rounds":[]})"));
    EXPECT_TRUE(SameJson(*m_client->GetCloudObjectSystem()->GetDefinition("save")->GetInitialValue(), R"({"fresh":1})"));
    EXPECT_NE(m_client->GetCloudObjectSystem()->GetDefinition("ach"), nullptr);
}

TEST_F(CloudObjectTest, AServerValueIsAppliedOnceAndAnnouncedWhenTheDocumentChanged)
{
    StrongPtr<Journal> journal = new Journal("object");
    m_save->AddListener(journal.Get());
    struct Step
    {
        const char* value;
        const char* data;
        const char* heard;
    };
    const Step steps[] = {
        {R"({"data":{"k":1},"crc":7})", R"({"k":1})", "object save 2"},
        // The same crc again: nothing changes, nobody hears.
        {R"({"data":{"k":2},"crc":7})", R"({"k":1})", nullptr},
        // Equal values: not announced.
        {R"({"data":{"k":1},"crc":8})", R"({"k":1})", nullptr},
        {R"({"data":{"k":"1"},"crc":15})", R"({"k":"1"})", "object save 2"},
        {R"({"data":{"k":1},"crc":16})", R"({"k":1})", "object save 2"},
        // Changes the hash does not see are announced all the same.
        {R"({"data":{"k":1.25},"crc":9})", R"({"k":1.25})", "object save 2"},
        {R"({"data":{"k":[5,7]},"crc":10})", R"({"k":[5,7]})", "object save 2"},
        {R"({"data":{"k":[7,5]},"crc":11})", R"({"k":[7,5]})", "object save 2"},
        // A crc of 0 is always applied.
        {R"({"data":{"k":3},"crc":0})", R"({"k":3})", "object save 2"},
        {R"({"data":{"k":4},"crc":0})", R"({"k":4})", "object save 2"},
        // After an empty document the first value counts as loaded.
        {R"({"data":{},"crc":12})", "{}", "object save 2"},
        {R"({"data":{"k":5},"crc":13})", R"({"k":5})", "object save 0"},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.value);
        journal->m_own.clear();
        m_save->ApplyServerValue(Parse(step.value), Aerie::ChangeSource_Sync);
        EXPECT_TRUE(SameJson(*Data(*m_save), step.data));
        EXPECT_EQ(journal->m_own, step.heard ? std::vector<std::string>{step.heard} : std::vector<std::string>{});
    }
    EXPECT_EQ(m_save->GetLastCrc(), 13u);
    // Equal values replace the current value all the same.
    journal->m_own.clear();
    m_save->ApplyServerValue(Parse(R"({"data":{"k":5},"crc":14,"ownerId":"x"})"), Aerie::ChangeSource_Sync);
    EXPECT_EQ(MemberText(m_save->GetCurrentValue(), "ownerId"), R"("x")");
    EXPECT_TRUE(journal->m_own.empty());
    m_save->RemoveListener(journal.Get());
}

TEST_F(CloudObjectTest, TheLocalAndPendingProgramsRunOverEachServerValueAndAFailingOneIsDropped)
{
    StrongPtr<IValue> data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1));
    m_save->TakeLocalOperations();
    data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 2));
    ASSERT_TRUE(m_save->ConditionalSet(&(*data)["maxDistRan"], Aerie::CLOUDCONDITION_GREATER_THAN, 700));

    m_save->ApplyServerValue(Parse(R"({"data":{"gameCount":10,"maxDistRan":800,"medals":3},"crc":5})"),
                             Aerie::ChangeSource_Sync);
    EXPECT_TRUE(SameJson(*Data(*m_save), R"({"gameCount":13,"maxDistRan":800,"medals":3})"));
    EXPECT_TRUE(SameJson(m_save->GetServerCopy(), R"({"crc":5,"data":{"gameCount":10,"maxDistRan":800,"medals":3}})"));
    EXPECT_EQ(MemberText(m_save->GetFile()->GetData(), "base"), Text(m_save->GetServerCopy()));

    // A pending program that no longer runs is dropped; the local one still applies.
    m_save->GetPendingOperations().PushBack(99);
    m_save->ApplyServerValue(Parse(R"({"data":{"gameCount":20},"crc":6})"), Aerie::ChangeSource_Sync);
    EXPECT_TRUE(SameJson(*Data(*m_save), R"({"gameCount":22,"maxDistRan":700})"));
    EXPECT_TRUE(SameJson(m_save->GetPendingOperations(), "null"));

    // A local program that no longer runs is dropped and the drop is saved.
    m_save->GetFile()->GetData()["local"].PushBack(99);
    m_save->ApplyServerValue(Parse(R"({"data":{"gameCount":30},"crc":7})"), Aerie::ChangeSource_Sync);
    EXPECT_TRUE(SameJson(*Data(*m_save), R"({"gameCount":30})"));
    EXPECT_FALSE(m_save->HasLocalChanges());
    EXPECT_EQ(MemberText(Stored(c_saveFile), "local"), "null");
}

TEST_F(CloudObjectTest, ListenersHearTheObjectThenItsContainerThenTheSystem)
{
    std::vector<std::string> lines;
    StrongPtr<Journal> object = new Journal("object");
    StrongPtr<Journal> container = new Journal("container");
    StrongPtr<Journal> system = new Journal("system");
    for (Journal* journal : {object.Get(), container.Get(), system.Get()})
        journal->m_lines = &lines;
    m_save->AddListener(object.Get());
    m_objects->AddListener(container.Get());
    m_client->GetCloudObjectSystem()->AddListener(system.Get());
    StrongPtr<IValue> data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["medals"], Aerie::CLOUDOPERATION_ADD, 1));
    EXPECT_EQ(lines, (std::vector<std::string>{"object save 1", "container save 1", "system save 1"}));
    m_save->RemoveListener(object.Get());
    m_objects->RemoveListener(container.Get());
    m_client->GetCloudObjectSystem()->RemoveListener(system.Get());
}

// Asks its container for every object it hears of.
class Asker : public Aerie::ICloudObjectListener
{
public:
    void OnObjectChanged(Aerie::UserCloudObjects* container, Aerie::ICloudObject* object, int32_t) override
    {
        m_found.push_back(container ? container->GetUserObject(object->GetObjectId()).Get() : nullptr);
    }
    std::vector<CloudObject*> m_found;
};

TEST_F(CloudObjectTest, AListenerAskingForTheObjectBeingOpenedGetsNoSecondOne)
{
    StrongPtr<Asker> asker = new Asker();
    m_client->GetCloudObjectSystem()->AddListener(asker.Get());
    StrongPtr<CloudObject> strings = m_objects->GetUserObject("strings");
    EXPECT_EQ(asker->m_found, std::vector<CloudObject*>{nullptr});
    EXPECT_EQ(m_objects->GetUserObject("strings").Get(), strings.Get());
    m_client->GetCloudObjectSystem()->RemoveListener(asker.Get());
}

TEST_F(CloudObjectTest, FilesOfTheEarlierLayoutAndFilesThatDoNotLoad)
{
    Store(CloudObject::FileName("", "strings"), R"([20,"count",5])");
    const std::string events = PathOf(CloudObject::FileName("", "events"));
    m_platform->Files()[events] = "not a sealed file";
    MakeClient();

    StrongPtr<CloudObject> strings = m_objects->GetUserObject("strings");
    EXPECT_EQ(LocalText(*strings), R"([20,"count",5])");
    EXPECT_EQ(MemberText(strings->GetFile()->GetData(), "base"), "missing");
    EXPECT_TRUE(SameJson(*Data(*strings), "null"));

    StrongPtr<CloudObject> unreadable = m_objects->GetUserObject("events");
    EXPECT_TRUE(SameJson(*Data(*unreadable), "{}"));
    EXPECT_EQ(m_platform->Files().count(events), 0u);
    EXPECT_EQ(m_platform->Files()[events + ".bad"], "not a sealed file");
}

TEST_F(CloudObjectTest, TransactionsTakeTheChangesIntoTheLogBeforeTheObjectForgetsThem)
{
    StrongPtr<IValue> data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1));
    ASSERT_TRUE(m_save->SaveLocalChanges());

    // The flush of BeginTransaction: a batch of its own, saved at once.
    m_user->BeginTransaction();
    JsonValue log = Stored("UserTransactions.json");
    ASSERT_EQ(log["transactions"].Size(), 1u);
    EXPECT_TRUE(SameJson(log["transactions"][0]["transactionals"],
              R"([{"obj":["a1","save"],"op":"update","take":1,"type":"cloudObject","value":[20,"gameCount",1]}])"));
    EXPECT_TRUE(SameJson(Stored(c_saveFile)["take"], "1"));
    EXPECT_EQ(MemberText(Stored(c_saveFile), "local"), "null");

    // EndTransaction: the object's changes join the open batch.
    StrongPtr<Aerie::BankTransaction> coins = new Aerie::BankTransaction(m_client.Get());
    coins->Set("add", "coins", 137);
    m_user->AddTransaction(coins.Get(), false);
    data = Data(*m_save);
    ASSERT_TRUE(m_save->ConditionalSet(&(*data)["maxDistRan"], Aerie::CLOUDCONDITION_GREATER_THAN, 700));
    m_user->EndTransaction();
    log = Stored("UserTransactions.json");
    ASSERT_EQ(log["transactions"].Size(), 2u);
    IValue& second = log["transactions"][1]["transactionals"];
    ASSERT_EQ(second.Size(), 2u);
    EXPECT_EQ(MemberText(second[1], "take"), "2");
    EXPECT_TRUE(SameJson(Stored(c_saveFile)["take"], "2"));

    // The service never sees the counter.
    JsonValue entry;
    ASSERT_TRUE(m_user->GetTransactionLog()->GetBatches()[1]->WriteForSync(&entry));
    EXPECT_TRUE(SameJson(entry["transactionals"][1],
              R"({"obj":["a1","save"],"op":"update","type":"cloudObject","value":[12,"maxDistRan",700]})"));
    EXPECT_TRUE(SameJson(m_user->GetWorkingData()["cloudObjectData"]["a1"]["save"]["data"],
              R"({"gameCount":1,"maxDistRan":700})"));

    // A restart shows the same: the log's changes over the working data, nothing twice.
    MakeClient();
    EXPECT_EQ(m_user->GetTransactionLog()->GetBatches().size(), 2u);
    EXPECT_FALSE(m_save->HasLocalChanges());
    EXPECT_EQ(MemberText(*Data(*m_save), "gameCount"), "1");
    EXPECT_EQ(MemberText(*Data(*m_save), "maxDistRan"), "700");
}

TEST_F(CloudObjectTest, AFailedWriteAtAnyPointLeavesEachChangeInLocalOrInTheLogExactlyOnce)
{
    for (int failing = 0;; ++failing)
    {
        SCOPED_TRACE("write " + std::to_string(failing) + " fails");
        m_platform->Files().clear();
        MakeClient();
        StrongPtr<IValue> data = Data(*m_save);
        ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1));
        ASSERT_TRUE(m_save->SaveLocalChanges());
        const int writesBefore = m_platform->GetWriteCount();
        m_platform->FailWriteAfter(failing);
        m_user->BeginTransaction();
        data = Data(*m_save);
        ASSERT_TRUE(m_save->Atomic(&(*data)["medals"], Aerie::CLOUDOPERATION_ADD, 3));
        m_save->SaveLocalChanges();
        m_user->EndTransaction();
        const bool failed = m_platform->GetWriteCount() - writesBefore > failing;
        m_platform->FailWriteAfter(-1);

        MakeClient();
        std::string held = LocalText(*m_save);
        for (const StrongPtr<Aerie::TransactionBatch>& batch : m_user->GetTransactionLog()->GetBatches())
        {
            JsonValue entry;
            batch->Write(&entry);
            held += Text(entry);
        }
        EXPECT_EQ(Count(held, R"(20,"gameCount",1)"), 1u) << held;
        EXPECT_EQ(Count(held, R"(20,"medals",3)"), 1u) << held;
        EXPECT_EQ(MemberText(*Data(*m_save), "gameCount"), "1");
        EXPECT_EQ(MemberText(*Data(*m_save), "medals"), "3");
        if (!failed)
            break;
    }
}

TEST_F(CloudObjectTest, AnObjectWhoseFileIsBehindItsLogDropsTheLoggedChanges)
{
    StrongPtr<IValue> data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1));
    ASSERT_TRUE(m_save->SaveLocalChanges());
    const std::string before = m_platform->Files()[PathOf(c_saveFile)];
    m_user->BeginTransaction();
    m_user->EndTransaction();
    // As after a kill between the log's save and the object's.
    m_platform->Files()[PathOf(c_saveFile)] = before;
    MakeClient();
    EXPECT_FALSE(m_save->HasLocalChanges());
    EXPECT_TRUE(SameJson(Stored(c_saveFile)["take"], "1"));
    EXPECT_EQ(MemberText(*Data(*m_save), "gameCount"), "1");
    // The counter goes on from the log's: the next take is not mistaken for an old one.
    data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1));
    m_user->BeginTransaction();
    m_user->EndTransaction();
    MakeClient();
    EXPECT_EQ(MemberText(*Data(*m_save), "gameCount"), "2");
    EXPECT_EQ(m_user->GetTransactionLog()->GetBatches().size(), 2u);
}

TEST_F(CloudObjectTest, TheLoggedTakeOutlivesANewServiceIdAndTheLogsReload)
{
    StrongPtr<IValue> data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1));
    ASSERT_TRUE(m_save->SaveLocalChanges());
    const std::string before = m_platform->Files()[PathOf(c_saveFile)];
    m_user->BeginTransaction();
    m_user->EndTransaction();
    ASSERT_TRUE(m_user->SetAuthToken("token", "a9", false));
    m_platform->Files()[PathOf(c_saveFile)] = before;
    MakeClient();
    EXPECT_FALSE(m_save->HasLocalChanges());
    JsonValue entry;
    m_user->GetTransactionLog()->GetBatches()[0]->Write(&entry);
    EXPECT_EQ(Text(entry["transactionals"][0]["obj"]), R"(["a9","save"])");
    EXPECT_EQ(MemberText(entry["transactionals"][0], "take"), "1");
}

TEST_F(CloudObjectTest, SynchronisedDataReachesTheObjectsAndTheirCrcsGoBack)
{
    Store("UserData.json", R"({"cloudObjectData":{"a1":{"save":{"data":{"gameCount":4},"meta":{"~":0},"crc":9}},)"
                           R"("p2":{"medals":{"data":{"gold":1},"crc":3}},"p3":{"unknown":{"data":{}}},)"
                           R"("p4":"not an owner"}})");
    MakeClient();
    EXPECT_TRUE(SameJson(*Data(*m_save), R"({"gameCount":4})"));
    EXPECT_EQ(m_save->GetLastCrc(), 9u);
    StrongPtr<CloudObject> medals = m_objects->GetObject("p2", "medals", false);
    ASSERT_NE(medals.Get(), nullptr);
    EXPECT_TRUE(medals->IsSyncObject());
    EXPECT_TRUE(SameJson(*Data(*medals), R"({"gold":1})"));

    StrongPtr<IValue> data = Data(*medals);
    ASSERT_TRUE(medals->Atomic(&(*data)["gold"], Aerie::CLOUDOPERATION_ADD, 1));
    JsonValue crcs;
    StrongPtr<Aerie::TransactionBatch> batch =
        m_client->GetSyncObjectStore()->TakePendingTransactions(m_user.Get(), true, 4, &crcs);
    EXPECT_TRUE(SameJson(crcs, R"({"a1":{"save":9},"p2":{"medals":3}})"));
    ASSERT_NE(batch.Get(), nullptr);
    EXPECT_EQ(batch->GetResetCount(), 4u);
    JsonValue entry;
    batch->WriteForSync(&entry);
    EXPECT_TRUE(SameJson(entry["transactionals"], R"([{"obj":["p2","medals"],"op":"update","type":"cloudObject","value":[20,"gold",1]}])"));
}

TEST_F(CloudObjectTest, AUserWithoutAServiceIdKeepsItsChangesUntilItsObjectsAreFiledUnderOne)
{
    StrongPtr<Aerie::User> guest = m_client->GetUser("u2");
    StrongPtr<Aerie::UserCloudObjects> objects = m_client->GetCloudObjectSystem()->GetUserObjects(guest.Get());
    StrongPtr<CloudObject> save = objects->GetUserObject("save");
    StrongPtr<IValue> data = Data(*save);
    ASSERT_TRUE(save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1));
    guest->BeginTransaction();
    guest->EndTransaction();
    EXPECT_TRUE(guest->GetTransactionLog()->GetBatches().empty());
    EXPECT_TRUE(save->HasLocalChanges());

    ASSERT_TRUE(guest->SetAuthToken("token", "b1", false));
    EXPECT_EQ(save->GetOwnerId(), "b1");
    EXPECT_EQ(objects->GetUserObject("save").Get(), save.Get());
    guest->BeginTransaction();
    guest->EndTransaction();
    ASSERT_EQ(guest->GetTransactionLog()->GetBatches().size(), 1u);
    JsonValue entry;
    guest->GetTransactionLog()->GetBatches()[0]->WriteForSync(&entry);
    EXPECT_TRUE(SameJson(entry["transactionals"][0]["obj"], R"(["b1","save"])"));
}

TEST_F(CloudObjectTest, ClearingTheUserResetsItsObjectsButKeepsTheTakeCounter)
{
    StrongPtr<IValue> data = Data(*m_save);
    ASSERT_TRUE(m_save->Atomic(&(*data)["gameCount"], Aerie::CLOUDOPERATION_ADD, 1));
    m_save->ApplyServerValue(Parse(R"({"data":{"gameCount":5},"crc":4})"), Aerie::ChangeSource_Sync);
    m_user->ClearUserData();
    EXPECT_TRUE(SameJson(*Data(*m_save), "null"));
    EXPECT_EQ(m_save->GetLastCrc(), 0u);
    EXPECT_TRUE(SameJson(Stored(c_saveFile), R"({"take":1})"));
    // The change taken before the reset still waits in the log, once.
    MakeClient();
    EXPECT_FALSE(m_save->HasLocalChanges());
    EXPECT_EQ(m_user->GetTransactionLog()->GetBatches().size(), 2u);
}

} // namespace
