#pragma once

// The share and compose sheets. Presenting one puts the sandbox's dialog up (or answers as the
// run's "views" member says); its completion runs on the main thread with what the player did,
// after the outcome's line is recorded, even when the controller is gone by then. Main thread only.

#include "engine/platform/kits/views/view.h"

#include <functional>
#include <memory>
#include <string>

namespace Plinth
{
namespace Kits
{
class Image;

class ActivityViewController
{
public:
    using Completion = std::function<void(bool completed)>;

    // Items, each only when given: a text, a URL, a picture (copied).
    ActivityViewController(const std::string* text, const std::string* url, const Image* image);
    ~ActivityViewController();

    // What the sheet's "subject" key holds.
    void SetSubject(const std::string& subject) { m_subject = subject; }
    const std::string& GetSubject() const { return m_subject; }
    void SetCompletionHandler(Completion completion) { m_completion = std::move(completion); }
    bool HasImage() const { return m_image != nullptr; }

    // Modal over the parent: presents the sheet. False without a parent.
    bool PresentFrom(RootViewController* parent);

private:
    friend class PopoverController;

    std::string m_text;
    std::string m_url;
    bool m_hasText = false;
    std::shared_ptr<const Image> m_image;
    std::string m_subject;
    Completion m_completion;
};

// On a tablet a sheet stands in a popover over a rectangle of the parent's view.
class PopoverController
{
public:
    explicit PopoverController(ActivityViewController* content) : m_content(content) {}

    // The content's view size in points.
    static constexpr float c_contentWidth = 320.0f;
    static constexpr float c_contentHeight = 480.0f;

    // arrows 0: no arrow. False without a parent or content.
    bool PresentFromRect(const Rect& rect, RootViewController* parent, int arrows);
    const Rect& GetPresentedRect() const { return m_rect; }
    int GetArrowDirections() const { return m_arrows; }
    void Dismiss();

private:
    ActivityViewController* m_content;
    Rect m_rect;
    int m_arrows = -1;
};

class TweetComposeViewController
{
public:
    // 0 cancelled, 1 done.
    using Completion = std::function<void(int result)>;

    TweetComposeViewController();
    ~TweetComposeViewController();

    // False once presented, as the sheet takes no changes then.
    bool SetInitialText(const std::string& text);
    bool AddImage(const Image& image);
    bool AddURL(const std::string& url);
    void SetCompletionHandler(Completion completion) { m_completion = std::move(completion); }
    const std::string& GetText() const { return m_text; }
    const std::string& GetURL() const { return m_url; }
    const Image* GetImage() const { return m_image.get(); }

    bool PresentFrom(RootViewController* parent);

private:
    std::string m_text;
    std::string m_url;
    std::shared_ptr<const Image> m_image;
    Completion m_completion;
    bool m_presented = false;
};

class ComposeViewController
{
public:
    // Whether the social framework can post to that service: the run's "views" "canShare".
    static bool IsAvailable(const char* serviceType);
};
} // namespace Kits
} // namespace Plinth
