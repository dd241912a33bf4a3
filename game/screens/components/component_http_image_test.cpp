// The web image against a loopback server that counts what it is asked: the device's facts put
// into the address once, the picture shown at its own size and cached under the SHA-256 of the
// address it was fetched from, later components served from that file without a request, and
// nothing cached that is not a whole picture.
#include "game/screens/components/component_http_image.h"

#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"
#include "engine/platform/device_properties.h"
#include "engine/platform/http_client.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/ui/widgets/image_widget_fixture.h"
#include "game/core/game_core_test_support.h"
#include "game/economy/game_services.h"
#include "tests/peers/http_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;
using Clock = std::chrono::steady_clock;

// A game context with services of its own, so each test starts with a fresh HTTP client and no
// request left from another test.
class ServicesContext : public GameCoreTest::TestGameContext
{
public:
    ServicesContext() { m_services = &m_own; }

private:
    GameServices m_own;
};

// Makes a real PNG by writing it to the folder and reading the file back. Colour bytes follow i *
// 7 modulo 256 (byte 40 is 280 & 0xFF = 24) and alpha is opaque. A second call with the same
// folder overwrites picture.png.
std::string PngBytes(const std::filesystem::path& folder, int width, int height)
{
    std::vector<uint8_t> rgba(static_cast<size_t>(width) * height * 4);
    for (size_t i = 0; i < rgba.size(); ++i)
        rgba[i] = static_cast<uint8_t>(i % 4 == 3 ? 255 : (i * 7) & 0xFF);
    const std::filesystem::path path = folder / "picture.png";
    EXPECT_TRUE(Linux::WritePngRGBA(path.string(), rgba.data(), width, height));
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Adds to the image fixture a temporary folder mounted as the component's cache, a known device
// language and a 64 x 32 picture. Tests look at the cache folder directly on disk, so they don't
// depend on the component to report what it stored.
class WebImage : public ImageTest::ImageFixture
{
protected:
    void SetUp() override
    {
        ImageFixture::SetUp();
        m_cache = new FileSystem_Direct();
        m_cache->Initialise(m_cacheFolder.Path().string().c_str(), false);
        FileManager::GetInstance()->AddSystem(m_cache, ComponentHTTPImage::CacheMountId(), 1);
        DeviceProperties::Init();
        ASSERT_NE(DeviceProperties::m_instance, nullptr);
        // The device properties are shared by the whole process, so the value found here is kept
        // and put back in TearDown; otherwise later tests would see "en" or whatever a test had
        // set.
        m_language = Value(DeviceProperties::LANGUAGE);
        DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, "en");
        m_png = PngBytes(m_scratch.Path(), 64, 32);
    }
    void TearDown() override
    {
        DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, m_language.c_str());
        // The base fixture is taken down while the cache is still mounted, and the mount is
        // removed after it.
        ImageFixture::TearDown();
        FileManager::GetInstance()->RemoveSystem(m_cache);
    }
    static std::string Value(DeviceProperties::DevicePropertyName name)
    {
        const char* value = DeviceProperties::m_instance->GetProperty(name);
        // A property without a value comes back as null, which must not reach the std::string
        // constructor.
        return value != nullptr ? value : "";
    }

    ComponentHTTPImage* MakeImage(const std::string& url)
    {
        return Make<ComponentHTTPImage>("ComponentHTTPImage", [&](ComponentHTTPImage& image) {
            // The component starts at 10 x 10 and disabled. A picture that loads changes both, so
            // a test can tell a load from a refusal by the size and the enabled flag.
            image.SetSize(_Vector2<float>(10.0f, 10.0f));
            Set(image, "enabled", false);
            Set(image, "imageUrl", AsciiString(url.c_str()));
        });
    }
    // The game's frame polls its client; here the test does, until nothing is in flight.
    void Settle()
    {
        HttpClient* client = m_game.GetServices().GetHttpClient();
        ASSERT_NE(client, nullptr);
        const auto deadline = Clock::now() + std::chrono::seconds(15);
        while (client->HasPendingRequests() && Clock::now() < deadline)
        {
            client->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        client->Update();
        ASSERT_FALSE(client->HasPendingRequests()) << "the client never answered";
    }
    // Expects the address as it was fetched, with its placeholders already replaced, because the
    // file name is a hash of exactly that text.
    bool Cached(const std::string& url) const
    {
        return std::filesystem::exists(m_cacheFolder.Path() / ComponentHTTPImage::CacheFileName(url));
    }
    // Gives an empty string when there is no such file.
    std::string CachedBytes(const std::string& url) const
    {
        std::ifstream in(m_cacheFolder.Path() / ComponentHTTPImage::CacheFileName(url), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Counts exact matches of the path, so requests for other files on the same peer don't disturb
    // the result.
    static size_t Requests(Peers::HttpPeer& peer, const std::string& path)
    {
        size_t count = 0;
        for (const Peers::HttpSeenRequest& seen : peer.Seen())
            count += seen.m_path == path ? 1u : 0u;
        return count;
    }

    ServicesContext m_game;
    Testing::TempFolder m_cacheFolder{"web-image-cache"};
    // Kept apart from the cache folder, so the picture written while preparing a test never lies
    // among the cached files.
    Testing::TempFolder m_scratch{"web-image"};
    FileSystem_Direct* m_cache = nullptr;
    std::string m_language;
    std::string m_png;
};

TEST_F(WebImage, PlaceholdersAreFilledInOnePassWithEncodedValues)
{
    struct Case
    {
        const char* language;
        const char* url;
        const char* expected;
    };
    // The language is set anew for each row, as the value itself is under test in the later ones.
    // In "en/../x?y=1&z" the slashes become %2F, "?" becomes %3F, "=" becomes %3D and "&" becomes
    // %26, while the dots stay. A space becomes %20, not "+".
    const Case cases[] = {
        {"en", "http://h/{LANGUAGE}/a.png", "http://h/en/a.png"},
        {"en", "http://h/{NO_SUCH_FACT}a.png", "http://h/a.png"},
        {"en", "http://h/{LANGUAGE}{LANGUAGE}", "http://h/enen"},
        // A "{" with no "}" after it ends the substitution; the rest stays as it stands.
        {"en", "http://h/{LANGUAGE}/{open", "http://h/en/{open"},
        {"en", "http://h/{", "http://h/{"},
        // A value is never read again, even when it holds a placeholder of its own.
        {"{LANGUAGE}", "http://h/{LANGUAGE}", "http://h/%7BLANGUAGE%7D"},
        // Nor can it add a path, a query or a second address of its own.
        {"en/../x?y=1&z", "http://h/{LANGUAGE}.png", "http://h/en%2F..%2Fx%3Fy%3D1%26z.png"},
        {"fr CA", "http://h/i?l={LANGUAGE}", "http://h/i?l=fr%20CA"},
    };
    for (const Case& c : cases)
    {
        DeviceProperties::m_instance->SetProperty(DeviceProperties::LANGUAGE, c.language);
        EXPECT_EQ(ComponentHTTPImage::SubstitutePlaceholders(c.url), c.expected) << c.url << " with " << c.language;
    }
}

TEST_F(WebImage, TheCacheFileIsNamedByTheSha256OfTheExactAddress)
{
    // The digest of "abc" is a widely known SHA-256 test value, so the hash is checked against
    // something other than this program's own output.
    EXPECT_EQ(ComponentHTTPImage::CacheFileName("abc"),
              "image_ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad.cache");
    // Addresses a case-insensitive hash would join stay apart.
    EXPECT_NE(ComponentHTTPImage::CacheFileName("http://h/A.png"), ComponentHTTPImage::CacheFileName("http://h/a.png"));
}

TEST_F(WebImage, APictureIsFetchedOnceShownAtItsSizeAndServedFromTheCacheAfter)
{
    Peers::HttpPeer peer;
    peer.SetFile("/en/thumb.png", m_png, "image/png");
    // The component is given the address with the placeholder, while the peer only knows the path
    // with "en" in it. The picture can arrive only if the substitution comes before the request.
    const std::string given = peer.Url("/{LANGUAGE}/thumb.png");
    const std::string fetched = peer.Url("/en/thumb.png");

    ComponentHTTPImage* first = MakeImage(given);
    ASSERT_NE(first, nullptr);
    Settle();
    EXPECT_EQ(Requests(peer, "/en/thumb.png"), 1u);
    ASSERT_TRUE(Cached(fetched)) << "cached under the address it was fetched from";
    // A file named after the unreplaced address would be shared by all languages, and a device
    // switched to another one would get the wrong picture.
    EXPECT_FALSE(Cached(given));
    EXPECT_EQ(CachedBytes(fetched), m_png);
    EXPECT_TRUE(first->IsEnabled());
    EXPECT_TRUE(first->GetTexturePtr());
    EXPECT_FLOAT_EQ(first->GetWidth(), 64.0f);
    EXPECT_FLOAT_EQ(first->GetHeight(), 32.0f);
    EXPECT_FLOAT_EQ(Get<_Vector2<float>>(*first, "texCoordSize").x, 1.0f);

    ComponentHTTPImage* second = MakeImage(given);
    ASSERT_NE(second, nullptr);
    // Checked before Settle: the client has not been polled since the component was made, so the
    // texture and size below can only come from the cache file.
    EXPECT_FALSE(m_game.GetServices().GetHttpClient()->HasPendingRequests()) << "no request for a cached picture";
    EXPECT_TRUE(second->GetTexturePtr());
    EXPECT_FLOAT_EQ(second->GetWidth(), 64.0f);
    EXPECT_FLOAT_EQ(second->GetHeight(), 32.0f);
    Settle();
    EXPECT_EQ(Requests(peer, "/en/thumb.png"), 1u);
}

TEST_F(WebImage, OnlyAWholePictureIsCached)
{
    Peers::HttpPeer peer;
    peer.SetFile("/error.png", m_png, "image/png");
    // The body is a valid picture, so the status alone has to be the reason for refusing it.
    peer.SetFault("/error.png", Peers::HttpPeer::Fault::Status, 503);
    peer.SetFile("/page.png", "<html>not a picture</html>", "text/html");
    std::string huge = m_png;
    // One byte over the limit, 4194305 in all. The data still begins with the whole PNG, so it is
    // the size that is tested here and not the content.
    huge.resize(ComponentHTTPImage::c_maxBodyBytes + 1, '\0');
    peer.SetFile("/huge.png", huge, "image/png");
    peer.SetFile("/cut.png", m_png, "image/png");
    peer.SetFault("/cut.png", Peers::HttpPeer::Fault::Cut);

    for (const char* path : {"/error.png", "/page.png", "/huge.png", "/cut.png"})
    {
        const std::string url = peer.Url(path);
        ComponentHTTPImage* image = MakeImage(url);
        ASSERT_NE(image, nullptr);
        Settle();
        EXPECT_FALSE(Cached(url)) << path;
        // After a refusal the component is just as MakeImage left it: no texture, disabled and 10
        // wide.
        EXPECT_FALSE(image->GetTexturePtr()) << path;
        EXPECT_FALSE(image->IsEnabled()) << path;
        EXPECT_FLOAT_EQ(image->GetWidth(), 10.0f) << path;
        // Nothing was kept, so the next look-up asks again.
        const size_t before = Requests(peer, path);
        MakeImage(url);
        Settle();
        EXPECT_EQ(Requests(peer, path), before + 1) << path;
    }
    // A refused port: no connection at all.
    const std::string closed = "http://127.0.0.1:1/none.png";
    MakeImage(closed);
    Settle();
    EXPECT_FALSE(Cached(closed));
}

TEST_F(WebImage, OnlyWebAddressesAreFetched)
{
    HttpClient* client = m_game.GetServices().GetHttpClient();
    for (const char* url : {"ftp://127.0.0.1/a.png", "HTTP://127.0.0.1/a.png", "file:///etc/passwd", "127.0.0.1/a.png", ""})
    {
        MakeImage(url);
        EXPECT_FALSE(client->HasPendingRequests()) << url;
    }
    // https is asked for too (the loopback peer speaks no TLS, so nothing arrives or is cached).
    const std::string secure = "https://127.0.0.1:1/a.png";
    MakeImage(secure);
    // The request starts while the component is being made, with no poll in between. That is also
    // why the loop above can check for pending requests without calling Settle.
    EXPECT_TRUE(client->HasPendingRequests());
    Settle();
    EXPECT_FALSE(Cached(secure));
}

TEST_F(WebImage, AnAnswerAfterTheComponentWentIsStillCached)
{
    Peers::HttpPeer peer;
    peer.SetFile("/late.png", m_png, "image/png");
    const std::string url = peer.Url("/late.png");
    Component* image = MakeImage(url);
    ASSERT_NE(image, nullptr);
    // Deletion is only queued here, and the flush carries it out. The client is not polled until
    // Settle, so the component is surely gone when the answer is handled, and the request's weak
    // reference has nothing to point to.
    m_manager->DeleteComponent(image);
    GameCore::Internal::FlushEntityDeleteQueue();
    Settle();
    EXPECT_TRUE(Cached(url));
    EXPECT_EQ(CachedBytes(url), m_png);
}
} // namespace
