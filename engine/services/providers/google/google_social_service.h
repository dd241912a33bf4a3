#pragma once

// The Google provider's social service: a feed post and a request to friends, both shown as the
// share page in the web dialog. A request carries its game data, Base64-encoded, as the share's
// deep-link id. Everything else it does not offer: those answer "failed" at once, and the gift
// operations do nothing.

#include "engine/services/providers/google/google_dialog.h"
#include "engine/services/service_interfaces.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace Plinth
{
// Turns the dialog's outcome into one result for the caller: 0 completed, 1 not completed, and an
// error when the dialog failed. It keeps itself alive from GoRetainYourself until the dialog says it
// has ended; only the first outcome reaches the handler.
class GoogleWebDialogDelegate : public GoogleDialogDelegate
{
public:
    using Handler = std::function<void(int result, const std::string& url, const std::string* error)>;

    void SetHandler(Handler handler) { m_handler = std::move(handler); }
    void SetDialog(GoogleDialog* dialog) { m_dialog = dialog; }
    GoogleDialog* GetDialog() const { return m_dialog; }

    void GoRetainYourself() { m_isSelfRetained = true; }
    // Lets go of the dialog and, when it keeps itself, deletes itself at the next pump.
    void ReleaseSelfIfNeeded();
    void CompleteWithResult(int result, const std::string& url, const std::string* error);

    void DialogCompleteWithUrl(GoogleDialog& dialog, const std::string& url) override;
    void DialogDidNotCompleteWithUrl(GoogleDialog& dialog, const std::string& url) override;
    void DialogDidComplete(GoogleDialog& dialog) override;
    void DialogDidNotComplete(GoogleDialog& dialog) override;
    void DialogDidFailWithError(GoogleDialog& dialog, const std::string& error) override;

    // Delegates that exist now: a test's check that one whose dialog ended has gone.
    static int GetLiveCount();
    GoogleWebDialogDelegate();
    ~GoogleWebDialogDelegate() override;

private:
    bool m_isSelfRetained = false;
    Handler m_handler;
    GoogleDialog* m_dialog = nullptr;
};

class GoogleSocialService : public ISocialService
{
public:
    const AsciiString& GetProviderName() const override;

    void FeedPost(const char* message, const char* link, const char* picture, const char* name,
                  const char* caption, const char* description, const PostCallback& callback) override;
    void FeedPostWithImage(const char*, const char*, const char*, const char*, const char*, const char*,
                           const PostCallback& callback) override;
    void FeedPostWithImage(const char*, const char*, Texture2DRenderTarget*, const char*, const char*,
                           const char*, const PostCallback& callback) override;
    bool CanPostWithImage() const override { return false; }
    void SendRequestToFriends(const IPlayer** players, int count, const char* title, const char* message,
                              const Parameters* data, SocialPostExtraOptions options,
                              const RequestCallback& callback) override;
    void SuggestRequestToFriends(const IPlayer** players, int count, const char* title, const char* message,
                                 const Parameters* data, SocialPostExtraOptions options,
                                 const RequestCallback& callback) override;
    void SendGiftToFriends(const IStoreItem*, const char**, int, const char*, const char*, const Parameters*,
                           SocialPostExtraOptions, const RequestCallback&) override
    {
    }
    void SendGiftToFriends(const IStoreItem*, const IPlayer**, int, const char*, const char*,
                           const Parameters*, SocialPostExtraOptions, const RequestCallback&) override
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

    // The deep-link id of a request: the data's key:value pairs in key order joined by ",", as they
    // stand, Base64-encoded; "" when the pairs reach 254 characters. A null map leaves `out` as it is.
    static void MakeRequestData(const Parameters* data, std::string& out);
    // The dialog's outcome as a status: an error 4, else result 0 posted (2), 1 cancelled (1), and
    // anything else failed (0).
    static SocialPostStatus StatusOf(int result, const std::string* error);

private:
    // Shows the share page with the parameters (null values left out) plus the application's own;
    // false, with nothing shown, when the provider's configuration names no client id.
    static bool ShowShare(std::initializer_list<std::pair<const char*, const char*>> members,
                          GoogleWebDialogDelegate::Handler handler);
};
} // namespace Plinth
