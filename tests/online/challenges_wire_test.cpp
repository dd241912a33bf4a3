// Challenges over the Linux platform against the loopback service: the definitions and object sets
// of the static data, a held challenge's progress going up with game.sync and the service's copy
// coming back, sponsors whose images lie on the content server, and rewards the reply reports as
// given.

#include "online/adapters/platform/aerie_platform.h"
#include "online/client/client.h"
#include "online/client/cloud/cloud_object.h"
#include "online/client/core/device_clock.h"
#include "online/client/download_manager.h"
#include "online/client/social/object_sets.h"
#include "online/client/social/reward.h"
#include "online/client/state/challenge_instance.h"
#include "online/client/state/challenges.h"
#include "online/client/static_data.h"
#include "online/client/transport/authentication.h"
#include "online/client/user/user.h"
#include "tests/online/wire_fixture.h"

#include <ctime>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace
{

using Aerie::ChallengeInstance;
using Aerie::StrongPtr;
using Aerie::User;
using wire::ToJson;

// Made here, not taken from anywhere: the client stores the bytes without reading them.
std::string SmallPng()
{
    // The lengths are given because the bytes contain zeros: built from the bare literal, the
    // second string would end before its first byte. The parts make 8 + 21 = 29 bytes.
    return std::string("\x89PNG\r\n\x1a\n", 8) +
           std::string("\0\0\0\rIHDR\0\0\0\1\0\0\0\1\x08\x06\0\0\0", 21);
}
std::string SmallJpeg()
{
    // Counted for the same reason: without the 22 the string would stop at the zero after its
    // fourth byte.
    return std::string("\xFF\xD8\xFF\xE0\0\x10JFIF\0\1\1\0\0\1\0\1\0\0\xFF\xD9", 22);
}

// One journal can listen to several instances at once, so each sponsor event is written with the
// hash of its instance. Image outcomes go to a list of their own and carry no hash, which suits a
// test with a single instance.
class SponsorJournal : public Aerie::IChallengeInstanceListener
{
public:
    void OnSponsorAvailable(ChallengeInstance* instance) override { Add("available", instance); }
    // The reward's id joins the line, so the sponsor "late" on challenge 4 reads "4 expired late".
    void OnSponsorExpired(ChallengeInstance* instance, Aerie::IReward* reward) override
    {
        Add(std::string("expired ") + reward->GetId(), instance);
    }
    // Writes the image size's number and whether a path came with it: "0 file" is size 0 with a
    // path, while a null path would read "none".
    void OnSponsorImageDownloaded(ChallengeInstance*, int32_t size, const char* path) override
    {
        m_images.push_back(std::to_string(size) + (path ? " file" : " none"));
    }
    void Add(const std::string& event, ChallengeInstance* instance)
    {
        m_events.push_back(std::to_string(instance->GetHash()) + " " + event);
    }
    std::vector<std::string> m_events;
    std::vector<std::string> m_images;
};

// Writes the list's kind, the instance's hash and the reward's id, so a reward told for the wrong
// list or challenge shows in the comparison.
class RewardJournal : public Aerie::IUserChallengesListener
{
public:
    void OnRewardReceived(Aerie::UserChallenges*, Aerie::ChallengeList* list, ChallengeInstance* instance,
                          Aerie::IReward* reward) override
    {
        m_rewards.push_back(std::to_string(list->GetKind()) + " " + std::to_string(instance->GetHash()) +
                            " " + reward->GetId());
    }
    std::vector<std::string> m_rewards;
};

// Keeps the error code of each finished synchronisation; SyncNow reads the last one.
class SyncResult : public Aerie::IUserListener
{
public:
    void OnSynchronize(User*, int32_t error, const char*) override { m_results.push_back(error); }
    std::vector<int32_t> m_results;
};

// Gives each test a logged-in guest whose static data has arrived. A test typically writes a
// challenges section into the service's account, calls SyncNow to bring it to the client, acts on
// the instances and synchronises again to see what went up.
class ChallengesWire : public wire::ClientOverLinux<>
{
protected:
    void SetUp() override
    {
        m_patience = 30;
        // A fatal failure inside StartPeer would only leave that function; the macro makes it end
        // SetUp too, before a client is started against no service.
        ASSERT_NO_FATAL_FAILURE(StartPeer("online-challenges-wire", true));
        StartClient("challenges-device", "challenges-build");
        m_user = m_client->CreateUser(nullptr);
        StrongPtr<Aerie::AuthenticationRequest> guest =
            m_client->GetAuthenticationSystem()->CreateGuestLogin(m_user.Get());
        ASSERT_EQ(Run(*guest), Aerie::AuthenticationState_Succeeded);
        // The definitions come with the static data and its downloads, so a test that began
        // earlier could find no challenges or object sets.
        ASSERT_TRUE(PumpUntil(
            [&] {
                return !m_client->GetStaticData()->IsUpdatePending() &&
                       !m_client->GetDownloadManager()->IsBusy();
            }));
        // Known only after the login; it is the key under which the tests read and write the
        // account on the service.
        m_account = m_user->GetAerieId();
        ASSERT_FALSE(m_account.empty());
    }
    // The challenges and the user are let go before the base class takes down what they came from.
    // The device clock is not part of the fixture, so one set by a test would otherwise still run
    // in the next.
    void TearDown() override
    {
        m_challenges = nullptr;
        m_user = nullptr;
        Aerie::SetDeviceClock(nullptr, nullptr);
        wire::ClientOverLinux<>::TearDown();
    }

    // Runs one full synchronisation and returns true only if it ended in time with error 0. The
    // listener lives in this function, so it is taken off the user on a timeout as well, before it
    // goes.
    bool SyncNow()
    {
        StrongPtr<SyncResult> result(new SyncResult());
        m_user->AddListener(result.Get());
        m_user->Synchronize(true);
        // Waits for the user to be idle too, so the next step does not start while this
        // synchronisation is still being worked off.
        const bool done = PumpUntil([&] { return !result->m_results.empty() && !m_user->IsBusy(); });
        m_user->RemoveListener(result.Get());
        return done && result->m_results.back() == 0;
    }

    // Fetched on first use and then kept, so listeners added and changes made through it in one
    // test all meet the same object until TearDown drops it.
    Aerie::UserChallenges& Challenges()
    {
        if (!m_challenges)
            m_challenges = StrongPtr<Aerie::UserChallenges>::Adopt(
                m_client->GetChallengeSystem()->GetUserChallenges(m_user.Get()));
        return *m_challenges;
    }
    // Asks for the active list afresh on each call, so comparing two results by pointer shows
    // whether a synchronisation replaced the instance. The list is released on return while the
    // instance is kept by the caller.
    StrongPtr<ChallengeInstance> Active(uint32_t hash)
    {
        StrongPtr<Aerie::ChallengeList> list =
            StrongPtr<Aerie::ChallengeList>::Adopt(Challenges().GetActiveChallenges());
        return StrongPtr<ChallengeInstance>::Adopt(list->GetChallengeInstance(hash));
    }
    Json::Value PeerChallenges() { return m_peer->Account(m_account)["userData"]["challenges"]; }
    // The operation types of every batch the last game.sync carried.
    std::vector<std::string> LastSyncTypes()
    {
        // Each entry is type and operation, such as "challenge add". An empty result means that
        // the last game.sync had nothing pending, or that there was none.
        std::vector<std::string> types;
        const std::vector<Json::Value> syncs = Calls("game", "sync");
        if (syncs.empty())
            return types;
        // Only the last call counts; batches and their operations are flattened in the order sent,
        // so callers that do not care about that order sort the result.
        for (const Json::Value& batch : syncs.back()["params"][3]["transactionsPending"])
            for (const Json::Value& operation : batch["transactionals"])
                types.push_back(operation["type"].asString() + " " + operation["op"].asString());
        return types;
    }
    // Broken JSON fails the test through EXPECT but still returns, so the caller carries on with
    // whatever was read.
    static Json::Value Parse(const std::string& text)
    {
        Json::Value value;
        std::istringstream stream(text);
        Json::CharReaderBuilder builder;
        std::string errors;
        EXPECT_TRUE(Json::parseFromStream(builder, stream, &value, &errors)) << errors;
        return value;
    }
    // Seconds of the system's clock, from which a test can make an expiry that has already passed.
    static uint32_t PeerNow() { return static_cast<uint32_t>(std::time(nullptr)); }

    StrongPtr<User> m_user;
    std::string m_account;
    StrongPtr<Aerie::UserChallenges> m_challenges;
};

TEST_F(ChallengesWire, TheStaticDataBringsDefinitionsAndObjectSets)
{
    Aerie::ChallengeSystem* system = m_client->GetChallengeSystem();
    ASSERT_EQ(system->GetChallengeCount(), 2);
    StrongPtr<Aerie::IChallenge> retired =
        StrongPtr<Aerie::IChallenge>::Adopt(system->GetChallenge("old_jumps"));
    ASSERT_TRUE(retired);
    EXPECT_EQ(retired->GetDifficulty(), 3);
    Aerie::ObjectSetSystem* sets = m_client->GetObjectSetSystem();
    ASSERT_EQ(sets->GetObjectSetCount(), 2u);
    // Fetched by name, while its members are read by index from 0, so index 1 is the second of the
    // two hats.
    StrongPtr<Aerie::IObjectSet> hats = StrongPtr<Aerie::IObjectSet>::Adopt(sets->GetObjectSet("hats"));
    ASSERT_TRUE(hats);
    ASSERT_EQ(hats->GetInstanceCount(), 2u);
    EXPECT_STREQ(hats->GetInstance(1), "blue_cap");
}

// Follows one held instance through a round trip: three kinds of change go up in one
// synchronisation, the service's copy comes back, and the pointers taken before must still be
// good.
TEST_F(ChallengesWire, ProgressAndNewChallengesTravelAndTheHostKeepsItsInstance)
{
    // The service starts the progress at n = 1, to which the client adds 2 below.
    m_peer->SetSection(m_account, "challenges", Parse(R"({"active":{"77":{"referenceId":"run_far","hash":77,
        "instanceId":3,"description":{"goal":10},"progress":{"crc":0,"data":{"n":1},"meta":null}}}})"));
    ASSERT_TRUE(SyncNow());
    StrongPtr<ChallengeInstance> held = Active(77);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->GetInstanceId(), 3);
    StrongPtr<Aerie::CloudObject> progress = StrongPtr<Aerie::CloudObject>::Adopt(held->GetProgressObject());
    {
        StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(progress->GetValue());
        // Sent as an addition, not as a new value: the service works out 1 + 2 = 3 on its own
        // copy, which is what is checked after the synchronisation.
        ASSERT_TRUE(progress->Atomic(&(*value)["n"], Aerie::CLOUDOPERATION_ADD, int32_t{2}));
    }
    // The shared meta object goes up as an operation of its own.
    StrongPtr<Aerie::CloudObject> meta =
        StrongPtr<Aerie::CloudObject>::Adopt(Challenges().GetMetaDataObject());
    {
        StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(meta->GetValue());
        // Neither the seeded section nor the test gives "seen" a value beforehand, so the
        // condition meets a missing member and the service must end up with 4.
        ASSERT_TRUE(meta->ConditionalSet(&(*value)["seen"], Aerie::CLOUDCONDITION_EQUAL, int32_t{4}));
        ASSERT_TRUE(meta->SaveLocalChanges());
    }
    m_user->BeginTransaction();
    StrongPtr<Aerie::IChallenge> coins =
        StrongPtr<Aerie::IChallenge>::Adopt(m_client->GetChallengeSystem()->GetChallenge("collect_coins"));
    // Adding takes two steps: the pending challenge has its description filled in first, and
    // AddChallenge then turns it into an instance.
    StrongPtr<Aerie::IPendingChallenge> pending =
        StrongPtr<Aerie::IPendingChallenge>::Adopt(Challenges().PrepareChallengeForAdd(coins.Get()));
    (*pending->GetDescriptionObject())["amount"] = 500;
    StrongPtr<ChallengeInstance> added =
        StrongPtr<ChallengeInstance>::Adopt(Challenges().AddChallenge(pending.Get()));
    m_user->EndTransaction();
    ASSERT_TRUE(added);

    ASSERT_TRUE(SyncNow());
    std::vector<std::string> types = LastSyncTypes();
    // The test asks which operations went up, not in which order, so they are sorted first.
    std::sort(types.begin(), types.end());
    EXPECT_EQ(types, (std::vector<std::string>{"challenge add", "challengeProgress update",
                                               "challengeSystemMeta update"}));
    const Json::Value copy = PeerChallenges();
    EXPECT_EQ(copy["meta"]["data"]["seen"].asInt(), 4) << copy;
    EXPECT_EQ(copy["active"]["77"]["progress"]["data"]["n"].asInt(), 3) << copy;
    EXPECT_TRUE(copy["active"][std::to_string(added->GetHash())].isObject()) << copy;
    // The service's copy came back; the host's instance is the same object, holding the progress.
    EXPECT_EQ(Active(77).Get(), held.Get());
    // Read through the progress object taken before the synchronisation, so it shows that the old
    // handle sees the merged value.
    StrongPtr<Aerie::IValue> value = StrongPtr<Aerie::IValue>::Adopt(progress->GetValue());
    EXPECT_EQ(ToJson(*value)["n"].asInt(), 3);
    EXPECT_TRUE(Active(added->GetHash()));
    // Nothing taken twice.
    ASSERT_TRUE(SyncNow());
    // An addition left pending would go up again here and make n 5 instead of 3.
    EXPECT_TRUE(LastSyncTypes().empty());
}

