// Other players' cloud objects over the Linux platform against the loopback service: fetched,
// changed locally and pushed, a failed push sent again with newer changes behind it, one player's
// object throttled, the objects of the friends who play fetched and pushed with the friend list,
// and sync objects refused.

#include "online/client/cloud/cloud_object_system.h"
#include "online/client/social/friends.h"
#include "tests/online/social_wire_fixture.h"

namespace
{

using namespace social_wire;
using Aerie::CloudObject;

// The tests make cloud object calls on the client and check two things: what the listener heard
// and what the loopback service was sent. ObjectJournal turns each callback into one line of text,
// Await makes a call and returns its answer without the call id, and LastParams reads a request
// back out of the peer's log. A finished answer reads as error code then message, so a plain
// success is "0 null". Calls have to run one at a time, because Await clears the journal before
// each call and looks only at the last line heard.
class ObjectJournal : public Aerie::ICloudObjectListener
{
public:
    void OnObjectsUpdated(Aerie::UserCloudObjects*, uint32_t id, int32_t error, const char* message) override
    {
        // The id comes first so that Await can match the answer to its call: call 7 failing with
        // error 4 and the word busy is stored as "7 4 busy".
        m_heard.push_back(std::to_string(id) + " " + std::to_string(error) + " " + Said(message));
    }
    void OnPlayerObjectUpdated(Aerie::UserCloudObjects*, Aerie::ICloudObject* object, uint32_t id, int32_t error,
                               const char* message) override
    {
        // Whether an object was handed over is added as a last word, so a fetch that succeeds
        // without an object reads differently from one that brings it.
        m_heard.push_back(std::to_string(id) + " " + std::to_string(error) + " " + Said(message) +
                          (object ? " object" : " none"));
    }
    std::vector<std::string> m_heard;
};

class CloudCallsWire : public SocialWire
{
protected:
    // Starts one call, pumps until the listener hears something, and returns the answer with the
    // id cut off. An answer that carries another call's id fails the test here rather than passing
    // for this one.
    std::string Await(ObjectJournal& journal, const std::function<void(uint32_t*)>& call)
    {
        // Clearing comes before the call, so an answer given during the call itself is kept and an
        // older one can't satisfy the wait.
        journal.m_heard.clear();
        uint32_t id = 0;
        call(&id);
        EXPECT_TRUE(PumpUntil([&] { return !journal.m_heard.empty(); }));
        const std::string heard = journal.m_heard.empty() ? "nothing" : journal.m_heard.back();
        const std::string prefix = std::to_string(id) + " ";
        EXPECT_EQ(heard.rfind(prefix, 0), 0u) << heard << " is not the call " << id;
        // If nothing was heard the text is "nothing", which may be shorter than the prefix. The
        // min keeps substr from throwing then, and the caller's own comparison fails as well.
        return heard.substr(std::min(prefix.size(), heard.size()));
    }
    // Walks the whole log and lets each match replace the one before, so the latest call wins. The
    // result is a null value if the method was never called. Read it before making the next call
    // of the same method.
    Json::Value LastParams(const char* method)
    {
        Json::Value params;
        for (const Json::Value& entry : m_peer->Log())
        {
            if (entry["service"].asString() == "cloudObject" && entry["method"].asString() == method)
                params = entry["params"];
        }
        return params;
    }
};

TEST_F(CloudCallsWire, AFriendsObjectIsFetchedChangedAndPushed)
{
    StrongPtr<User> user = Guest();
    const std::string bea = m_peer->CreateAccount();
    m_peer->SetObjectValue(bea, "", "save", "gameCount", Json::Value(3));
    StrongPtr<Aerie::UserCloudObjects> objects = m_client->GetCloudObjectSystem()->GetUserObjects(user.Get());
    StrongPtr<ObjectJournal> journal(new ObjectJournal());
    objects->AddListener(journal.Get());
    StrongPtr<CloudObject> theirs = objects->GetPlayerObject(bea.c_str(), "save");
    ASSERT_TRUE(theirs);

    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateObject(theirs.Get(), id); }), "0 null");
    // With no local changes the update goes out as getObjects, naming the player and the object.
    // Once there are operations to send, the same UpdateObject call goes out as updateObjects.
    EXPECT_EQ(LastParams("getObjects")[3], Parse(("[[\"" + bea + "\", \"save\", 0]]").c_str()));
    EXPECT_EQ(theirs->GetCurrentValue()["data"]["gameCount"].AsInt(), 3);

    // Records an addition rather than a new total, so the service can apply it to its own copy.
    // The value has to stay alive through Atomic, which is given the address of a member inside
    // it. A failed ASSERT leaves only this lambda, not the test.
    const auto add = [&](int32_t amount) {
        StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(theirs->GetValue());
        ASSERT_TRUE(theirs->Atomic(&(*value)["gameCount"], Aerie::CLOUDOPERATION_ADD, amount));
        theirs->SaveLocalChanges();
    };
    add(2);
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateObject(theirs.Get(), id); }), "0 null");
    // The value now is the service's copy as it returned it, the operations applied there.
    EXPECT_EQ(theirs->GetCurrentValue()["data"]["gameCount"].AsInt(), 5);
    EXPECT_TRUE(theirs->GetPendingOperations().IsNull()) << "the reply clears what was sent";

    // A failed push keeps its operations; the next push sends them again, the newer ones behind.
    Peers::OnlineFaultPlan drop;
    drop.m_fault = Peers::OnlineFault::ServiceError;
    drop.m_service = "cloudObject";
    drop.m_method = "updateObjects";
    // One failure only, so the next push gets through.
    drop.m_count = 1;
    drop.m_word = "busy";
    m_peer->AddFault(drop);
    add(10);
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateObject(theirs.Get(), id); }), "4 busy");
    // The peer logs the call even though it fails it. The operations are copied now because the
    // next push becomes the latest updateObjects in the log.
    const Json::Value failed = LastParams("updateObjects")[3][0][2];
    add(100);
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateObject(theirs.Get(), id); }), "0 null");
    const Json::Value resent = LastParams("updateObjects")[3][0][2];
    ASSERT_TRUE(failed.isArray());
    // Strictly more operations than before, which also keeps the index in the loop below inside
    // the resent array.
    ASSERT_GT(resent.size(), failed.size());
    for (Json::ArrayIndex i = 0; i < failed.size(); ++i)
        EXPECT_EQ(resent[i], failed[i]) << "the failed operations come first";
    // 5 + 10 + 100. Losing the failed addition would give 105, and applying it twice would give
    // 125.
    EXPECT_EQ(theirs->GetCurrentValue()["data"]["gameCount"].AsInt(), 115);

    // Sync objects travel with the synchronisation only.
    StrongPtr<CloudObject> mine = objects->GetUserObject("save");
    // The friend's object could be pushed by itself, so the pair shows that a single sync object
    // makes the whole batch fail.
    CloudObject* both[] = {theirs.Get(), mine.Get()};
    const size_t pushes = m_peer->Log().size();
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateObject(mine.Get(), id); }),
              "3 cannot call update on a sync object");
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateObjects(both, 2, id); }),
              "3 cannot call update on a sync object");
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateObjects(both, 0, id); }), "3 no objects to update");
    // All three calls were answered through the listener without a request reaching the service.
    EXPECT_EQ(m_peer->Log().size(), pushes);
    // The journal's handle is released before the one to objects, in reverse order of declaration,
    // so the journal is taken off the list first.
    objects->RemoveListener(journal.Get());
}

