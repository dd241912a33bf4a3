// A news reply of 50 posts, ten of them already read on this device, parsed, sorted and saved: it
// runs whenever the feed changed, and must stay well under a millisecond with one file write.

#include <string>

#include "online/client/client.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/social/news.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

#include <benchmark/benchmark.h>

namespace
{

// Publish times come out scattered so that sorting has work to do: posts 0, 1 and 2 get (i * 7919)
// % 1000 = 0, 919 and 838. As 7919 shares no factor with 1000, no two of the 50 posts get the same
// time.
std::string Reply()
{
    std::string text = R"({"hash":"h","news":[)";
    for (int i = 0; i < 50; ++i)
    {
        if (i > 0)
            text += ",";
        const std::string id = std::to_string(i);
        text += R"({"id":"post-)" + id + R"(","title":"Post )" + id + R"(","type":"TEXT","published":)" +
                std::to_string((i * 7919) % 1000) + R"(,"expires":99999,)" +
                (i % 5 == 0 ? R"("read":true,)" : "") + R"("content":{"text":"Some words of the post )" + id +
                R"(","linkRegions":[{"x":1,"y":2,"width":30,"height":40,"link":"game://shop"}]}})";
    }
    return text + "]}";
}

void ParseAndSaveFiftyPosts(benchmark::State& state)
{
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform);
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "bench");
    client->Initialise();
    Aerie::StrongPtr<Aerie::User> user = client->GetUser("bench");
    // GetNewsFeed returns a reference already added for the caller; Adopt takes that one over
    // instead of adding a second, which would never be released.
    Aerie::StrongPtr<Aerie::NewsFeed> feed =
        Aerie::StrongPtr<Aerie::NewsFeed>::Adopt(client->GetNewsSystem()->GetNewsFeed(user.Get()));
    Aerie::JsonValue result;
    // Built and parsed once ahead of the loop, so the measured time is that of OnSyncReply alone.
    result.Parse(Reply().c_str());
    Aerie::JsonValue noError;
    Aerie::ServiceCall call("news", "sync");
    // Read after the client and feed are set up, so writes made during setup stay out of the
    // count.
    const int writesBefore = platform->GetWriteCount();
    int64_t replies = 0;
    for (auto _ : state)
    {
        feed->OnSyncReply(call, &noError, &result);
        ++replies;
    }
    // An average over the run: 200 writes for 200 replies shows as 1.
    state.counters["writes per reply"] =
        static_cast<double>(platform->GetWriteCount() - writesBefore) / static_cast<double>(replies);
    state.counters["posts"] = feed->GetNewsCount();
}
BENCHMARK(ParseAndSaveFiftyPosts)->Unit(benchmark::kMicrosecond);

} // namespace