// Five challenges with one sponsor each cover the outcomes: 1 has both images, 2 asks for its
// small image under a name in capitals, 3 for one that does not exist, 4 is confirmed but expired,
// and 5 names no small image. Only the first may stay.
TEST_F(ChallengesWire, SponsorsAreConfirmedOrCancelledByTheirImagesAndExpire)
{
    m_peer->SetContent("icon.png", SmallPng());
    m_peer->SetContent("small.jpg", SmallJpeg());
    const std::string icon = m_peer->ContentUrl("icon.png");
    const std::string small = m_peer->ContentUrl("small.jpg");
    const std::string missing = m_peer->ContentUrl("missing.png");
    // The content was set as small.jpg, so this address differs from a good one only in the case
    // of its ending.
    const std::string capitals = m_peer->ContentUrl("small.JPG");
    const std::string past = std::to_string(PeerNow() - 100);
    // Builds one member of the active object, keyed by its hash: entry(4, ...) gives
    // "4":{...,"hash":4,...,"sponsors":[...]}. The sponsor's JSON goes in unchanged.
    const auto entry = [](int hash, const std::string& sponsor)
    {
        return "\"" + std::to_string(hash) + R"(":{"referenceId":"run_far","hash":)" + std::to_string(hash) +
               R"(,"instanceId":1,"description":{"n":)" + std::to_string(hash) + R"(},"sponsors":[)" +
               sponsor + "]}";
    };
    const std::string json =
        "{\"active\":{" +
        entry(1, R"({"id":"ok","image":{"icon":")" + icon + R"(","small":")" + small + R"("}})") + "," +
        entry(2, R"({"id":"caps","image":{"icon":")" + icon + R"(","small":")" + capitals + R"("}})") + "," +
        entry(3, R"({"id":"gone","image":{"icon":")" + icon + R"(","small":")" + missing + R"("}})") + "," +
        entry(4, R"({"id":"late","confirmed":true,"expireUTC":)" + past + "}") + "," +
        entry(5, R"({"id":"nosmall","image":{"icon":")" + icon + R"("}})") + "}}";
    m_peer->SetSection(m_account, "challenges", Parse(json));
    ASSERT_TRUE(SyncNow());
    StrongPtr<SponsorJournal> journal(new SponsorJournal());
    std::vector<StrongPtr<ChallengeInstance>> instances;
    // Hashes run from 1 and the vector from 0, so challenge 4 is instances[3] below.
    for (uint32_t hash = 1; hash <= 5; ++hash)
    {
        instances.push_back(Active(hash));
        ASSERT_TRUE(instances.back()) << hash;
        instances.back()->AddListener(journal.Get());
    }
    // The sponsor is known but its images are not there yet, so it does not count as a reward.
    EXPECT_EQ(instances[0]->GetRewardCount(), 0);
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            // Called on every turn of the wait, because the state of the downloads is taken up by
            // this check; the loop ends when one sponsor is confirmed and the other four records
            // are gone.
            Challenges().CheckSponsors();
            return instances[0]->GetRewardCount() == 1 && instances[1]->GetRecordCount() == 0 &&
                   instances[2]->GetRecordCount() == 0 && instances[3]->GetRecordCount() == 0 &&
                   instances[4]->GetRecordCount() == 0;
        }));
    std::vector<std::string> events = journal->m_events;
    std::sort(events.begin(), events.end());
    // The sponsors of 2, 3 and 5 go without either event; only a sponsor that became available or
    // ran out is told.
    EXPECT_EQ(events, (std::vector<std::string>{"1 available", "4 expired late"}));
    StrongPtr<Aerie::IReward> sponsor = StrongPtr<Aerie::IReward>::Adopt(instances[0]->GetReward(0));
    ASSERT_NE(sponsor->GetImageFilePath(Aerie::REWARDIMAGE_SMALL), nullptr);
    EXPECT_NE(std::string(sponsor->GetImageFilePath(Aerie::REWARDIMAGE_SMALL)).find("sponsors/"),
              std::string::npos);
    // The path is relative to the client's folder, and the stored bytes must equal those the
    // service gave out.
    EXPECT_EQ(wire::ReadFile(m_dir / "client" / sponsor->GetImageFilePath(Aerie::REWARDIMAGE_SMALL)),
              SmallJpeg());

    // The next sync carries one confirmation and four cancellations; the service's copy follows.
    ASSERT_TRUE(SyncNow());
    std::vector<std::string> types = LastSyncTypes();
    std::sort(types.begin(), types.end());
    // Expiry goes up as a cancellation too, so the four are challenges 2, 3, 4 and 5.
    EXPECT_EQ(types, (std::vector<std::string>{"challenge cancelSponsors", "challenge cancelSponsors",
                                               "challenge cancelSponsors", "challenge cancelSponsors",
                                               "challenge confirmSponsors"}));
    const Json::Value copy = PeerChallenges();
    EXPECT_TRUE(copy["active"]["1"]["sponsors"][0]["confirmed"].asBool()) << copy;
    EXPECT_TRUE(copy["active"]["2"]["sponsors"].isNull()) << copy;
    // The service's copy has replaced the local state by now; the sponsor must still count as a
    // reward and the instance must be the same object.
    EXPECT_EQ(instances[0]->GetRewardCount(), 1);
    EXPECT_EQ(Active(1).Get(), instances[0].Get());
}

