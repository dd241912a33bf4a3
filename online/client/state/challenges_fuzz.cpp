// Feeds a text as the user's synchronised "challenges" and rebuilds the working data twice, then
// walks the lists, instances and rewards and checks the sponsors: nothing may crash, and every
// instance a list hands out must be the one filed under its hash.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/social/reward.h"
#include "online/client/state/challenge_instance.h"
#include "online/client/state/challenges.h"

namespace
{

// An input can name a challenge with a difficulty ("a"), one without metadata ("b"), a retired one
// ("r") or, with another id, an unknown one.
const char* const c_definitions = R"([{"referenceId":"a","challengeMetaData":{"difficulty":1}},
  {"referenceId":"b"},{"referenceId":"r","retired":true}])";

// A broken rule ends in abort(), which the fuzzer reports like a crash. Each lookup adds a
// reference, so each result is adopted; otherwise every step would leak one.
void Walk(Aerie::ChallengeList& list)
{
    for (int32_t i = 0; i < list.GetChallengeInstanceCount(); ++i)
    {
        Aerie::StrongPtr<Aerie::ChallengeInstance> instance =
            Aerie::StrongPtr<Aerie::ChallengeInstance>::Adopt(list.GetChallengeInstance(i));
        Aerie::StrongPtr<Aerie::ChallengeInstance> byHash =
            Aerie::StrongPtr<Aerie::ChallengeInstance>::Adopt(list.GetChallengeInstance(instance->GetHash()));
        if (!instance || byHash.Get() != instance.Get())
            std::abort();
        instance->GetInstanceId();
        instance->IsPendingRemoval();
        for (int32_t r = 0; r < instance->GetRewardCount(); ++r)
        {
            Aerie::StrongPtr<Aerie::IReward> reward =
                Aerie::StrongPtr<Aerie::IReward>::Adopt(instance->GetReward(r));
            int32_t amount = 0;
            // Asks for the amount by position, then again by the name that position gave, so both
            // lookups run on the same reward.
            for (uint32_t a = 0; a < reward->GetRewardCount(); ++a)
                reward->GetRewardAmount(reward->GetRewardAt(a, &amount), &amount);
            // A reward reached by position must also be found by its provider and id. Only a
            // result is required, not the same record.
            Aerie::StrongPtr<Aerie::IReward> found = Aerie::StrongPtr<Aerie::IReward>::Adopt(
                instance->FindReward(reward->GetProvider(), reward->GetId()));
            if (!found)
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The fuzzer's bytes carry no terminator, so they are copied into a string. Parse gets a C
    // string, so text after an embedded zero byte is not read.
    const std::string input(reinterpret_cast<const char*>(data), size);
    Aerie::JsonValue challenges;
    // Text that is not JSON is dropped here, before the cost of making a client.
    if (!challenges.Parse(input.c_str()))
        return 0;
    // A client per input: the challenge system keeps every user it has seen.
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "fuzz");
    Aerie::JsonValue definitions;
    definitions.Parse(c_definitions);
    client->GetChallengeSystem()->ApplyStaticData(definitions);
    Aerie::StrongPtr<Aerie::User> user = client->GetUser("f");
    user->GetUserDataFile()->GetData()["challenges"].Assign(challenges);
    // The first rebuild makes the instances and removes unknown entries; the second meets what the
    // first left behind.
    user->RebuildWorkingData(0);
    user->RebuildWorkingData(2);
    Aerie::StrongPtr<Aerie::UserChallenges> state = Aerie::StrongPtr<Aerie::UserChallenges>::Adopt(
        client->GetChallengeSystem()->GetUserChallenges(user.Get()));
    Aerie::StrongPtr<Aerie::ChallengeList> active =
        Aerie::StrongPtr<Aerie::ChallengeList>::Adopt(state->GetActiveChallenges());
    Aerie::StrongPtr<Aerie::ChallengeList> completed =
        Aerie::StrongPtr<Aerie::ChallengeList>::Adopt(state->GetCompletedChallenges());
    Walk(*active);
    Walk(*completed);
    state->CheckSponsors();
    // CheckSponsors can take sponsor records out of the active instances, so their rewards are
    // walked again to see that positions and lookups still agree.
    Walk(*active);
    state->CollectProgressTransactions();
    return 0;
}
