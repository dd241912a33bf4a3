/*
 * Runs the share service against sandboxed views and a temporary engine cache. A test scripts the
 * sheet's answer, starts a share, and pumps the queue to let the sheet complete; callbacks append
 * lines to m_heard, and the sandbox lists what was posted. Checking m_heard before and after the
 * pump separates immediate refusals from answers that come through a sheet. Tests without a
 * scripted answer leave the sheet open and inspect it or answer it by hand.
 */
#include "engine/services/providers/apple/apple_share_service.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/image/memory_block_texture_source.h"
#include "engine/image/texture_test_source.h"
#include "engine/platform/kits/views/view.h"
#include "engine/platform/kits/views/views_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Plinth;
using Plinth::Testing::ViewsSandboxScope;
namespace fs = std::filesystem;

namespace
{
using CD = TextureInfo::ChannelDescription;

// The engine cache over a folder, or answering another folder as its root, so the removal misses.
class Cache : public FileSystem_Direct
{
public:
    const char* GetRootDirectory() const override
    {
        // With m_lie set, files still open in the real folder while the service builds its removal
        // path from the false one. The returned pointer is good until m_lie changes.
        return m_lie.empty() ? FileSystem_Direct::GetRootDirectory() : m_lie.c_str();
    }
    std::string m_lie;
};

SmartPtr<TextureSource> Picture(unsigned width, unsigned height)
{
    const TextureInfo::PixelFormat rgba =
        MakeRawFormat({{CD::CT_R, 8}, {CD::CT_G, 8}, {CD::CT_B, 8}, {CD::CT_A, 8}}, 1);
    TextureInfo::DataInfo info;
    info.m_pixelFormat = rgba;
    info.m_width = uint16_t(width);
    info.m_height = uint16_t(height);
    info.m_imageWidth = width;
    info.m_imageHeight = height;
    // Four bytes a pixel, each 0x40, so a 2 by 2 picture holds 16 bytes of one flat colour.
    std::vector<uint8_t> pixels(width * height * 4, 0x40);
    return SmartPtr<TextureSource>(
        new MemoryBlockTextureSource(info, pixels.data(), uint32_t(pixels.size()), true, "shared"));
}

class AppleShareServiceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_cache = new Cache();
        m_cache->Initialise((m_scope.Root() / "engine").string().c_str(), false);
        FileManager::GetInstance()->SetEngineCache(m_cache);
    }
    // Runs before the members are destroyed, so the file manager has dropped the cache before
    // m_scope goes.
    void TearDown() override { FileManager::GetInstance()->SetEngineCache(nullptr); }

    IShareService::ShareCallback Heard(int slot)
    {
        // The slot chooses the word that starts the recorded line, which lets a test tell two
        // callers apart.
        return IShareService::ShareCallback(this, slot == 0 ? &AppleShareServiceTest::First
                                                            : &AppleShareServiceTest::Second);
    }
    void First(bool result) { m_heard.push_back(std::string("first ") + (result ? "true" : "false")); }
    void Second(bool result) { m_heard.push_back(std::string("second ") + (result ? "true" : "false")); }
    void SystemVersion(const char* version)
    {
        Json::Value device(Json::objectValue);
        device["systemVersion"] = version;
        Kits::SandboxAnswers::Get().SetMember("device", device);
    }

    // Declared first, so the sandbox exists before the service is built and is still there when
    // the service is destroyed.
    ViewsSandboxScope m_scope;
    Cache* m_cache = nullptr;
    AppleShareService m_service;
    std::vector<std::string> m_heard;
};

