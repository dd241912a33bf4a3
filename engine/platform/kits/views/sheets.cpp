/*
 * Presents share and compose sheets as a question put through ViewsSandbox. Presenting tells the
 * parent controller, gathers the content into a PostRecord and passes it to one helper, which
 * asks, records the outcome and then calls the completion. The callback works on its own copies
 * and a shared picture, so it never touches the controller. A popover presents its content by the
 * same path, then tells the parent where it stands.
 */
#include "engine/platform/kits/views/sheets.h"

#include "engine/platform/kits/views/image.h"
#include "engine/platform/kits/views/views_sandbox.h"

namespace Plinth
{
namespace Kits
{
namespace
{
// Rebuilds the picture from its pixels, so the sheet does not depend on the caller's image staying
// alive. A null from FromRGBA passes through.
std::shared_ptr<const Image> Copy(const Image& image)
{
    return std::shared_ptr<const Image>(
        Image::FromRGBA(image.GetPixels().data(), image.GetPixels().size(), image.GetWidth(), image.GetHeight()));
}

// The dialog's text: what would be posted, with a note of the picture.
std::string SheetMessage(const std::string& text, const std::string& url, bool image)
{
    // Each part starts a new line only when something precedes it: text, URL and picture give
    // three lines, a picture alone just its note.
    std::string message = text;
    if (!url.empty())
        message += (message.empty() ? "" : "\n") + url;
    if (image)
        message += message.empty() ? "(a picture)" : "\n(a picture)";
    return message;
}
// Asks as the answer says; records the outcome, then tells the caller.
void PutUp(PostRecord record, const std::string& answer, const char* label, std::shared_ptr<const Image> image,
           std::function<void(bool)> then)
{
    const std::string message = SheetMessage(record.text, record.url, image != nullptr);
    // The callback's share in the picture keeps it alive until the answer comes, and the lambda is
    // mutable because it fills in its own copy of the record.
    ViewsSandbox::Get().AskSheet(answer, label, message, label,
                                 [record, image, then](bool completed) mutable {
                                     record.completed = completed;
                                     record.image = image.get();
                                     ViewsSandbox::Get().RecordPost(record);
                                     then(completed);
                                 });
}
} // namespace

ActivityViewController::ActivityViewController(const std::string* text, const std::string* url, const Image* image)
{
    if (text != nullptr)
    {
        m_text = *text;
        m_hasText = true;
    }
    if (url != nullptr)
        m_url = *url;
    if (image != nullptr)
        m_image = Copy(*image);
}

ActivityViewController::~ActivityViewController() = default;

bool ActivityViewController::PresentFrom(RootViewController* parent)
{
    if (parent == nullptr)
        return false;
    parent->PresentViewController(this);
    PostRecord record;
    record.kind = "share";
    record.text = m_text;
    record.subject = m_subject;
    record.url = m_url;
    // Copied now, so a handler set later does not affect the sheet already up.
    Completion completion = m_completion;
    PutUp(record, ViewsSandbox::Get().GetAnswers().share, "Share", m_image, [completion](bool completed) {
        if (completion)
            completion(completed);
    });
    return true;
}

bool PopoverController::PresentFromRect(const Rect& rect, RootViewController* parent, int arrows)
{
    if (m_content == nullptr || parent == nullptr)
        return false;
    m_rect = rect;
    m_arrows = arrows;
    if (!m_content->PresentFrom(parent))
        return false;
    parent->PresentInPopover(m_content, rect, arrows);
    return true;
}

void PopoverController::Dismiss()
{
    // Back to the value held before the first presentation; 0 would not do, as it means a popover
    // without an arrow.
    m_arrows = -1;
}

TweetComposeViewController::TweetComposeViewController() = default;
TweetComposeViewController::~TweetComposeViewController() = default;

bool TweetComposeViewController::SetInitialText(const std::string& text)
{
    if (m_presented)
        return false;
    m_text = text;
    return true;
}

bool TweetComposeViewController::AddImage(const Image& image)
{
    if (m_presented)
        return false;
    // One picture is kept: a later call replaces the earlier one, and a failed copy leaves none.
    m_image = Copy(image);
    return m_image != nullptr;
}

bool TweetComposeViewController::AddURL(const std::string& url)
{
    if (m_presented)
        return false;
    m_url = url;
    return true;
}

bool TweetComposeViewController::PresentFrom(RootViewController* parent)
{
    if (parent == nullptr)
        return false;
    // From here the setters for text, picture and URL refuse changes; nothing in this class clears
    // the flag again.
    m_presented = true;
    parent->PresentViewController(this);
    PostRecord record;
    record.kind = "tweet";
    record.text = m_text;
    record.url = m_url;
    Completion completion = m_completion;
    PutUp(record, ViewsSandbox::Get().GetAnswers().compose, "Post", m_image, [completion](bool completed) {
        if (completion)
            completion(completed ? 1 : 0);
    });
    return true;
}

bool ComposeViewController::IsAvailable(const char* serviceType)
{
    // The service's name is only tested for null, so every named service gets the same answer.
    return serviceType != nullptr && ViewsSandbox::Get().GetAnswers().canShare;
}
} // namespace Kits
} // namespace Plinth
