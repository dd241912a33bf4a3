/*
 * Shows a post or a friend request as a share page in a web dialog and reports the dialog's end as
 * one status. Both go through ShowShare, which gathers the page's parameters, then creates a
 * delegate and a dialog that point at each other. The delegate lives on the heap with no outside
 * owner: the dialog's end runs its handler once, then queues its deletion on the main queue.
 * Operations that are not offered skip all this and pass the failed status to the callback before
 * they return.
 */
#include "engine/services/providers/google/google_social_service.h"

#include "engine/core/base64.h"
#include "engine/platform/kits/sandbox/main_queue.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

namespace Plinth
{
namespace
{
const char c_providerName[] = "Provider_Google";
const char c_defaultShareBaseUrl[] = "https://plus.google.com";
// The longest pairs text a request sends.
constexpr size_t c_maxDataCharacters = 253;

// Changed without a lock, so delegates have to be created and destroyed on one thread.
int s_liveDelegates = 0;

const TiXmlElement* ProviderConfig()
{
    ServiceManager* manager = ServiceManager::GetInstance();
    ServiceConfiguration* configuration = manager != nullptr ? manager->GetConfiguration() : nullptr;
    return configuration != nullptr ? configuration->GetProviderConfig(c_providerName) : nullptr;
}

// The "value" of the provider's first element of that name; null without one.
const char* ConfigValue(const TiXmlElement* provider, const char* name)
{
    const TiXmlElement* element = provider != nullptr ? provider->FirstChildElement(name) : nullptr;
    return element != nullptr ? element->Attribute("value") : nullptr;
}

void AnswerFailed(const ISocialService::PostCallback& callback)
{
    if (!callback.IsEmpty())
        callback(SocialPostStatus_Failed);
}
} // namespace

GoogleWebDialogDelegate::GoogleWebDialogDelegate()
{
    ++s_liveDelegates;
}

GoogleWebDialogDelegate::~GoogleWebDialogDelegate()
{
    m_handler = nullptr;
    // The dialog is told to forget this object, since it would otherwise keep a pointer to freed
    // memory.
    if (m_dialog != nullptr)
        m_dialog->SetDelegate(nullptr);
    m_dialog = nullptr;
    --s_liveDelegates;
}

int GoogleWebDialogDelegate::GetLiveCount()
{
    return s_liveDelegates;
}

void GoogleWebDialogDelegate::ReleaseSelfIfNeeded()
{
    // The dialog says nothing after its end; it is let go so that nothing reaches this object after it.
    if (m_dialog != nullptr)
        m_dialog->SetDelegate(nullptr);
    m_dialog = nullptr;
    if (!m_isSelfRetained)
        return;
    // Cleared before the post, so a second call returns above instead of queueing a second delete.
    m_isSelfRetained = false;
    // Deferred because the caller is one of this object's own methods, itself called by the
    // dialog; deleting here would free the object under both.
    Kits::MainQueue::Get().Post([this]() { delete this; });
}

void GoogleWebDialogDelegate::CompleteWithResult(int result, const std::string& url, const std::string* error)
{
    if (!m_handler)
        return;
    // Moved to a local and emptied before the call: a second outcome, even one raised from inside
    // the handler, finds no handler and returns. The local also keeps the function alive while it
    // runs.
    const Handler handler = std::move(m_handler);
    m_handler = nullptr;
    handler(result, url, error);
}

// Reports without releasing: this object waits for DialogDidComplete or another end. When that
// follows, its own report finds the handler gone, so the URL outcome stands.
void GoogleWebDialogDelegate::DialogCompleteWithUrl(GoogleDialog&, const std::string& url)
{
    CompleteWithResult(0, url, nullptr);
}

void GoogleWebDialogDelegate::DialogDidNotCompleteWithUrl(GoogleDialog&, const std::string& url)
{
    CompleteWithResult(1, url, nullptr);
}

void GoogleWebDialogDelegate::DialogDidComplete(GoogleDialog&)
{
    CompleteWithResult(0, std::string(), nullptr);
    ReleaseSelfIfNeeded();
}

void GoogleWebDialogDelegate::DialogDidNotComplete(GoogleDialog&)
{
    CompleteWithResult(1, std::string(), nullptr);
    ReleaseSelfIfNeeded();
}

void GoogleWebDialogDelegate::DialogDidFailWithError(GoogleDialog&, const std::string& error)
{
    // Result 1 alone would read as cancelled; the error pointer is what makes StatusOf answer not
    // posted.
    CompleteWithResult(1, std::string(), &error);
    ReleaseSelfIfNeeded();
}

const AsciiString& GoogleSocialService::GetProviderName() const
{
    static const AsciiString s_name(c_providerName);
    return s_name;
}

// With giveCurrency=gems and openScreen=store the text is "giveCurrency:gems,openScreen:store", 34
// bytes, encoded to 48 characters. A ":" or "," inside a value goes in unescaped.
void GoogleSocialService::MakeRequestData(const Parameters* data, std::string& out)
{
    if (data == nullptr)
        return;
    std::string text;
    bool first = true;
    for (const auto& [key, value] : *data)
    {
        if (!first)
            text += ",";
        first = false;
        text += key + ":" + value;
    }
    // Too long a text is dropped whole rather than cut, which could end in half a pair. The size
    // is in bytes, so a character outside ASCII counts more than once in UTF-8.
    if (text.size() > c_maxDataCharacters)
        text.clear();
    // The buffer has one place more than the encoded text, for the terminator, and the resize
    // takes it off again: 34 bytes need 49, leaving 48.
    std::string encoded(Base64::GetRequiredEncodeBufferSize(text.size()), '\0');
    if (Base64::Encode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), encoded.data(),
                       encoded.size()))
        encoded.resize(encoded.size() - 1);
    else
        encoded.clear();
    out = encoded;
}