// Another player's object is asked for by provider and provider id instead of by account id. The
// refusals with code 3 end in "none": no object is handed over, even when an earlier call already
// fetched it.
TEST_F(CloudCallsWire, APlayersObjectByProviderIdIsThrottled)
{
    StrongPtr<User> user = Guest();
    const std::string bea = m_peer->CreateAccount();
    m_peer->RegisterProvider("sky", "bea-sky", bea);
    m_peer->SetObjectValue(bea, "", "save", "medals", Json::Value(7));
    // Set before the first fetch, so that the second call, made straight after it, comes too
    // early.
    m_peer->SetPlayerObjectTtl(Json::Value(600));
    StrongPtr<Aerie::UserCloudObjects> objects = m_client->GetCloudObjectSystem()->GetUserObjects(user.Get());
    StrongPtr<ObjectJournal> journal(new ObjectJournal());
    objects->AddListener(journal.Get());

    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdatePlayerObject("sky", "bea-sky", "save", id); }),
              "0 null object");
    // The object fetched by provider id is found again under the player's account id, with its
    // value of 7.
    StrongPtr<CloudObject> theirs = objects->GetPlayerObject(bea.c_str(), "save");
    ASSERT_TRUE(theirs);
    EXPECT_EQ(theirs->GetCurrentValue()["data"]["medals"].AsInt(), 7);
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdatePlayerObject("sky", "bea-sky", "save", id); }),
              "3 too early to call again none");
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdatePlayerObject("sky", "", "save", id); }),
              "3 invalid parameters none");
    // The throttle goes by player: an id not asked for before, with the same provider and object
    // name, still gets through and is answered "player not found" instead of "too early".
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdatePlayerObject("sky", "nobody", "save", id); }),
              "4 player not found none");
    // A guest has no friends' objects to ask for.
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateProductFriendsObjects("save", id); }),
              "3 user is a guest");
    objects->RemoveListener(journal.Get());
}

