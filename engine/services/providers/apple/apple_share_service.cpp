/*
 * Both share calls store the caller's callback, check that a sheet can be offered, and meet in
 * Post, which hands the text and optional picture to a PostToServices object. That object owns the
 * sheet and deletes itself once the sheet completes. Its completion handler reaches the service
 * through a weak pointer to m_self, and Finish passes the result to the stored callback. Failures
 * on the way also end in Finish, with false, before the share call returns.
 */
#include "engine/services/providers/apple/apple_share_service.h"

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system.h"
#include "engine/image/texture_source.h"
#include "engine/platform/kits/sandbox/device.h"
#include "engine/platform/kits/views/image.h"
#include "engine/platform/kits/views/sheets.h"
#include "engine/platform/kits/views/view.h"
#include "engine/services/providers/apple/provider_apple.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace Plinth
{
// The sheet's owner from its presentation until it completes.
class AppleShareService::PostToServices
{
public:
    // Shows the sheet; false (and the object deleted) when it could not be.
    static bool Show(const std::shared_ptr<AppleShareService*>& service, const std::string& text,
                     const std::string& subject, const Kits::Image* image)
    {
        // A raw pointer, because the object must outlive this call: the completion handler deletes
        // it, or the failure branch below does.
        PostToServices* post = new PostToServices(text, subject, image);
        std::weak_ptr<AppleShareService*> weak = service;
        post->m_sheet->SetCompletionHandler([post, weak](bool completed) {
            std::shared_ptr<AppleShareService*> owner = weak.lock();
            if (owner && *owner != nullptr)
                (*owner)->Finish(completed);
            // The root lets go of the sheet before the delete below destroys it, since post owns
            // the controller.
            if (Kits::RootViewController* root = Kits::RootViewController::Get())
                root->DismissViewController();
            delete post;
        });
        // A failed presentation must not run the handler as well, or post would be deleted twice.
        if (!post->Present())
        {
            delete post;
            return false;
        }
        return true;
    }

private:
    PostToServices(const std::string& text, const std::string& subject, const Kits::Image* image)
        : m_sheet(new Kits::ActivityViewController(&text, nullptr, image))
    {
        m_sheet->SetSubject(subject);
    }

    bool Present()
    {
        Kits::RootViewController* parent = Kits::RootViewController::Get();
        if (parent == nullptr)
            return false;
        if (Kits::Device::UserInterfaceIdiom() != 1)
            return m_sheet->PresentFrom(parent);
        // A tablet's sheet stands in a popover centred over the parent's view, without an arrow.
        const Kits::Rect& bounds = parent->GetView().GetFrame();
        Kits::Rect rect;
        rect.width = Kits::PopoverController::c_contentWidth;
        rect.height = Kits::PopoverController::c_contentHeight;
        // With a 1024 by 768 view and 320 by 480 content, x is 352 and y is 144.
        rect.x = (bounds.width - rect.width) * 0.5f;
        rect.y = (bounds.height - rect.height) * 0.5f;
        m_popover.reset(new Kits::PopoverController(m_sheet.get()));
        return m_popover->PresentFromRect(rect, parent, 0);
    }

    std::unique_ptr<Kits::ActivityViewController> m_sheet;
    // Declared after m_sheet so that it is destroyed first, while the sheet it points to still
    // exists.
    std::unique_ptr<Kits::PopoverController> m_popover;
};

AppleShareService::AppleShareService() : m_self(std::make_shared<AppleShareService*>(this)) {}

AppleShareService::~AppleShareService()
{
    *m_self = nullptr;
}

const AsciiString& AppleShareService::GetProviderName() const
{
    static const AsciiString s_name(Provider_Apple::GetStaticProviderName());
    return s_name;
}

bool AppleShareService::CanShare()
{
    // Compared as a number, not as text: "10.0" passes, "5.1" does not, and a version that cannot
    // be parsed reads as 0 and fails.
    return std::strtof(Kits::Device::SystemVersion().c_str(), nullptr) >= 6.0f &&
           Kits::ComposeViewController::IsAvailable("SLComposeViewController");
}

std::string AppleShareService::ShareImageFileName(const char* subject)
{
    std::string kept;
    for (const char* c = subject != nullptr ? subject : ""; *c != '\0'; ++c)
    {
        const char ch = *c;
        // Plain ASCII ranges do not depend on the locale, and they drop the bytes of multi-byte
        // UTF-8 characters one by one.
        if ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '-' ||
            ch == '_')
            kept.push_back(ch);
    }
    if (kept.empty())
        kept = "share";
    return "share_images/" + kept + "_share_image.png";
}

void AppleShareService::ShareImage(const SmartPtr<TextureSource>& image, const char* text, const char* subject,
                                   const char* /*further*/, const ShareCallback& callback)
{
    // Stored before the checks because Finish answers through m_callback; an earlier caller still
    // waiting is replaced here and gets no answer.
    m_callback = callback;
    IFileSystem* cache = FileManager::GetInstance()->GetEngineCache();
    if (!CanShare() || cache == nullptr || image.GetPtr() == nullptr)
    {
        Finish(false);
        return;
    }
    const std::string name = ShareImageFileName(subject);
    {
        File out(name.c_str(), 7, 0);
        const bool written = out.Open(cache) && image.GetPtr()->SaveAsPNG(out);
        // Close comes first in the condition so that it runs even after a failed write, and its
        // own failure counts too.
        if (!out.Close() || !written)
        {
            Finish(false);
            return;
        }
    }
    std::unique_ptr<Kits::Image> picture;
    {
        File in(name.c_str(), 0, 0);
        if (!in.Open(cache))
        {
            Finish(false);
            return;
        }
        std::vector<uint8_t> bytes(in.Size());
        if (!bytes.empty() && in.Read(bytes.data(), static_cast<unsigned int>(bytes.size())))
            picture = Kits::Image::FromPngData(bytes.data(), bytes.size());
        in.Close();
    }
    const char* root = cache->GetRootDirectory();
    // File took a name relative to the cache, but std::filesystem::remove needs the full path.
    const std::string path = (std::filesystem::path(root != nullptr ? root : "") / name).string();
    std::error_code failed;
    if (!std::filesystem::remove(path, failed))
        std::printf("AppleShareService: Failed to remove share image file %s\n", path.c_str());
    // Tested after the removal, so a file that could not be read or decoded is removed as well.
    if (picture == nullptr)
    {
        Finish(false);
        return;
    }
    Post(text, subject, picture.get());
}

void AppleShareService::ShareText(const char* text, const char* subject, const char* /*further*/,
                                  const ShareCallback& callback)
{
    m_callback = callback;
    if (!CanShare())
    {
        Finish(false);
        return;
    }
    Post(text, subject, nullptr);
}

void AppleShareService::Post(const char* text, const char* subject, const Kits::Image* image)
{
    // A sheet that cannot be shown is a share not shown: the caller hears false at once.
    if (!PostToServices::Show(m_self, text != nullptr ? text : "", subject != nullptr ? subject : "",
                              image))
        Finish(false);
}

void AppleShareService::Finish(bool result)
{
    // The member is emptied before the call, so a callback that starts another share keeps its new
    // callback. When two sheets are open, the first to complete answers the latest caller and the
    // other calls an empty callback.
    ShareCallback callback = m_callback;
    m_callback = ShareCallback();
    callback(result);
}
} // namespace Plinth
