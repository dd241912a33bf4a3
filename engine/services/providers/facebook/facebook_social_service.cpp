/*
 * Turns feed posts, friend requests and gifts into parameters for the social kit's dialogs, and
 * reads the URLs those dialogs finish with back into statuses and recipient ids. The offered
 * requests and gifts all end in PerformRequest; gifts pass through PerformGift first, which puts
 * the item's action into the data map. MakeRequestData later reads that action out of the map
 * again, so MakeParams can send it as parameters of its own. The service has no data members: what
 * a dialog needs after the call has returned travels in the lambda handed to it.
 */
#include "engine/services/providers/facebook/facebook_social_service.h"

#include "engine/platform/http_url.h"
#include "engine/platform/kits/social/graph.h"
#include "engine/platform/kits/social/session.h"
#include "engine/services/leaderboard_interfaces.h"
#include "engine/services/store_item.h"

#include <json/writer.h>

#include <algorithm>
#include <cctype>

namespace Plinth
{
namespace
{
// An exclusive limit, compared with >= on the finished JSON text: 253 bytes are sent, 254 are not.
constexpr size_t c_maxDataBytes = 254;

// The query of a result URL, empty without one.
std::string QueryOf(const std::string& url)
{
    const size_t mark = url.find('?');
    return mark == std::string::npos ? std::string() : url.substr(mark + 1);
}

// Only the text is lowered, so the word must be passed in lower case or it can never match.
bool ContainsNoCase(const std::string& text, const char* word)
{
    std::string lower = text;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char holds for bytes above 127 where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower.find(word) != std::string::npos;
}

// Building a std::string from a null pointer is undefined, so optional C strings pass through here
// first.
std::string Text(const char* text)
{
    return text != nullptr ? text : "";
}

// What the service does not offer answers at once.
void AnswerFailed(const ISocialService::PostCallback& callback)
{
    // The callback runs inside the caller's own call, before it returns, unlike a dialog's answer
    // that may come later. An empty callback is allowed and skipped.
    if (!callback.IsEmpty())
        callback(SocialPostStatus_Failed);
}
} // namespace

// The order of the pairs is the order they are handed to the dialog, and the tests compare it
// exactly. Recipients and data are added even when empty; the other entries appear only when they
// apply.
std::vector<std::pair<std::string, std::string>> MakeParams(const std::string& recipients, const char* recipientsKey,
                                                            const std::string& data, const std::string& actionType,
                                                            const std::string& objectId,
                                                            SocialPostExtraOptions options)
{
    std::vector<std::pair<std::string, std::string>> params;
    params.emplace_back(recipientsKey, recipients);
    params.emplace_back("data", data);
    if ((options.m_flags & 1) != 0)
        params.emplace_back("frictionless", "1");
    // Half an action is dropped: "send" without an object id adds neither parameter.
    if (!actionType.empty() && !objectId.empty())
    {
        params.emplace_back("action_type", actionType);
        params.emplace_back("object_id", objectId);
    }
    return params;
}

void MakeRequestData(const ISocialService::Parameters* data, std::string& text, std::string& actionType,
                     std::string& actionObject)
{
    // The outputs are cleared before the null check, so strings reused from an earlier call never
    // keep old values, not even when there is no data.
    text.clear();
    actionType.clear();
    actionObject.clear();
    if (data == nullptr)
        return;
    // Keys and values are written as JSON texts, so a quote in one cannot end it early.
    text = "{";
    // Commas go before each entry but the first, so an empty map still gives "{}", which differs
    // from the empty text of a null map.
    bool first = true;
    for (const auto& [key, value] : *data)
    {
        if (!first)
            text += ",";
        first = false;
        text += Json::valueToQuotedString(key.c_str()) + ":" + Json::valueToQuotedString(value.c_str());
        // The two action keys stay in the JSON as well; here their raw, unescaped values are also
        // copied out for MakeParams.
        if (key == "actionType")
            actionType = value;
        else if (key == "actionObject")
            actionObject = value;
    }
    text += "}";
    // A shortened object would no longer parse as JSON, so a text that is too long is dropped
    // whole. Escapes count towards the size. The action strings keep their values, so a gift with
    // too much data still carries its action parameters.
    if (text.size() >= c_maxDataBytes)
        text.clear();
}

SocialPostStatus FeedPostStatus(bool completed, const std::string& url, bool error)
{
    // The error is tested first because it outranks everything else: a dialog that failed did not
    // complete either, and would otherwise be reported as cancelled.
    if (error)
        return SocialPostStatus_NotPosted;
    if (!completed)
        return SocialPostStatus_Cancelled;
    return QueryOf(url).find("post_id") != std::string::npos ? SocialPostStatus_Posted : SocialPostStatus_Cancelled;
}

SocialPostStatus RequestStatus(bool completed, const std::string& url, bool error, ISocialService::ProviderIdList& ids)
{
    ids.clear();
    std::string query;
    // Decoding comes before the splitting, so "to%5B0%5D=11" is seen as "to[0]=11" below.
    Url::Decode(QueryOf(url).c_str(), query);
    size_t start = 0;
    // The start may equal the size once, after a trailing '&'; that last piece is empty, has no
    // '=' and is skipped. An empty query never enters the loop.
    while (!query.empty() && start <= query.size())
    {
        // Without a further '&', find returns npos and min turns it into the end of the query. The
        // start then becomes size + 1, which ends the loop.
        const size_t end = std::min(query.find('&', start), query.size());
        const std::string piece = query.substr(start, end - start);
        const size_t equals = piece.find('=');
        // A piece counts only with exactly one '=' and a key that begins with "to", which covers
        // "to" and "to[0]" alike. "to[1]=22" yields "22", while "to=a=b" yields nothing.
        if (equals != std::string::npos && piece.find('=', equals + 1) == std::string::npos &&
            piece.compare(0, 2, "to") == 0)
            ids.push_back(piece.substr(equals + 1));
        start = end + 1;
    }
    // No URL and no error reads as the user closing the dialog, so this must come before the check
    // below, which would call an uncompleted dialog failed. The ids are already collected by now,
    // so a status other than posted can still come with ids.
    if (url.empty() && !error)
        return SocialPostStatus_Cancelled;
    if (error || !completed)
        return SocialPostStatus_Failed;
    // The search covers the whole URL in any letter case, not just the query's keys. With
    // "?request=900&to[0]=11" the request was posted; with only "?to[0]=11" it was cancelled.
    return ContainsNoCase(url, "request") ? SocialPostStatus_Posted : SocialPostStatus_Cancelled;
}

const AsciiString& FacebookSocialService::GetProviderName() const
{
    // The method returns a reference, so the name lives in a static that is built on the first
    // call and outlasts it.
    static const AsciiString s_name("Provider_Facebook");
    return s_name;
}

void FacebookSocialService::FeedPost(const char* message, const char* link, const char* picture, const char* name,
                                     const char* caption, const char* description, const PostCallback& callback)
{
    // The message is sent even when null, as an empty "user_message"; the fields below are left
    // out when null, but an empty string among them is still sent.
    Kits::Social::DialogParams params = {{"user_message", Text(message)}};
    const std::pair<const char*, const char*> optional[] = {
        {"link", link}, {"picture", picture}, {"name", name}, {"caption", caption}, {"description", description}};
    for (const auto& [key, value] : optional)
        if (value != nullptr)
            params.emplace_back(key, value);
    // The parameter is a reference that may be gone when the dialog answers, so the lambda
    // captures a copy. It does not capture the service itself.
    const PostCallback done = callback;
    Kits::Social::FeedDialog::Present(
        Kits::Social::Session::Active(), params,
        [done](Kits::Social::DialogResult result, const std::string& url, const Kits::Social::Error* error) {
            if (!done.IsEmpty())
                done(FeedPostStatus(result == Kits::Social::DialogResult::Completed, url, error != nullptr));
        });
}

void FacebookSocialService::FeedPostWithImage(const char*, const char*, const char*, const char*, const char*,
                                              const char*, const PostCallback& callback)
{
    AnswerFailed(callback);
}

void FacebookSocialService::FeedPostWithImage(const char*, const char*, Texture2DRenderTarget*, const char*,
                                              const char*, const char*, const PostCallback& callback)
{
    AnswerFailed(callback);
}

void FacebookSocialService::MakePlayerIdsString(const IPlayer** players, int count, std::string& out)
{
    out.clear();
    if (players == nullptr || count < 1)
        return;
    for (int i = 0; i < count; ++i)
    {
        // A null player, a null id and an empty id are all skipped. Ids "11", "" and "22" become
        // "11,22", with no doubled comma.
        const char* id = players[i] != nullptr ? players[i]->GetId("facebook") : nullptr;
        if (id == nullptr || id[0] == '\0')
            continue;
        if (!out.empty())
            out += ",";
        out += id;
    }
}

void FacebookSocialService::PerformRequest(const std::string* recipients, const char* title, const char* message,
                                           const Parameters* data, SocialPostExtraOptions options,
                                           const RequestCallback& callback, bool suggest)
{
    // Null recipients end the call without a dialog and without an answer. An empty string is
    // different: the dialog is shown with no one filled in.
    if (recipients == nullptr)
        return;
    std::string text;
    std::string actionType;
    std::string actionObject;
    MakeRequestData(data, text, actionType, actionObject);
    const Kits::Social::DialogParams params =
        MakeParams(*recipients, suggest ? "suggestions" : "to", text, actionType, actionObject, options);
    const RequestCallback done = callback;
    Kits::Social::RequestsDialog::Present(
        Kits::Social::Session::Active(), Text(message), Text(title), params,
        [done](Kits::Social::DialogResult result, const std::string& url, const Kits::Social::Error* error) {
            // The list is local to each answer and is filled by RequestStatus before the callback
            // receives it.
            ProviderIdList ids;
            const SocialPostStatus status =
                RequestStatus(result == Kits::Social::DialogResult::Completed, url, error != nullptr, ids);
            if (!done.IsEmpty())
                done(status, ids);
        });
}

void FacebookSocialService::SendRequestToFriends(const IPlayer** players, int count, const char* title,
                                                 const char* message, const Parameters* data,
                                                 SocialPostExtraOptions options, const RequestCallback& callback)
{
    std::string recipients;
    MakePlayerIdsString(players, count, recipients);
    // Passing the address of a local is enough, because PerformRequest copies the recipients into
    // the parameters before it returns.
    PerformRequest(&recipients, title, message, data, options, callback, false);
}

void FacebookSocialService::SuggestRequestToFriends(const IPlayer** players, int count, const char* title,
                                                    const char* message, const Parameters* data,
                                                    SocialPostExtraOptions options, const RequestCallback& callback)
{
    std::string recipients;
    MakePlayerIdsString(players, count, recipients);
    PerformRequest(&recipients, title, message, data, options, callback, true);
}

void FacebookSocialService::PerformGift(const IStoreItem* item, const std::string& recipients, const char* title,
                                        const char* message, const Parameters* data, SocialPostExtraOptions options,
                                        const RequestCallback& callback, const char* actionType)
{
    const char* object = item != nullptr ? item->GetFacebookOpenGraphObjectId() : nullptr;
    // An item without an open-graph object cannot be gifted: no dialog opens and the callback is
    // not called, so callers must not wait for an answer here.
    if (object == nullptr || object[0] == '\0')
        return;
    // The caller's map is left as it was: the action goes into a copy.
    Parameters withAction = data != nullptr ? *data : Parameters();
    // These assignments replace entries of the same names in the caller's data. MakeRequestData
    // looks for exactly these two keys, so the spelling must match on both sides.
    withAction["actionObject"] = object;
    withAction["actionType"] = actionType;
    PerformRequest(&recipients, title, message, &withAction, options, callback, false);
}

void FacebookSocialService::SendGiftToFriends(const IStoreItem* item, const char** ids, int count, const char* title,
                                              const char* message, const Parameters* data,
                                              SocialPostExtraOptions options, const RequestCallback& callback)
{
    std::string recipients;
    // Null ids are passed over, and a null array gives empty recipients whatever the count is.
    for (int i = 0; ids != nullptr && i < count; ++i)
    {
        if (ids[i] == nullptr)
            continue;
        if (!recipients.empty())
            recipients += ",";
        recipients += ids[i];
    }
    PerformGift(item, recipients, title, message, data, options, callback, "send");
}

void FacebookSocialService::SendGiftToFriends(const IStoreItem* item, const IPlayer** players, int count,
                                              const char* title, const char* message, const Parameters* data,
                                              SocialPostExtraOptions options, const RequestCallback& callback)
{
    std::string recipients;
    MakePlayerIdsString(players, count, recipients);
    PerformGift(item, recipients, title, message, data, options, callback, "send");
}

void FacebookSocialService::RequestGiftFromFriends(const IStoreItem* item, const IPlayer** players, int count,
                                                   const char* title, const char* message, const Parameters* data,
                                                   SocialPostExtraOptions options, const RequestCallback& callback)
{
    std::string recipients;
    MakePlayerIdsString(players, count, recipients);
    // The gift methods differ in this verb: "askfor" asks the friends for the item, while "send"
    // gives it to them.
    PerformGift(item, recipients, title, message, data, options, callback, "askfor");
}

void FacebookSocialService::SendRequestToFriend(const char*, const char*, const char*, const Parameters*,
                                                SocialPostExtraOptions, const PostCallback& callback)
{
    AnswerFailed(callback);
}

void FacebookSocialService::SendRequestToFriends(const std::vector<std::string>*, const char*, const char*,
                                                 const Parameters*, SocialPostExtraOptions,
                                                 const PostCallback& callback)
{
    AnswerFailed(callback);
}

void FacebookSocialService::SuggestRequestToFriends(const std::vector<std::string>*, const char*, const char*,
                                                    const Parameters*, SocialPostExtraOptions,
                                                    const PostCallback& callback)
{
    AnswerFailed(callback);
}
} // namespace Plinth
