/*
 * Checks two rules of Reward: a request yields one outcome however often it is prompted, and an
 * image name takes nothing readable from its address except a permitted extension. The first test
 * drives a request by hand with chosen times, and delegates that append to vectors show what the
 * record told and how often. The second runs a table of addresses through ImageDestination.
 */
#include "online/client/social/reward.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "online/client/json/json_value.h"
#include "online/client/scripted_client.h"

namespace
{

using Aerie::Reward;
using Aerie::RewardImageRequest;
using Aerie::StrongPtr;

TEST(RewardTest, ACompletionAfterTheTimeoutIsIgnored)
{
    StrongPtr<Aerie::Testing::ScriptedPlatform> platform(new Aerie::Testing::ScriptedPlatform());
    StrongPtr<Aerie::Client> client = Aerie::Testing::MakeScriptedClient(platform.Get(), "gr");
    StrongPtr<Reward> sponsor(new Reward(client.Get(), Aerie::REWARDTYPE_SPONSOR));
    std::vector<std::string> outcomes;
    // Writes each outcome as the size and the path, so a failed small image reads as 1 none.
    sponsor->SetImageDelegate(
        [&outcomes](Reward*, int32_t size, const char* path)
        { outcomes.push_back(std::to_string(size) + (path ? std::string(" ") + path : " none")); });
    std::vector<int32_t> reports;
    sponsor->SetStateDelegate([&reports](Reward*, int32_t report) { reports.push_back(report); });

    const std::string key = std::string(Aerie::GetDownloadFolderName()) + "sponsors/x.png";
    // Built directly instead of through DownloadImage, so no real download takes part and the test
    // alone decides when the request ends.
    StrongPtr<RewardImageRequest> request(
        new RewardImageRequest(sponsor.Get(), Aerie::REWARDIMAGE_SMALL, key, 100));
    // One before the deadline nothing happens; at 100 the request fails, and the check at 101
    // finds it settled.
    request->CheckTimeout(99);
    EXPECT_TRUE(outcomes.empty());
    request->CheckTimeout(100);
    request->CheckTimeout(101);
    request->OnDownloaded(true, key.c_str());
    // One failure, told once; the late file is not taken and confirms nothing.
    EXPECT_EQ(outcomes, (std::vector<std::string>{"1 none"}));
    EXPECT_EQ(reports, (std::vector<int32_t>{Aerie::REWARDREPORT_CANCEL}));
    EXPECT_EQ(sponsor->GetImageFilePath(Aerie::REWARDIMAGE_SMALL), nullptr);
    EXPECT_EQ(sponsor->GetPathState(key), 2);
    EXPECT_FALSE(sponsor->IsConfirmed());

    // A request whose record is gone ignores both its timeout and its completion.
    StrongPtr<RewardImageRequest> orphan(
        new RewardImageRequest(sponsor.Get(), Aerie::REWARDIMAGE_ICON, key, 100));
    // Releases the test's hold on the record, leaving the orphan with a weak pointer that no
    // longer leads anywhere.
    sponsor = nullptr;
    orphan->CheckTimeout(200);
    orphan->OnDownloaded(true, key.c_str());
    EXPECT_EQ(outcomes.size(), 1u);
}

TEST(RewardTest, ImageNamesComeFromTheUrlsDigestAndOneOfFourExtensions)
{
    // A null extension marks an address that must give an empty name. The last case passes because
    // its encoded slashes are not decoded and only reach the digest.
    const struct
    {
        const char* url;
        const char* extension;
    } cases[] = {
        {"http://cdn/a/b.png", ".png"},
        {"http://cdn/b.jpeg", ".jpeg"},
        {"http://cdn/b.tga", ".tga"},
        {"http://cdn/b.jpg", ".jpg"},
        {"http://cdn/b.JPG", nullptr},
        {"http://cdn.x/b", nullptr},
        {"b.png", nullptr},
        {"http://cdn/b.png/", nullptr},
        {"http://cdn/../../b.png?x=1", nullptr},
        {"http://cdn/..%2f..%2fb.png", ".png"},
    };
    for (const auto& c : cases)
    {
        const std::string name = Reward::ImageDestination(c.url);
        if (c.extension == nullptr)
        {
            EXPECT_TRUE(name.empty()) << c.url << " -> " << name;
            continue;
        }
        // Only hex digits and the extension: nothing of the address reaches the path.
        ASSERT_EQ(name.size(), std::string("sponsors/").size() + 40 + std::string(c.extension).size())
            << c.url;
        EXPECT_EQ(name.find("sponsors/"), 0u);
        // The prefix takes 9 characters and the digest 40, so the extension starts at 49.
        EXPECT_EQ(name.substr(49), c.extension);
        EXPECT_EQ(name.substr(9, 40).find_first_not_of("0123456789abcdef"), std::string::npos) << name;
    }
    EXPECT_NE(Reward::ImageDestination("http://cdn/a.png"), Reward::ImageDestination("http://cdn/b.png"));
}

} // namespace
