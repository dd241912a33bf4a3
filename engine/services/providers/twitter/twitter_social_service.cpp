/*
 * Turns a post into a tweet sheet: message and link are joined into its text, a picture is read
 * from disk or from a render target, and Compose shows the sheet and reports the outcome through
 * the caller's callback. The picture overloads answer Failed before a sheet is made if they get no
 * picture. Friend requests answer NotPosted within the call. The bundle folder is one static
 * string, shared by all instances.
 */
#include "engine/services/providers/twitter/twitter_social_service.h"

#include "engine/image/texture_converter.h"
#include "engine/platform/kits/views/image.h"
#include "engine/platform/kits/views/sheets.h"
#include "engine/platform/kits/views/view.h"
#include "engine/platform/linux/application.h"
#include "engine/render/render_target.h"
#include "engine/services/providers/twitter/provider_twitter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace Plinth
{
namespace
{
// Empty until SetBundleFolder fills it; LoadImage takes empty to mean the application's own bundle
// path.
std::string& BundleFolder()
{
    static std::string s_folder;
    return s_folder;
}

std::unique_ptr<Kits::Image> ReadPicture(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Kits::Image::FromPngData(bytes.data(), bytes.size());
}

// A resource name stays inside the bundle: no parent steps, no absolute path, no scheme.
bool IsBundleName(const char* name)
{
    // A colon anywhere refuses the name, so "file:/a.png" and "C:a.png" both stop here.
    if (name == nullptr || name[0] == '\0' || name[0] == '/' || name[0] == '\\' || std::strchr(name, ':') != nullptr)
        return false;
    // Whole path components are compared: "a/../b.png" is refused although it would end inside the
    // bundle, while "a..b.png" passes.
    for (const auto& part : std::filesystem::path(name))
    {
        if (part == "..")
            return false;
    }
    return true;
}

// Four channels of 8 bits make 4 bytes a pixel, which the row size in ImageFromRenderTarget counts
// on.
TextureInfo::PixelFormat Rgba8()
{
    using CD = TextureInfo::ChannelDescription;
    TextureInfo::PixelFormat format;
    const uint8_t channels[4] = {CD::CT_R, CD::CT_G, CD::CT_B, CD::CT_A};
    for (int i = 0; i < 4; ++i)
    {
        format.m_channels[i].m_typeAndSign = channels[i];
        format.m_channels[i].m_bits = 8;
    }
    format.m_numberFormat.m_packed = 0;
    return format;
}
} // namespace

const AsciiString& TwitterSocialService::GetProviderName() const
{
    // Static because the caller gets a reference.
    static const AsciiString s_name(Provider_Twitter::GetStaticProviderName());
    return s_name;
}

// Takes effect for every instance at its next LoadImage; an empty string brings back the
// application's bundle.
void TwitterSocialService::SetBundleFolder(const std::string& folder)
{
    BundleFolder() = folder;
}

// Null counts as empty and the space is always there: "hi" without a link gives "hi ".
std::string TwitterSocialService::PostText(const char* message, const char* link)
{
    return std::string(message != nullptr ? message : "") + " " + (link != nullptr ? link : "");
}

std::unique_ptr<Kits::Image> TwitterSocialService::LoadImage(const char* path)
{
    if (path == nullptr || path[0] == '\0')
        return nullptr;
    // The path is first opened as it stands, so such a file wins over a bundle resource of the
    // same name. The name check below governs only the bundle lookup.
    if (std::unique_ptr<Kits::Image> image = ReadPicture(path))
        return image;
    if (!IsBundleName(path))
        return nullptr;
    std::string bundle = BundleFolder();
    if (bundle.empty())
    {
        const Linux::Application* application = Linux::Application::GetShared();
        bundle = application != nullptr ? application->GetBundlePath() : std::string();
    }
    // Joining onto an empty folder would only give the path that was just tried.
    if (bundle.empty())
        return nullptr;
    return ReadPicture((std::filesystem::path(bundle) / path).string());
}

std::unique_ptr<Kits::Image> TwitterSocialService::ImageFromRenderTarget(Texture2DRenderTarget* target)
{
    if (target == nullptr)
        return nullptr;
    // Asks for RGBA8 whatever format the target keeps, so that the byte arithmetic below holds.
    SmartPtr<TextureSource> converted(new TextureConverter(SmartPtr<TextureSource>(target), Rgba8()));
    // Declared after the converter and so released before it; the pixels are read only while this
    // lock is held.
    TextureSource::AutoLock lock(converted);
    if (!lock)
        return nullptr;
    const unsigned width = lock->m_dataInfo.m_width;
    const unsigned height = lock->m_dataInfo.m_height;
    uint32_t size = 0;
    const uint8_t* pixels = lock->GetLayer(0, 0, size);
    const size_t row = static_cast<size_t>(width) * 4;
    // A layer shorter than the full picture is refused, as the row copy would read past its end. A
    // 3 by 2 target has rows of 12 bytes and needs 24.
    if (pixels == nullptr || width == 0 || height == 0 || size < row * height)
        return nullptr;
    // The texture's rows run bottom up: the picture's first row is its last.
    std::vector<uint8_t> upright(row * height);
    // With height 2, row 0 is copied to row 1 and row 1 to row 0.
    for (unsigned y = 0; y < height; ++y)
        std::memcpy(upright.data() + row * (height - 1 - y), pixels + row * y, row);
    // The sheet ignores the fourth byte.
    for (size_t alpha = 3; alpha < upright.size(); alpha += 4)
        upright[alpha] = 255;
    return Kits::Image::FromRGBA(upright.data(), upright.size(), static_cast<int>(width), static_cast<int>(height));
}

// The sheet lives on the heap because it outlasts this call. It is freed at the end of its
// completion handler, or below if it cannot be presented.
void TwitterSocialService::Compose(const char* message, const char* link, const Kits::Image* image,
                                   const PostCallback& callback)
{
    Kits::RootViewController* root = Kits::RootViewController::Get();
    // Without a root view nothing can be shown; the caller still hears of it, so nothing waits for
    // a sheet that never comes.
    if (root == nullptr)
    {
        callback(SocialPostStatus_Failed);
        return;
    }
    Kits::TweetComposeViewController* sheet = new Kits::TweetComposeViewController();
    sheet->SetInitialText(PostText(message, link));
    if (image != nullptr)
        sheet->AddImage(*image);
    // The handler keeps only whether there was a picture: the picture belongs to the caller, which
    // frees it after Compose returns, perhaps before the sheet is answered.
    const bool withImage = image != nullptr;
    // Copied, since the reference may no longer be valid when the handler runs.
    const PostCallback answer = callback;
    sheet->SetCompletionHandler([answer, withImage, sheet](int result) {
        // Result 1 means Posted with or without a picture. Any other result is NotPosted with a
        // picture; for text, 0 is Cancelled and the rest stay Failed.
        SocialPostStatus status = SocialPostStatus_Failed;
        if (withImage)
            status = result == 1 ? SocialPostStatus_Posted : SocialPostStatus_NotPosted;
        else if (result == 0)
            status = SocialPostStatus_Cancelled;
        else if (result == 1)
            status = SocialPostStatus_Posted;
        answer(status);
        // Looked up again, as the root view may have changed or gone since the sheet was shown.
        if (Kits::RootViewController* presenter = Kits::RootViewController::Get())
            presenter->DismissViewController();
        delete sheet;
    });
    // Relies on the handler not running when this returns false; otherwise the sheet would be
    // freed twice and the caller answered twice.
    if (!sheet->PresentFrom(root))
    {
        delete sheet;
        callback(SocialPostStatus_Failed);
    }
}

// Only message and link reach the sheet; the four unnamed texts are ignored.
void TwitterSocialService::FeedPost(const char* message, const char* link, const char*, const char*, const char*,
                                    const char*, const PostCallback& callback)
{
    Compose(message, link, nullptr, callback);
}

void TwitterSocialService::FeedPostWithImage(const char* message, const char* link, const char* imagePath,
                                             const char*, const char*, const char*, const PostCallback& callback)
{
    std::unique_ptr<Kits::Image> image = LoadImage(imagePath);
    // Fails as a whole, so the text is not posted without its picture.
    if (image == nullptr)
    {
        callback(SocialPostStatus_Failed);
        return;
    }
    Compose(message, link, image.get(), callback);
}

// A null target gives a null picture and so ends in Failed too.
void TwitterSocialService::FeedPostWithImage(const char* message, const char* link, Texture2DRenderTarget* target,
                                             const char*, const char*, const char*, const PostCallback& callback)
{
    std::unique_ptr<Kits::Image> image = ImageFromRenderTarget(target);
    if (image == nullptr)
    {
        callback(SocialPostStatus_Failed);
        return;
    }
    Compose(message, link, image.get(), callback);
}

// Answers before returning, with an empty id list, so a caller that waits for the callback is not
// left hanging.
void TwitterSocialService::SendRequestToFriends(const IPlayer**, int, const char*, const char*, const Parameters*,
                                                SocialPostExtraOptions, const RequestCallback& callback)
{
    callback(SocialPostStatus_NotPosted, ProviderIdList());
}

void TwitterSocialService::SuggestRequestToFriends(const IPlayer**, int, const char*, const char*,
                                                   const Parameters*, SocialPostExtraOptions,
                                                   const RequestCallback& callback)
{
    callback(SocialPostStatus_NotPosted, ProviderIdList());
}

// This and the two overloads below take a PostCallback, so they answer with a status alone.
void TwitterSocialService::SendRequestToFriend(const char*, const char*, const char*, const Parameters*,
                                               SocialPostExtraOptions, const PostCallback& callback)
{
    callback(SocialPostStatus_NotPosted);
}

void TwitterSocialService::SendRequestToFriends(const std::vector<std::string>*, const char*, const char*,
                                                const Parameters*, SocialPostExtraOptions,
                                                const PostCallback& callback)
{
    callback(SocialPostStatus_NotPosted);
}

void TwitterSocialService::SuggestRequestToFriends(const std::vector<std::string>*, const char*, const char*,
                                                   const Parameters*, SocialPostExtraOptions,
                                                   const PostCallback& callback)
{
    callback(SocialPostStatus_NotPosted);
}
} // namespace Plinth
