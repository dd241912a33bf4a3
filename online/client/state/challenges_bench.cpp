// The user challenges taking the synchronised "challenges" of 16 active and 16 completed challenges,
// each with a progress object and two sponsors: the instances, their progress and their records are
// taken back and read again, as after every synchronisation.

#include <string>

#include <benchmark/benchmark.h>

#include "online/client/client.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/state/challenges.h"

namespace
{

// One held challenge as a JSON member. The hash is written as the member's key, its "hash", its
// goal and its progress crc, so the key and the "hash" field agree and no two entries built with
// different numbers are alike.
std::string Entry(int hash)
{
    const std::string key = std::to_string(hash);
    return "\"" + key + R"(":{"referenceId":"run","hash":)" + key +
           R"(,"instanceId":1,"ts":0,"engagementRating":2,)" + R"("description":{"goal":)" + key +
           R"(,"kind":"distance"},)" + R"("progress":{"crc":)" + key +
           R"(,"data":{"distance":120,"runs":[1,2,3]},"meta":null},"sponsors":[)" +
           R"({"id":"s1","provider":"p","confirmed":true,"expireUTC":4000000000,"rewards":{"coins":10},)" +
           R"("image":{"icon":"http://cdn/i.png","small":"http://cdn/s.png"}},)" +
           R"({"id":"s2","provider":"p","confirmed":true,"rewards":{"gems":1},"metaData":{"text":"thanks"}}]})";
}

std::string ChallengesText()
{
    // Active entries take the hashes 1 to 16 and completed ones 101 to 116, so no hash is in both
    // lists. The comma goes before each entry but the first of its list.
    std::string text = R"({"active":{)";
    for (int i = 1; i <= 16; ++i)
        text += (i > 1 ? "," : "") + Entry(i);
    text += R"(},"complete":{)";
    for (int i = 101; i <= 116; ++i)
        text += (i > 101 ? "," : "") + Entry(i);
    text += R"(},"meta":{"crc":1,"data":{"seen":3},"meta":null}})";
    return text;
}

void BM_UserChallengesApplyState(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "bench");
    Aerie::JsonValue definitions;
    definitions.Parse(R"([{"referenceId":"run"}])");
    // Must come before the first ApplyState: each entry names "run", and without that definition
    // it would be an unknown challenge.
    client->GetChallengeSystem()->ApplyStaticData(definitions);
    Aerie::StrongPtr<Aerie::User> user = client->GetUser("b1");
    Aerie::StrongPtr<Aerie::UserChallenges> challenges = Aerie::StrongPtr<Aerie::UserChallenges>::Adopt(
        client->GetChallengeSystem()->GetUserChallenges(user.Get()));
    Aerie::JsonValue value;
    value.Parse(ChallengesText().c_str());
    // Applied once before timing, so the loop measures taking instances back and reading them
    // again, not making them for the first time.
    challenges->ApplyState(&value);
    for (auto _ : state)
        challenges->ApplyState(&value);
}
BENCHMARK(BM_UserChallengesApplyState)->Unit(benchmark::kMicrosecond);

} // namespace
