/*
 * Reads whitelist entries from a provider's XML and passes deep-link options to the registered
 * callbacks.
 */
#include "engine/services/deep_link_callbacks.h"

#include <tinyxml.h>

#include <algorithm>

namespace Plinth
{
void AppendDeepLinkWhitelist(const TiXmlElement* element, std::vector<std::string>& whitelist)
{
    if (element == nullptr)
        return;
    for (const TiXmlElement* item = element->FirstChildElement("whitelistItem"); item != nullptr;
         item = item->NextSiblingElement("whitelistItem"))
    {
        if (const char* value = item->Attribute("value"))
            whitelist.push_back(value);
    }
}

void DeepLinkActionCallbacks::Remove(const ActionCallback& callback)
{
    // Removing a callback that was never added changes nothing.
    const auto found = std::find(m_added.begin(), m_added.end(), callback);
    if (found != m_added.end())
        m_added.erase(found);
}

void DeepLinkActionCallbacks::Deliver(const DeepLinkOptions& options) const
{
    // A copy is called, so a callback that sets another single one doesn't overwrite the delegate
    // being run.
    const ActionCallback single = m_single;
    if (!single.IsEmpty())
        single.Call(options);
    // Adding or removing during the loop would invalidate iterators into m_added, so it walks a
    // copy.
    const std::vector<ActionCallback> callbacks = m_added;
    for (const ActionCallback& callback : callbacks)
    {
        if (!callback.IsEmpty())
            callback.Call(options);
    }
}
} // namespace Plinth
