/*
 * Runs the social service against a sandboxed view system with scripted sheet answers, and checks
 * the reported status, the text and the picture of each kind of post. The fixture sets up a bundle
 * folder with one picture inside it and another beside it, and collects the statuses its callbacks
 * receive in m_heard. Answers from a sheet are awaited with ViewsSandboxScope::Pump; failures and
 * refused requests are expected before the call returns.
 */
#include "engine/services/providers/twitter/provider_twitter.h"
#include "engine/services/providers/twitter/twitter_social_service.h"

#include "engine/image/texture_data_buffer.h"
#include "engine/platform/kits/views/image.h"
#include "engine/platform/kits/views/views_test_support.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/render/render_target.h"
#include "engine/services/service_manager.h"
#include "engine/services/services_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Plinth;
using Plinth::Testing::ViewsSandboxScope;
namespace fs = std::filesystem;

namespace
{
// A render target over pixels in memory, RGBA, rows as the texture keeps them (bottom up).
class MemoryTarget : public Texture2DRenderTarget
{
public:
    // ProfiledResourceInternal is a virtual base, so this most derived class has to construct it
    // itself. Pixel format and size are filled in before the layers are generated and the pixels
    // requested.
    MemoryTarget(unsigned width, unsigned height)
        : Internal::ProfiledResourceInternal(TextureResourceName), Texture2DRenderTarget(0)
    {
        using CD = TextureInfo::ChannelDescription;
        const uint8_t channels[4] = {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A};
        for (int i = 0; i < 4; ++i)
        {
            m_buffer.m_dataInfo.m_pixelFormat.m_channels[i].m_typeAndSign = channels[i];
            m_buffer.m_dataInfo.m_pixelFormat.m_channels[i].m_bits = 8;
        }
        m_buffer.m_dataInfo.m_width = uint16_t(width);
        m_buffer.m_dataInfo.m_height = uint16_t(height);
        m_buffer.m_dataInfo.m_imageWidth = width;
        m_buffer.m_dataInfo.m_imageHeight = height;
        m_buffer.GenerateLayers();
        uint32_t size = 0;
        // At width 3 a row takes 12 bytes: bytes 0 to 11 hold 1 and bytes 12 to 23 hold 2, except
        // every fourth, which holds 7. Distinct rows reveal a flip, and an alpha other than 255
        // reveals whether it was overwritten.
        uint8_t* pixels = m_buffer.GetLayerWritable(0, 0, size);
        // Row y is filled with y + 1, alpha 7.
        for (uint32_t i = 0; i < size; ++i)
            pixels[i] = (i % 4 == 3) ? 7 : uint8_t(i / (width * 4) + 1);
    }
    // The buffer is a member, which is why DestroyData has nothing to free.
    const Data* GenerateData() override { return &m_buffer; }
    void DestroyData(const Data*) override {}
    uint32_t GetHash() override { return 5; }
    uint32_t GetHash() const override { return 5; }
    void Clear(Colour) override {}
    bool BeginRender(_Vector3<float>) override { return false; }
    void EndRender() override {}
    void SaveCurrentFrameForRecreate() override {}
    bool IsCached() override { return true; }
    bool IsDirty() override { return false; }
    void SetDirty() override {}
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHandle() override { return 0; }

    TextureDataBuffer m_buffer;
};

// Points the service's bundle folder at a sandbox for the length of one test.
class TwitterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(m_scope.Root() / "bundle" / "textures");
        TwitterSocialService::SetBundleFolder((m_scope.Root() / "bundle").string());
        // Four opaque pixels, 2 by 2 at 4 bytes each.
        const uint8_t rgba[16] = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
        ASSERT_TRUE(Linux::WritePngRGBA((m_scope.Root() / "bundle" / "textures" / "end.png").string(), rgba, 2, 2));
        // Lies next to the bundle folder, where a ".." step out of the bundle would find it.
        ASSERT_TRUE(Linux::WritePngRGBA((m_scope.Root() / "outside.png").string(), rgba, 2, 2));
    }
    // The folder is static in the service and would otherwise carry over into later tests.
    void TearDown() override { TwitterSocialService::SetBundleFolder(""); }

    ISocialService::PostCallback Heard() { return ISocialService::PostCallback(this, &TwitterTest::Record); }
    // Keeps a list and not just the latest status, so a callback that runs twice shows up.
    void Record(SocialPostStatus status) { m_heard.push_back(status); }

    ViewsSandboxScope m_scope;
    TwitterSocialService m_service;
    std::vector<SocialPostStatus> m_heard;
};