TEST_F(AppleShareServiceTest, SharesThatCannotBeShownAnswerFalseBeforeReturning)
{
    struct Case
    {
        const char* what;
        const char* version;
        bool canShare;
        bool image;
        bool cache;
    };
    // Each row breaks one condition of a share: the system version, the framework, the engine
    // cache or the image.
    const Case cases[] = {
        {"system 5.1, text", "5.1", true, false, true},   {"system 5.1, image", "5.1", true, true, true},
        {"no social framework", "7.0", false, false, true}, {"no engine cache", "7.0", true, true, false},
        {"no image", "7.0", true, false, true},
    };
    for (const Case& c : cases)
    {
        m_heard.clear();
        SystemVersion(c.version);
        m_scope.Answer("done", "ask", c.canShare);
        if (!c.cache)
            FileManager::GetInstance()->SetEngineCache(nullptr);
        // The "no image" row is picked out by its label, because image is false for text shares
        // too; renaming that label would turn the row into a text share.
        if (c.image || std::string(c.what) == "no image")
            m_service.ShareImage(c.image ? Picture(2, 2) : SmartPtr<TextureSource>(), "t", "s", nullptr, Heard(0));
        else
            m_service.ShareText("t", "s", nullptr, Heard(0));
        // Checked before the pump: a refusal must arrive while the share call is still running.
        // The count after the pump shows that no second answer follows.
        EXPECT_EQ(m_heard, std::vector<std::string>{"first false"}) << c.what;
        ViewsSandboxScope::Pump();
        EXPECT_EQ(m_heard.size(), 1u) << c.what;
        if (!c.cache)
        {
            // The earlier pointer is not used again once the manager has been given null; a new
            // cache over the same folder serves the next rows.
            m_cache = new Cache();
            m_cache->Initialise((m_scope.Root() / "engine").string().c_str(), false);
            FileManager::GetInstance()->SetEngineCache(m_cache);
        }
    }
    EXPECT_TRUE(m_scope.Posts().empty());
}

TEST_F(AppleShareServiceTest, TheSheetsOutcomeReachesTheCallerAndItsLine)
{
    for (const char* answer : {"done", "cancel"})
    {
        m_heard.clear();
        m_scope.Answer(answer);
        m_service.ShareText("my text", "my subject", "unused", Heard(0));
        // Unlike a refusal, the outcome of a shown sheet waits for the pump.
        EXPECT_TRUE(m_heard.empty());
        ViewsSandboxScope::Pump();
        // The first letter decides the expected result: "done" gives true, "cancel" gives false.
        EXPECT_EQ(m_heard, std::vector<std::string>{std::string("first ") + (answer[0] == 'd' ? "true" : "false")});
    }
    const std::vector<Json::Value> posts = m_scope.Posts();
    // Posts add up over both rounds, so the first entry is the completed share and the second the
    // cancelled one.
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0]["text"].asString(), "my text");
    EXPECT_EQ(posts[0]["subject"].asString(), "my subject");
    EXPECT_TRUE(posts[0]["completed"].asBool());
    EXPECT_FALSE(posts[1]["completed"].asBool());
    EXPECT_EQ(Kits::RootViewController::Get()->GetPresentedViewController(), nullptr) << "dismissed";
}

TEST_F(AppleShareServiceTest, ThePictureGoesThroughAFileThatIsGoneAfterTheRead)
{
    m_scope.Answer("done");
    m_service.ShareImage(Picture(3, 2), "with picture", "../x", nullptr, Heard(0));
    // The subject "../x" is cut to "x". Looking before the pump proves that the file does not wait
    // for the sheet to complete.
    EXPECT_FALSE(fs::exists(m_scope.Root() / "engine" / "share_images" / "x_share_image.png"));
    // The folder's presence shows that the picture was written there, so the missing file was
    // removed and not merely never made.
    EXPECT_TRUE(fs::exists(m_scope.Root() / "engine" / "share_images")) << "the file stayed in its folder";
    ViewsSandboxScope::Pump();
    EXPECT_EQ(m_heard, std::vector<std::string>{"first true"});
    const std::vector<Json::Value> posts = m_scope.Posts();
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]["image"].asString(), "social/1.png");
    EXPECT_TRUE(fs::exists(m_scope.Caches() / "social" / "1.png"));
}

