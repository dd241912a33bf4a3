#pragma once

// The Facebook provider's social service: feed posts and requests to friends (suggestions and gifts
// among them) through the social kit's web dialogs. Posting with an image and the id-list forms of
// requests are not offered and answer "failed" at once.

#include "engine/services/service_interfaces.h"

#include <string>
#include <vector>

namespace Plinth
{
// The requests dialog's parameters: the recipients under their key ("to", or "suggestions"), the
// game data, "frictionless" for option bit 0, and the open-graph action only with both its parts.
std::vector<std::pair<std::string, std::string>> MakeParams(const std::string& recipients, const char* recipientsKey,
                                                            const std::string& data, const std::string& actionType,
                                                            const std::string& objectId,
                                                            SocialPostExtraOptions options);
// The data map as one JSON object in key order, its texts escaped; "" from 254 bytes on. The
// values of "actionType" and "actionObject" come out as well.
void MakeRequestData(const ISocialService::Parameters* data, std::string& text, std::string& actionType,
                     std::string& actionObject);
// A feed dialog's status: 4 for an error, 2 when it completed with a "post_id" in its URL's query,
// else 1.
SocialPostStatus FeedPostStatus(bool completed, const std::string& url, bool error);
// A requests dialog's status and recipients: the "to..." values of the URL's query in order.
SocialPostStatus RequestStatus(bool completed, const std::string& url, bool error, ISocialService::ProviderIdList& ids);

class FacebookSocialService : public ISocialService
{
public:
    const AsciiString& GetProviderName() const override;

    void FeedPost(const char* message, const char* link, const char* picture, const char* name, const char* caption,
                  const char* description, const PostCallback& callback) override;
    void FeedPostWithImage(const char*, const char*, const char*, const char*, const char*, const char*,
                           const PostCallback& callback) override;
    void FeedPostWithImage(const char*, const char*, Texture2DRenderTarget*, const char*, const char*, const char*,
                           const PostCallback& callback) override;
    bool CanPostWithImage() const override { return false; }
    void SendRequestToFriends(const IPlayer** players, int count, const char* title, const char* message,
                              const Parameters* data, SocialPostExtraOptions options,
                              const RequestCallback& callback) override;
    void SuggestRequestToFriends(const IPlayer** players, int count, const char* title, const char* message,
                                 const Parameters* data, SocialPostExtraOptions options,
                                 const RequestCallback& callback) override;
    void SendGiftToFriends(const IStoreItem* item, const char** ids, int count, const char* title, const char* message,
                           const Parameters* data, SocialPostExtraOptions options,
                           const RequestCallback& callback) override;
    void SendGiftToFriends(const IStoreItem* item, const IPlayer** players, int count, const char* title,
                           const char* message, const Parameters* data, SocialPostExtraOptions options,
                           const RequestCallback& callback) override;
    void RequestGiftFromFriends(const IStoreItem* item, const IPlayer** players, int count, const char* title,
                                const char* message, const Parameters* data, SocialPostExtraOptions options,
                                const RequestCallback& callback) override;
    void SendRequestToFriend(const char*, const char*, const char*, const Parameters*, SocialPostExtraOptions,
                             const PostCallback& callback) override;
    void SendRequestToFriends(const std::vector<std::string>*, const char*, const char*, const Parameters*,
                              SocialPostExtraOptions, const PostCallback& callback) override;
    void SuggestRequestToFriends(const std::vector<std::string>*, const char*, const char*, const Parameters*,
                                 SocialPostExtraOptions, const PostCallback& callback) override;

    // The players' Facebook ids joined with commas; players without one leave no place.
    static void MakePlayerIdsString(const IPlayer** players, int count, std::string& out);

private:
    void PerformRequest(const std::string* recipients, const char* title, const char* message, const Parameters* data,
                        SocialPostExtraOptions options, const RequestCallback& callback, bool suggest);
    void PerformGift(const IStoreItem* item, const std::string& recipients, const char* title, const char* message,
                     const Parameters* data, SocialPostExtraOptions options, const RequestCallback& callback,
                     const char* actionType);
};
} // namespace Plinth