TEST_F(ChallengesWire, ASponsorImageStalledPastItsDownloadTimeIsCancelled)
{
    // Static because the clock is a plain function pointer, and a lambda converts to one only if
    // it captures nothing.
    static int64_t s_step = 0;
    // A static keeps its value between runs in one process, so a repeated test would otherwise
    // start 31 seconds ahead.
    s_step = 0;
    // The real time plus a step that the test moves, so half a minute passes without waiting for
    // it.
    Aerie::SetDeviceClock([](void*) -> int64_t { return static_cast<int64_t>(std::time(nullptr)) + s_step; },
                          nullptr);
    m_peer->SetContent("icon.png", SmallPng());
    // Only requests for slow.png stall; the icon is served as usual, which separates the two
    // images.
    Peers::OnlineFaultPlan stall;
    stall.m_fault = Peers::OnlineFault::Stall;
    stall.m_path = "slow.png";
    m_peer->AddFault(stall);
    const std::string json = R"({"active":{"9":{"referenceId":"run_far","hash":9,"description":{},"sponsors":[
        {"id":"slow","image":{"icon":")" +
                             m_peer->ContentUrl("icon.png") + R"(","small":")" +
                             m_peer->ContentUrl("slow.png") + R"("}}]}}})";
    m_peer->SetSection(m_account, "challenges", Parse(json));
    ASSERT_TRUE(SyncNow());
    StrongPtr<ChallengeInstance> instance = Active(9);
    ASSERT_TRUE(instance);
    StrongPtr<SponsorJournal> journal(new SponsorJournal());
    instance->AddListener(journal.Get());
    // The icon arrives and the small image is asked for; the service never answers it.
    ASSERT_TRUE(PumpUntil(
        [&]
        {
            Challenges().CheckSponsors();
            return journal->m_images.size() == 1;
        }));
    EXPECT_EQ(journal->m_images[0], "0 file");
    // Further rounds at an unmoved clock must not give the sponsor up, however often it is
    // checked.
    for (int i = 0; i < 20; ++i)
    {
        m_client->Update();
        Challenges().CheckSponsors();
    }
    EXPECT_EQ(instance->GetRecordCount(), 1u);
    // 28 s of server time later it still waits; past 30 s it counts as failed.
    s_step = 28;
    Challenges().CheckSponsors();
    // The real clock runs on beneath the step, so 28 leaves about two seconds for the test itself
    // before the limit is reached.
    EXPECT_EQ(instance->GetRecordCount(), 1u);
    s_step = 31;
    // No client update comes between the step and this call, so the check alone, by the clock,
    // ends the wait.
    Challenges().CheckSponsors();
    EXPECT_EQ(instance->GetRecordCount(), 0u);
    // The cancel cut the record from its instance before its image outcome was told.
    EXPECT_EQ(journal->m_images, (std::vector<std::string>{"0 file"}));
    // A sponsor cancelled before it was confirmed was neither available nor expired, so neither
    // event is told.
    EXPECT_TRUE(journal->m_events.empty());
    ASSERT_TRUE(SyncNow());
    EXPECT_EQ(LastSyncTypes(), (std::vector<std::string>{"challenge cancelSponsors"}));
}