SocialPostStatus GoogleSocialService::StatusOf(int result, const std::string* error)
{
    if (error != nullptr)
        return SocialPostStatus_NotPosted;
    if (result == 0)
        return SocialPostStatus_Posted;
    return result == 1 ? SocialPostStatus_Cancelled : SocialPostStatus_Failed;
}

bool GoogleSocialService::ShowShare(std::initializer_list<std::pair<const char*, const char*>> members,
                                    GoogleWebDialogDelegate::Handler handler)
{
    const TiXmlElement* provider = ProviderConfig();
    const char* clientId = ConfigValue(provider, "googleClientId");
    // Without a client id there is no provider, and nothing to share through.
    if (clientId == nullptr)
        return false;
    const char* shareBase = ConfigValue(provider, "shareBaseUrl");
    GoogleDialog::Params params;
    for (const auto& [key, value] : members)
    {
        // Only null leaves a key out; an empty string is sent as an empty value.
        if (value != nullptr)
            params[key] = value;
    }
    // Written after the caller's members, so these three win over a member of the same key.
    const std::string bundle = GoogleBundleIdentifier();
    params["bundle_id"] = bundle;
    params["client_id"] = clientId;
    // The page answers by redirecting to this address with its result added, as in
    // "://share?result=success".
    params["continue"] = bundle + "://share";
    auto* delegate = new GoogleWebDialogDelegate();
    delegate->SetHandler(std::move(handler));
    // Retained before the dialog is shown, so an end that comes at once still deletes the
    // delegate; unretained it would leak.
    delegate->GoRetainYourself();
    const std::string base = shareBase != nullptr && shareBase[0] != '\0' ? shareBase : c_defaultShareBaseUrl;
    auto* dialog = new GoogleDialog(base + "/share", params, false, delegate);
    delegate->SetDialog(dialog);
    // Shown, the dialog keeps itself until its end.
    dialog->Show();
    return true;
}

void GoogleSocialService::FeedPost(const char* message, const char* link, const char* picture,
                                   const char* name, const char* caption, const char* /*description*/,
                                   const PostCallback& callback)
{
    // Copied because the dialog outlives this call, while the reference may not.
    const PostCallback done = callback;
    ShowShare({{"text", message},
               {"dl_id", "deepLink"},
               {"desc", caption},
               {"title", name},
               {"img_url", picture},
               {"url", link}},
              [done](int result, const std::string&, const std::string* error)
              {
                  if (!done.IsEmpty())
                      done(StatusOf(result, error));
              });
}

void GoogleSocialService::FeedPostWithImage(const char*, const char*, const char*, const char*, const char*,
                                            const char*, const PostCallback& callback)
{
    AnswerFailed(callback);
}

void GoogleSocialService::FeedPostWithImage(const char*, const char*, Texture2DRenderTarget*, const char*,
                                            const char*, const char*, const PostCallback& callback)
{
    AnswerFailed(callback);
}

// The players and their count are not used: the page gets only the texts and the data.
void GoogleSocialService::SendRequestToFriends(const IPlayer**, int, const char* title, const char* message,
                                               const Parameters* data, SocialPostExtraOptions,
                                               const RequestCallback& callback)
{
    // Stays empty when data is null, so both ids are still sent, with an empty value.
    std::string encoded;
    MakeRequestData(data, encoded);
    const RequestCallback done = callback;
    ShowShare({{"text", message},
               {"title", title},
               {"dl_id", encoded.c_str()},
               {"callToActionDeepLinkId", encoded.c_str()},
               {"callToActionLabel", "JOIN"},
               {"isInteractivePost", "1"}},
              [done](int result, const std::string&, const std::string* error)
              {
                  if (!done.IsEmpty())
                      done(StatusOf(result, error), ProviderIdList());
              });
}

void GoogleSocialService::SuggestRequestToFriends(const IPlayer**, int, const char*, const char*,
                                                  const Parameters*, SocialPostExtraOptions,
                                                  const RequestCallback& callback)
{
    // Not offered: answered at once like the other operations not offered, so that a caller
    // waiting on it is not left waiting.
    if (!callback.IsEmpty())
        callback(SocialPostStatus_Failed, ProviderIdList());
}

void GoogleSocialService::SendRequestToFriend(const char*, const char*, const char*, const Parameters*,
                                              SocialPostExtraOptions, const PostCallback& callback)
{
    AnswerFailed(callback);
}

void GoogleSocialService::SendRequestToFriends(const std::vector<std::string>*, const char*, const char*,
                                               const Parameters*, SocialPostExtraOptions,
                                               const PostCallback& callback)
{
    AnswerFailed(callback);
}

void GoogleSocialService::SuggestRequestToFriends(const std::vector<std::string>*, const char*, const char*,
                                                  const Parameters*, SocialPostExtraOptions,
                                                  const PostCallback& callback)
{
    AnswerFailed(callback);
}
} // namespace Plinth