TEST_F(CloudCallsWire, TheFriendsWhoPlayHaveTheirObjectsFetchedAndPushedWithTheList)
{
    StrongPtr<User> user = Guest();
    StrongPtr<AccountJournal> account(new AccountJournal());
    user->AddListener(account.Get());
    // Guests are refused the friends' objects, so the user becomes a registered one first, and the
    // test waits for the answer before making friends.
    user->Register("m@example.org", "pw", "Me", false, false);
    ASSERT_TRUE(PumpUntil([&] { return !account->m_heard.empty(); }));
    user->RemoveListener(account.Get());
    const std::string bea = m_peer->CreateAccount();
    const std::string cal = m_peer->CreateAccount();
    // This setting puts cal among the friends who don't play, while bea, left as created, counts
    // as one who does. Both own a "save", so only the friend list decides whose object travels.
    m_peer->SetPlayer(cal, Parse(R"({"pF": 0})"));
    m_peer->MakeFriends(user->GetAerieId(), bea);
    m_peer->MakeFriends(user->GetAerieId(), cal);
    m_peer->SetObjectValue(bea, "", "save", "gameCount", Json::Value(3));
    m_peer->SetObjectValue(cal, "", "save", "gameCount", Json::Value(9));
    // The list is never fresh, so every call asks the service for it again.
    m_peer->SetFriendsTimes(Json::Value(0), Json::Value(3600));
    StrongPtr<Aerie::UserCloudObjects> objects = m_client->GetCloudObjectSystem()->GetUserObjects(user.Get());
    StrongPtr<ObjectJournal> journal(new ObjectJournal());
    objects->AddListener(journal.Get());

    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateProductFriendsObjects("save", id); }), "0 null");
    Json::Value sent = LastParams("updateProductFriendsObjects");
    // Checked with ASSERT because the parameters are read by position below, up to index 6.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[3], Json::Value(Json::arrayValue)) << "no friend known yet, no object to push";
    EXPECT_EQ(sent[4].asString(), "save");
    StrongPtr<Aerie::Friends> friends = StrongPtr<Aerie::Friends>::Adopt(m_client->GetFriendSystem()->GetFriends(user.Get()));
    EXPECT_EQ(friends->GetFriendCount(Aerie::FriendList_Product), 1u);
    EXPECT_EQ(friends->GetFriendCount(Aerie::FriendList_NonProduct), 1u);
    // No separate fetch was made for bea: her object arrived with the friend list.
    StrongPtr<CloudObject> beas = objects->GetPlayerObject(bea.c_str(), "save");
    ASSERT_TRUE(beas);
    EXPECT_EQ(beas->GetCurrentValue()["data"]["gameCount"].AsInt(), 3);

    // A change to the friend's object travels with the next call and comes back applied; the
    // list's hash goes back to the service, which answers it is up to date.
    {
        StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(beas->GetValue());
        ASSERT_TRUE(beas->Atomic(&(*value)["gameCount"], Aerie::CLOUDOPERATION_ADD, 4));
        beas->SaveLocalChanges();
    }
    EXPECT_EQ(Await(*journal, [&](uint32_t* id) { objects->UpdateProductFriendsObjects("save", id); }), "0 null");
    sent = LastParams("updateProductFriendsObjects");
    // One entry, bea's. Cal's object stays out although it exists on the service.
    ASSERT_EQ(sent[3].size(), 1u);
    EXPECT_EQ(sent[3][0][0].asString(), bea);
    EXPECT_TRUE(sent[3][0][2].isArray()) << "the pending operations are pushed";
    EXPECT_EQ(sent[6].asString(), friends->GetMasterHash());
    // The service's 3 plus the 4 added locally.
    EXPECT_EQ(beas->GetCurrentValue()["data"]["gameCount"].AsInt(), 7);
    EXPECT_TRUE(beas->GetPendingOperations().IsNull());
    EXPECT_EQ(friends->GetFriendCount(Aerie::FriendList_All), 2u) << "an up-to-date list keeps its friends";
    objects->RemoveListener(journal.Get());
}

} // namespace
