#pragma once

// A video service's embed page over the game. There is no web view on Linux: the player asks for
// the page through the engine's HTTP client, as a web view would load it, and shows a panel with a
// play mark where the page would stand; clicking it opens the video's page in the browser.

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Plinth
{
class HttpClient;
class HttpRequest;
class HttpResponse;

namespace Youtube
{
class EmbeddedPlayer
{
public:
    using ReadyCallback = Delegate<void(EmbeddedPlayer&)>;

    enum State : int32_t
    {
        Idle = 0,
        Loading = 1,
        Loaded = 2,
        Failed = 0x8000,
    };

    // A new idle player; the caller owns it.
    static EmbeddedPlayer* Create();

    // The service's address: scheme and host (with a port where one is needed), no trailing "/".
    // A build setting; tests point it at their own server. An empty text restores the default.
    static void SetEmbedHost(const std::string& schemeAndHost);
    static const std::string& GetEmbedHost();
    // The embed page of a video: the host, "/embed/", the id with everything but letters, digits,
    // "-" and "_" percent-encoded (an id from data can add no path or query of its own), "?rel=0".
    static std::string EmbedUrl(const char* videoId);

    virtual ~EmbeddedPlayer();

    virtual void Update() = 0;
    virtual void Load(const AsciiString& videoId, const ReadyCallback& onReady) = 0;
    // In points of the root view.
    virtual void Show(int x, int y, int width, int height) = 0;
    virtual void Hide() = 0;
    virtual int32_t GetState() const { return m_state; }

protected:
    EmbeddedPlayer() = default;

    ReadyCallback m_readyCallback;
    int32_t m_state = Idle;
    bool m_pageFinished = false;
};
} // namespace Youtube
} // namespace Plinth
