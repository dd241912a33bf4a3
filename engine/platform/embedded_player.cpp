/*
 * Implements the embedded video player for Linux by fetching the embed page over HTTP and placing
 * a clickable overlay panel where the video would be. Load starts the request, and the owner's
 * repeated Update calls drive it and report readiness. Show and Hide manage the panel
 * independently of that progress, and a click on it opens the same address through Web::OpenUrl.
 * The host part of the address is one setting shared by all players.
 */
#include "engine/platform/embedded_player.h"

#include "engine/core/type_info.h"
#include "engine/platform/http_client.h"
#include "engine/platform/http_request.h"
#include "engine/platform/http_url.h"
#include "engine/platform/linux/overlay_panels.h"
#include "engine/platform/main_view.h"
#include "engine/platform/web_helpers.h"

#include <algorithm>
#include <cstdlib>

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
namespace Youtube
{

namespace
{
const char* const c_defaultEmbedHost = "http://www.youtube.com";

std::string& EmbedHost()
{
    // Created on first use, so it is ready even for a caller that runs during static
    // initialisation.
    static std::string s_host = c_defaultEmbedHost;
    return s_host;
}

// The Linux player: the HTTP request stands for the web view's load, the overlay panel for the
// web view on screen.
class EmbeddedPlayerLinux : public EmbeddedPlayer
{
public:
    EmbeddedPlayerLinux() = default;
    // The request's callback and the panel both hold a pointer to this object, so they have to go
    // before it does.
    ~EmbeddedPlayerLinux() override { Reset(); }

    // The ready callback runs from here, not from OnPage, so it is called after the client's own
    // update has returned. After a failure the state is no longer Loading, and the callback is not
    // called.
    void Update() override
    {
        if (m_client)
            m_client->Update();
        if (m_pageFinished && m_state == Loading)
        {
            // Set before the callback, so that a new Load made inside it is not overwritten and
            // the callback cannot run twice for one page.
            m_state = Loaded;
            m_readyCallback(*this);
        }
    }

    void Load(const AsciiString& videoId, const ReadyCallback& onReady) override
    {
        // Must come first: it drops the earlier request and panel, and it clears the address that
        // is built below.
        Reset();
        m_pageFinished = false;
        m_state = Loading;
        m_readyCallback = onReady;
        m_url = EmbedUrl(videoId._GetPtr());
        m_client.reset(HttpClient::CreateInstance());
        if (!m_client)
        {
            // The address stays set after a failure, so Show can still put up a panel that opens
            // it.
            PageFailed();
            return;
        }
        m_client->Initialize();
        HttpRequest request(m_url.c_str(), Network::HttpRequestType::Get);
        request.SetResponseCallback(HttpRequest::ResponseCallback(this, &EmbeddedPlayerLinux::OnPage));
        m_client->BeginRequest(request);
    }

    void Show(int x, int y, int width, int height) override
    {
        if (GetMainView() == nullptr || m_url.empty())
            return;
        // The root view's points are the game's points here: the corners need no conversion.
        const float left = static_cast<float>(std::min(x, x + width));
        // A negative size extends to the left or upwards: x 100 with width -40 gives left 60 and
        // width 40.
        const float top = static_cast<float>(std::min(y, y + height));
        Linux::OverlayRect rect;
        rect.m_x = left;
        rect.m_y = top;
        rect.m_width = static_cast<float>(std::abs(width));
        rect.m_height = static_cast<float>(std::abs(height));
        // Keeps at most one panel per player when Show is called repeatedly.
        RemovePanel();
        m_panel = Linux::ShowOverlayPanel(rect, &EmbeddedPlayerLinux::Clicked, this);
    }

    void Hide() override { RemovePanel(); }

private:
    // What a web view reports: any page that arrives finishes loading, whatever its status; only
    // a page that never arrives fails.
    void OnPage(HttpRequest*, HttpResponse* response)
    {
        m_pageFinished = true;
        if (response == nullptr || response->GetResponseCode() < 100)
            PageFailed();
    }

    void PageFailed()
    {
        m_pageFinished = true;
        m_state = Failed;
    }

    // Static because the panel takes a plain function and a user pointer; that pointer is the
    // player given in Show.
    static void Clicked(void* user)
    {
        EmbeddedPlayerLinux* player = static_cast<EmbeddedPlayerLinux*>(user);
        Web::OpenUrl(player->m_url.c_str());
    }

    // Zero means no panel, so calling this twice does no harm.
    void RemovePanel()
    {
        if (m_panel != 0)
            Linux::RemoveOverlayPanel(m_panel);
        m_panel = 0;
    }

    // Leaves the state as it is; Load sets it right afterwards.
    void Reset()
    {
        RemovePanel();
        if (m_client)
            m_client->Destroy();
        m_client.reset();
        m_url.clear();
    }

    std::unique_ptr<HttpClient> m_client;
    std::string m_url;
    uint32_t m_panel = 0;
};
} // namespace

EmbeddedPlayer::~EmbeddedPlayer() = default;

// The caller owns the player and may delete it through the base pointer, as the destructor is
// virtual.
EmbeddedPlayer* EmbeddedPlayer::Create()
{
    return new EmbeddedPlayerLinux();
}

// An empty string restores the default. Addresses are built in Load, so a page already requested
// keeps its old host.
void EmbeddedPlayer::SetEmbedHost(const std::string& schemeAndHost)
{
    EmbedHost() = schemeAndHost.empty() ? c_defaultEmbedHost : schemeAndHost;
}

const std::string& EmbeddedPlayer::GetEmbedHost()
{
    return EmbedHost();
}

// Percent-encodes everything but ASCII letters, digits, '-' and '_', so an id cannot add a path or
// query of its own: "a/b" becomes "/embed/a%2Fb?rel=0" behind the host. A null id counts as empty.
std::string EmbeddedPlayer::EmbedUrl(const char* videoId)
{
    std::string url = EmbedHost() + "/embed/";
    static const char c_hex[] = "0123456789ABCDEF";
    for (const char* c = videoId != nullptr ? videoId : ""; *c != '\0'; ++c)
    {
        // Where char is signed, bytes from 0x80 up would be negative and index outside the hex
        // table. As unsigned, 0xE9 gives 14 and 9, written "%E9".
        const unsigned char byte = static_cast<unsigned char>(*c);
        // Line breaks are dropped, as the page's address never holds one.
        if (byte == '\n' || byte == '\r')
            continue;
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
            byte == '-' || byte == '_')
            url.push_back(static_cast<char>(byte));
        else
        {
            url.push_back('%');
            url.push_back(c_hex[byte >> 4]);
            url.push_back(c_hex[byte & 15]);
        }
    }
    return url + "?rel=0";
}

} // namespace Youtube
} // namespace Plinth