TEST_F(TwitterTest, TheSheetsAnswersMapToTheResultCodes)
{
    struct Case
    {
        const char* what;
        const char* answer;
        const char* image; // null: a text post
        SocialPostStatus expected;
    };
    // Cancelling is where the two kinds of post differ: a text post reports Cancelled, a picture
    // post NotPosted. The last case scripts "done" yet expects Failed, because its picture does
    // not exist and no sheet is asked.
    const Case cases[] = {
        {"text cancelled", "cancel", nullptr, SocialPostStatus_Cancelled},
        {"text posted", "done", nullptr, SocialPostStatus_Posted},
        {"image cancelled", "cancel", "textures/end.png", SocialPostStatus_NotPosted},
        {"image posted", "done", "textures/end.png", SocialPostStatus_Posted},
        {"no image", "done", "textures/none.png", SocialPostStatus_Failed},
    };
    for (const Case& c : cases)
    {
        m_heard.clear();
        m_scope.Answer("ask", c.answer);
        if (c.image == nullptr)
            m_service.FeedPost("message", "link", "-", "-", "-", "-", Heard());
        else
            m_service.FeedPostWithImage("message", "link", c.image, "-", "-", "-", Heard());
        ViewsSandboxScope::Pump();
        // Comparing the whole list also demands exactly one answer per post.
        EXPECT_EQ(m_heard, std::vector<SocialPostStatus>{c.expected}) << c.what;
    }
    // Pins the number itself, so a reordered enum fails here.
    EXPECT_EQ(int(SocialPostStatus_NotPosted), 4);
    const std::vector<Json::Value> posts = m_scope.Posts();
    ASSERT_EQ(posts.size(), 4u) << "no sheet for a picture that does not load";
    EXPECT_EQ(posts[0]["text"].asString(), "message link");
    // Index 3 is the "image posted" case; the picture's file name counts posts from one, hence 4.
    EXPECT_EQ(posts[3]["image"].asString(), "social/4.png");
}

TEST_F(TwitterTest, TheTextIsTheMessageOneSpaceAndTheLinkNeverAFormat)
{
    EXPECT_EQ(TwitterSocialService::PostText("message", "link"), "message link");
    // Percent signs in either part must come through unchanged; read as a format, "%s" and "%n"
    // would look for arguments that are not there.
    EXPECT_EQ(TwitterSocialService::PostText("100% %s %n", "http://x/?a=%20"), "100% %s %n http://x/?a=%20");
    EXPECT_EQ(TwitterSocialService::PostText(nullptr, nullptr), " ");
}

