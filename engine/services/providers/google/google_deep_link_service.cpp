/*
 * Turns an encoded deep-link id into options and hands them to the game. Initialise connects
 * ProcessDeepLinkData to the Google object and adds the configured keys to the built-in whitelist.
 * Each id is then decoded, split into pairs, filtered by that whitelist, marked with its source
 * and delivered to the one set callback first and to the added ones after it. An id that yields no
 * whitelisted pair ends without a call.
 */
#include "engine/services/providers/google/google_deep_link_service.h"

#include "engine/core/base64.h"
#include "engine/platform/http_url.h"
#include "engine/services/providers/google/google.h"
#include "engine/services/providers/google/provider_google.h"
#include "engine/services/service_configuration.h"
#include "engine/services/service_manager.h"

#include <tinyxml.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Plinth
{
namespace
{
// Takes out the first equal entry alone: a callback added twice needs two removals, and an unknown
// one changes nothing.
template <typename List, typename Item>
void RemoveFirst(List& list, const Item& item)
{
    const auto found = std::find(list.begin(), list.end(), item);
    if (found != list.end())
        list.erase(found);
}
} // namespace

// The Google object may be null, in which case Initialise connects nothing and ids come from
// direct calls. The four built-in keys are there from the start, so ids can be read before
// Initialise.
GoogleDeepLinkService::GoogleDeepLinkService(Google* google)
    : m_google(google), m_whitelist{IDeepLinkServiceAggregate::OPEN_SCREEN, IDeepLinkServiceAggregate::HIGHLIGHT_ITEM,
                                    IDeepLinkServiceAggregate::GIVE_CURRENCY, IDeepLinkServiceAggregate::GIVE_ITEM}
{
}

bool GoogleDeepLinkService::Initialise()
{
    if (!IDeepLinkService::Initialise())
        return false;
    if (m_google != nullptr)
        m_google->SetupGPPDeepLink(Delegate1<void, const char*>(this, &GoogleDeepLinkService::ProcessDeepLinkData));
    ServiceConfiguration* configuration = ServiceManager::GetInstance()->GetConfiguration();
    const TiXmlElement* provider =
        configuration != nullptr ? configuration->GetProviderConfig(Provider_Google::GetStaticProviderName()) : nullptr;
    const TiXmlElement* element = provider != nullptr ? provider->FirstChildElement("IDeepLinkService") : nullptr;
    // Missing configuration is no failure: the service then works with the built-in keys.
    if (element == nullptr)
        return true;
    for (const TiXmlElement* item = element->FirstChildElement("whitelistItem"); item != nullptr;
         item = item->NextSiblingElement("whitelistItem"))
    {
        if (const char* value = item->Attribute("value"))
            m_whitelist.push_back(value);
    }
    return true;
}

const AsciiString& GoogleDeepLinkService::GetProviderName() const
{
    static const AsciiString s_name(Provider_Google::GetStaticProviderName());
    return s_name;
}

void GoogleDeepLinkService::AddDeepLinkActionCallback(const ActionCallback& callback)
{
    m_actionCallbacks.push_back(callback);
}

void GoogleDeepLinkService::RemoveDeepLinkActionCallback(const ActionCallback& callback)
{
    RemoveFirst(m_actionCallbacks, callback);
}

void GoogleDeepLinkService::AddDeepLinkArrayCallbackType(const Delegate<void(DeepLinkOptions**, unsigned int)>& callback)
{
    m_arrayCallbacks.push_back(callback);
}

void GoogleDeepLinkService::RemoveDeepLinkArrayCallbackType(
    const Delegate<void(DeepLinkOptions**, unsigned int)>& callback)
{
    RemoveFirst(m_arrayCallbacks, callback);
}

void GoogleDeepLinkService::AddDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback)
{
    m_asynchronousCallbacks.push_back(callback);
}

void GoogleDeepLinkService::RemoveDeepLinkAsynchronousProcessingCallbackType(const Delegate<void(const char*)>& callback)
{
    RemoveFirst(m_asynchronousCallbacks, callback);
}

// The id must not be null. As an example, "YTpi" holds no escapes and decodes to "a:b".
std::string GoogleDeepLinkService::DecodeDeepLinkId(const char* deepLinkId)
{
    // The percent decoding reads "+" as a blank, which Base64 would skip: an escaped "+" stays one.
    std::string escaped;
    for (const char* c = deepLinkId; *c != '\0'; ++c)
    {
        if (*c == '+')
            escaped += "%2B";
        else
            escaped += *c;
    }
    std::string decoded;
    Url::Decode(escaped.c_str(), decoded);
    // The decoded bytes are fewer than the letters they come from; the extra byte is for the
    // terminator set below.
    std::vector<unsigned char> buffer(decoded.size() + 1, 0);
    const long length = Base64::Decode(decoded.c_str(), buffer.data(), static_cast<unsigned long>(decoded.size()));
    // Undecodable and empty ids both become an empty text, in which ReadOptions finds no pair.
    if (length <= 0)
        return std::string();
    buffer[static_cast<size_t>(length)] = 0;
    return std::string(reinterpret_cast<const char*>(buffer.data()));
}

// Walks the text pair by pair: h is the start of the key, p its colon, t the start of the value
// and q the comma that ends it. With "a" whitelisted, "a:1,b:2,a:3" stores 1, skips b and then
// overwrites with 3, so a repeated key keeps its last value.
DeepLinkOptions GoogleDeepLinkService::ReadOptions(const std::string& text, const std::vector<std::string>& whitelist)
{
    DeepLinkOptions options;
    size_t h = 0;
    for (;;)
    {
        const size_t p = text.find(':', h);
        if (p == std::string::npos)
            break;
        const size_t t = p + 1;
        // The comma is looked for after the colon, so a value may hold further colons: "a:b:c"
        // gives "a" the value "b:c". A piece without a colon runs into the next key, as "x,a:1"
        // gives the key "x,a".
        const size_t q = text.find(',', t);
        // An empty value ends the reading, as a "," straight after the ":" says.
        if (q != std::string::npos && q <= t)
            break;
        const std::string key = text.substr(h, p - h);
        // An empty value at the very end, as in "a:", passes as an empty text; the check above
        // concerns a value with a comma after it.
        const std::string value = q == std::string::npos ? text.substr(t) : text.substr(t, q - t);
        if (std::find(whitelist.begin(), whitelist.end(), key) != whitelist.end())
            options.m_parameters[key] = value;
        if (q == std::string::npos)
            break;
        h = q + 1;
    }
    return options;
}

void GoogleDeepLinkService::ProcessDeepLinkData(const char* deepLinkId)
{
    if (deepLinkId == nullptr)
        return;
    DeepLinkOptions options = ReadOptions(DecodeDeepLinkId(deepLinkId), m_whitelist);
    if (options.m_parameters.empty())
        return;
    // Added after the test for emptiness, which would otherwise find the mark itself and let any
    // id through. It also overwrites a value the link gave for this key.
    options.m_parameters[IDeepLinkServiceAggregate::ORIGINAL_SOURCE] = IDeepLinkServiceAggregate::SourceId::GOOGLE_REQUEST;
    if (!m_actionCallback.IsEmpty())
        m_actionCallback.Call(options);
    // A callback may add or remove callbacks: this deep link goes to the ones there now.
    const std::vector<ActionCallback> callbacks = m_actionCallbacks;
    for (const ActionCallback& callback : callbacks)
    {
        if (!callback.IsEmpty())
            callback.Call(options);
    }
}
} // namespace Plinth
