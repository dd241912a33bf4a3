#pragma once

// Posts to Twitter through the system's tweet sheet: a message and a link, with a picture from a
// file, a bundle resource or a render target, or without. Requests and gifts are not offered.
// Main thread only.

#include "engine/services/service_interfaces.h"

#include <memory>
#include <string>

namespace Plinth
{
namespace Kits
{
class Image;
}

class TwitterSocialService : public ISocialService
{
public:
    const AsciiString& GetProviderName() const override;

    void FeedPost(const char* message, const char* link, const char*, const char*, const char*, const char*,
                  const PostCallback& callback) override;
    void FeedPostWithImage(const char* message, const char* link, const char* imagePath, const char*, const char*,
                           const char*, const PostCallback& callback) override;
    void FeedPostWithImage(const char* message, const char* link, Texture2DRenderTarget* image, const char*,
                           const char*, const char*, const PostCallback& callback) override;
    bool CanPostWithImage() const override { return true; }
    void SendRequestToFriends(const IPlayer**, int, const char*, const char*, const Parameters*,
                              SocialPostExtraOptions, const RequestCallback& callback) override;
    void SuggestRequestToFriends(const IPlayer**, int, const char*, const char*, const Parameters*,
                                 SocialPostExtraOptions, const RequestCallback& callback) override;
    void SendGiftToFriends(const IStoreItem*, const char**, int, const char*, const char*, const Parameters*,
                           SocialPostExtraOptions, const RequestCallback&) override
    {
    }
    void SendGiftToFriends(const IStoreItem*, const IPlayer**, int, const char*, const char*, const Parameters*,
                           SocialPostExtraOptions, const RequestCallback&) override
    {
    }
    void RequestGiftFromFriends(const IStoreItem*, const IPlayer**, int, const char*, const char*,
                                const Parameters*, SocialPostExtraOptions, const RequestCallback&) override
    {
    }
    void SendRequestToFriend(const char*, const char*, const char*, const Parameters*, SocialPostExtraOptions,
                             const PostCallback& callback) override;
    void SendRequestToFriends(const std::vector<std::string>*, const char*, const char*, const Parameters*,
                              SocialPostExtraOptions, const PostCallback& callback) override;
    void SuggestRequestToFriends(const std::vector<std::string>*, const char*, const char*, const Parameters*,
                                 SocialPostExtraOptions, const PostCallback& callback) override;

    // The sheet's text: the message, one space, the link; both as they are, never a format.
    static std::string PostText(const char* message, const char* link);
    // A picture from the file, else from the bundle's resource of that name; null when neither
    // reads. The bundle lookup refuses names that would leave it ("..", absolute, scheme paths).
    static std::unique_ptr<Kits::Image> LoadImage(const char* path);
    // The render target's pixels upright (its first row last) and opaque; null without pixels.
    static std::unique_ptr<Kits::Image> ImageFromRenderTarget(Texture2DRenderTarget* target);
    // Where bundle resources are looked up; the application's bundle unless set.
    static void SetBundleFolder(const std::string& folder);

private:
    // image null: a text post.
    void Compose(const char* message, const char* link, const Kits::Image* image, const PostCallback& callback);
};
} // namespace Plinth
