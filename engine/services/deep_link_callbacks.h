#pragma once

// What the deep-link services share: the option names a provider's "IDeepLinkService" element adds
// to its whitelist, and the game's action callbacks (the single one, then the added ones in order).

#include "engine/services/service_types.h"

#include <string>
#include <vector>

class TiXmlElement;

namespace Plinth
{
// Appends the "value" of each "whitelistItem" child that has one, in document order; a null
// element adds nothing.
void AppendDeepLinkWhitelist(const TiXmlElement* element, std::vector<std::string>& whitelist);

class DeepLinkActionCallbacks
{
public:
    using ActionCallback = Delegate<void(DeepLinkOptions)>;

    void Set(const ActionCallback& callback) { m_single = callback; }
    void Add(const ActionCallback& callback) { m_added.push_back(callback); }
    // Takes out the first equal one.
    void Remove(const ActionCallback& callback);
    // The single callback, then each added one, every one with its own copy of the options; a
    // callback may add or remove callbacks, and this delivery goes to the ones there when it began.
    void Deliver(const DeepLinkOptions& options) const;
    // How many would hear a delivery.
    size_t Count() const { return m_added.size() + (m_single.IsEmpty() ? 0 : 1); }

private:
    ActionCallback m_single;
    std::vector<ActionCallback> m_added;
};
} // namespace Plinth
