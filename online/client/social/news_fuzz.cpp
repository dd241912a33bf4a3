// Feeds a fuzzed document to the news feed twice: as the result of the news sync and as the data
// of "news.json" read back by Load. Nothing may crash, ids are unique and non-empty, the posts come
// newest first, and a feed loaded from what the reply saved holds the same posts.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "online/client/client.h"
#include "online/client/core/log.h"
#include "online/client/json/json_value.h"
#include "online/client/platform/testing/scripted_platform.h"
#include "online/client/scripted_client.h"
#include "online/client/social/news.h"
#include "online/client/transport/service_call.h"
#include "online/client/user/user.h"

namespace
{

void Quiet(const char*) {}

void Check(Aerie::NewsFeed& feed)
{
    std::set<std::string> ids;
    uint32_t previous = UINT32_MAX;
    for (uint32_t i = 0; i < feed.GetNewsCount(); ++i)
    {
        Aerie::StrongPtr<Aerie::News> news = Aerie::StrongPtr<Aerie::News>::Adopt(feed.GetNews(i));
        if (!*news->GetId() || !ids.insert(news->GetId()).second || news->GetPublished() > previous)
            abort();
        previous = news->GetPublished();
        float x = 0, y = 0, w = 0, h = 0;
        for (uint32_t r = 0; r <= news->GetImageRegionCount(); ++r)
            news->GetImageRegion(r, x, y, w, h);
        news->CheckImageLink(x + w / 2, y + h / 2);
    }
    if (feed.GetReadCount() > feed.GetNewsCount())
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Aerie::SetLogHook(&Quiet);
    if (size > (64u << 10))
        return 0;
    const std::string input(reinterpret_cast<const char*>(data), size);
    Aerie::JsonValue result;
    if (!result.Parse(input.c_str()))
        return 0;
    Aerie::StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    Aerie::StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "fuzz");
    client->Initialise();
    Aerie::StrongPtr<Aerie::User> user = client->GetUser("fuzz");
    Aerie::StrongPtr<Aerie::NewsFeed> feed =
        Aerie::StrongPtr<Aerie::NewsFeed>::Adopt(client->GetNewsSystem()->GetNewsFeed(user.Get()));
    Aerie::ServiceCall call("news", "sync");
    Aerie::JsonValue noError;
    feed->OnSyncReply(call, &noError, &result);
    Check(*feed);
    const uint32_t count = feed->GetNewsCount();
    for (uint32_t i = 0; i < count; ++i)
        Aerie::StrongPtr<Aerie::News>::Adopt(feed->GetNews(i))->MarkRead();

    // The file the reply wrote reads back into the same posts.
    feed->Load();
    Check(*feed);
    if (feed->GetNewsCount() != count || feed->GetReadCount() != count)
        abort();
    return 0;
}