TEST_F(TwitterTest, AnImageNameIsLookedUpInTheBundleWithoutLeavingIt)
{
    const std::string outside = (m_scope.Root() / "outside.png").string();
    struct Case
    {
        std::string path;
        bool found;
    };
    // Both ".." names lead from the bundle to a picture that exists, so a null result shows the
    // refusal and not a missing file.
    const Case cases[] = {
        {"textures/end.png", true},         // the bundle's resource
        {outside, true},                    // a file by its own path
        {"../outside.png", false},          // not a file from here, and no way out of the bundle
        {"textures/../../outside.png", false},
        {"file:" + outside, false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TwitterSocialService::LoadImage(c.path.c_str()) != nullptr, c.found) << c.path;
    // Tried apart from the table, since a std::string cannot hold null.
    EXPECT_EQ(TwitterSocialService::LoadImage(nullptr), nullptr);
}

TEST_F(TwitterTest, ARenderTargetIsPostedUpright)
{
    MemoryTarget* target = new MemoryTarget(3, 2);
    // Keeps the target alive for the whole test, while each conversion wraps it in a SmartPtr of
    // its own for a time.
    SmartPtr<TextureSource> hold(target);
    std::unique_ptr<Kits::Image> image = TwitterSocialService::ImageFromRenderTarget(target);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), 3);
    ASSERT_EQ(image->GetHeight(), 2);
    // The texture's first row (ones) is the picture's last; every pixel opaque.
    EXPECT_EQ(image->GetPixels()[0], 2);
    // The source alpha is 7, so 255 can only come from the conversion.
    EXPECT_EQ(image->GetPixels()[3], 255);
    // Offset 12 is the start of the second row: 3 pixels of 4 bytes.
    EXPECT_EQ(image->GetPixels()[3 * 4], 1);

    m_scope.Answer("ask", "done");
    m_service.FeedPostWithImage("m", "l", target, "-", "-", "-", Heard());
    ViewsSandboxScope::Pump();
    EXPECT_EQ(m_heard, std::vector<SocialPostStatus>{SocialPostStatus_Posted});
    // The cast picks the render target overload; a bare nullptr would fit the path overload as
    // well. No pump follows, as this failure is answered within the call.
    m_service.FeedPostWithImage("m", "l", static_cast<Texture2DRenderTarget*>(nullptr), "-", "-", "-", Heard());
    EXPECT_EQ(m_heard.back(), SocialPostStatus_Failed);
}

TEST_F(TwitterTest, WithoutARootViewThePostAnswersFailedAtOnce)
{
    m_scope.Answer("ask", "done", true, false);
    m_service.FeedPost("m", "l", "-", "-", "-", "-", Heard());
    // Compared without a pump, so the answer must already be there when FeedPost returns; the
    // scripted "done" plays no part.
    EXPECT_EQ(m_heard, std::vector<SocialPostStatus>{SocialPostStatus_Failed});
    EXPECT_TRUE(m_scope.Posts().empty());
}

TEST_F(TwitterTest, RequestsAnswerNotPostedAtOnceAndGiftsNever)
{
    int requests = 0;
    // Counts only answers that are NotPosted with no ids, so any other answer leaves the total
    // short.
    struct Counter
    {
        int* count;
        void operator()(SocialPostStatus status, ISocialService::ProviderIdList ids) const
        {
            if (status == SocialPostStatus_NotPosted && ids.empty())
                ++*count;
        }
        bool operator==(const Counter& other) const { return count == other.count; }
    };
    const ISocialService::RequestCallback request(Counter{&requests}, &Counter::operator());
    // The casts choose between the overloads that take players and those that take a list of ids.
    m_service.SendRequestToFriends(static_cast<const IPlayer**>(nullptr), 0, "t", "m", nullptr, {}, request);
    m_service.SuggestRequestToFriends(static_cast<const IPlayer**>(nullptr), 0, "t", "m", nullptr, {}, request);
    m_service.SendRequestToFriend("id", "t", "m", nullptr, {}, Heard());
    const std::vector<std::string> ids = {"a"};
    m_service.SendRequestToFriends(&ids, "t", "m", nullptr, {}, Heard());
    m_service.SuggestRequestToFriends(&ids, "t", "m", nullptr, {}, Heard());
    EXPECT_EQ(requests, 2);
    // The three calls that take a PostCallback each add one status here; the two with a
    // RequestCallback are counted in requests.
    EXPECT_EQ(m_heard, std::vector<SocialPostStatus>(3, SocialPostStatus_NotPosted));
    m_service.SendGiftToFriends(nullptr, static_cast<const char**>(nullptr), 0, "t", "m", nullptr, {}, request);
    m_service.SendGiftToFriends(nullptr, static_cast<const IPlayer**>(nullptr), 0, "t", "m", nullptr, {}, request);
    m_service.RequestGiftFromFriends(nullptr, nullptr, 0, "t", "m", nullptr, {}, request);
    // Gives a late answer the chance to arrive: the gift calls got the same counting callback, and
    // the count must still be 2.
    ViewsSandboxScope::Pump();
    EXPECT_EQ(requests, 2);
    EXPECT_TRUE(m_service.CanPostWithImage());
}
} // namespace