TEST_F(AppleShareServiceTest, AFailedRemovalIsPrintedAndTheShareGoesOn)
{
    m_scope.Answer("done");
    // Nothing lies under "elsewhere", so remove returns false and the message is printed, while
    // the write and the read use the real folder.
    m_cache->m_lie = (m_scope.Root() / "elsewhere").string();
    testing::internal::CaptureStdout();
    m_service.ShareImage(Picture(2, 2), "t", "s", nullptr, Heard(0));
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "AppleShareService: Failed to remove share image file " +
                           (m_scope.Root() / "elsewhere" / "share_images" / "s_share_image.png").string() + "\n");
    ViewsSandboxScope::Pump();
    EXPECT_EQ(m_heard, std::vector<std::string>{"first true"});
}

// Needs no fixture, since the name is built from the subject alone.
TEST(AppleShareServiceNames, TheSubjectKeepsOnlyItsSafeCharacters)
{
    const std::pair<const char*, const char*> cases[] = {
        {"score", "share_images/score_share_image.png"},
        {"../x", "share_images/x_share_image.png"},
        {"/etc/passwd", "share_images/etcpasswd_share_image.png"},
        {"a-b_c d", "share_images/a-b_cd_share_image.png"},
        {"../..", "share_images/share_share_image.png"},
        {"", "share_images/share_share_image.png"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppleShareService::ShareImageFileName(c.first), c.second) << c.first;
    EXPECT_EQ(AppleShareService::ShareImageFileName(nullptr), "share_images/share_share_image.png");
}

TEST_F(AppleShareServiceTest, OnATabletTheSheetStandsInACentredPopoverWithoutArrow)
{
    // This screen size is what makes the sandbox device count as a tablet. The expected corner is
    // then 352 across and 144 down.
    Kits::Device::SetScreenSizeForTesting(1024.0f, 768.0f);
    m_service.ShareText("t", "s", nullptr, Heard(0));
    Kits::RootViewController* root = Kits::RootViewController::Get();
    ASSERT_NE(root->GetPresentedViewController(), nullptr);
    EXPECT_TRUE(root->IsInPopover());
    EXPECT_EQ(root->GetPopoverRect().x, (1024.0f - 320.0f) * 0.5f);
    EXPECT_EQ(root->GetPopoverRect().y, (768.0f - 480.0f) * 0.5f);
    EXPECT_EQ(root->GetPopoverArrows(), 0);
}

TEST_F(AppleShareServiceTest, TwoSharesInARowAnswerOnlyTheSecondWithTheFirstSheetToComplete)
{
    // No answer is scripted, so both sheets stay open until the dialog presenter is told what to
    // press.
    m_service.ShareText("one", "s", nullptr, Heard(0));
    m_service.ShareText("two", "s", nullptr, Heard(1));
    ASSERT_TRUE(Linux::DialogPresenter::Get().Answer(1)) << "the first sheet completes";
    // The second share replaced the stored callback, so the first sheet's completion goes to the
    // second caller.
    EXPECT_EQ(m_heard, std::vector<std::string>{"second true"});
    ASSERT_TRUE(Linux::DialogPresenter::Get().Answer(0));
    // The remaining sheet finds an empty callback, so nothing is added.
    EXPECT_EQ(m_heard, std::vector<std::string>{"second true"});
}

// Stands apart from the fixture, whose service lives as long as the test; here the inner block
// ends the service while its sheet is open.
TEST(AppleShareServiceLife, ASheetThatOutlivesItsServiceAnswersNobody)
{
    ViewsSandboxScope scope;
    scope.Answer("done");
    {
        AppleShareService service;
        service.ShareText("t", "s", nullptr, IShareService::ShareCallback());
    }
    ViewsSandboxScope::Pump();
    // The post shows that the sheet did complete, and that its handler coped with an expired weak
    // pointer.
    EXPECT_EQ(scope.Posts().size(), 1u);
}
} // namespace