TEST_F(ChallengesWire, TheReplysGivenRewardsReachTheListeners)
{
    // A completed challenge with two rewards that differ in provider, brought to the client before
    // the listener is added.
    m_peer->SetSection(m_account, "challenges",
                       Parse(R"({"complete":{"40":{"referenceId":"collect_coins","hash":40,
        "description":{},"rewards":[{"id":"gift","provider":"beintoo","rewards":{"coins":50}},
                                    {"id":"other","provider":"elsewhere"}]}}})"));
    ASSERT_TRUE(SyncNow());
    StrongPtr<RewardJournal> journal(new RewardJournal());
    Challenges().AddListener(journal.Get());
    // Of the five entries only the first fits: "other" has a different provider, 41 is a challenge
    // the user does not hold, 0 matches none, and "x" is not an object and must be passed over.
    m_peer->SetRewardsGiven(m_account,
                            Parse(R"([{"challengeHash":40,"id":"gift"},{"challengeHash":40,"id":"other"},
        {"challengeHash":41,"id":"gift"},{"challengeHash":0,"id":"gift"},"x"])"));
    // The given rewards travel in this reply, so the listener has heard them by the time SyncNow
    // returns.
    ASSERT_TRUE(SyncNow());
    // Only the reward of the given provider on a completed challenge the user holds.
    EXPECT_EQ(journal->m_rewards, (std::vector<std::string>{"1 40 gift"}));
}

} // namespace
