#pragma once

// What the provider's services share in front of the client's systems (beside the change callbacks
// of aerie_change_callbacks.h): the engine's object for each of the client's records, and the listener that links a
// client system back to its service.

#include <algorithm>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "online/adapters/aerie/aerie_change_callbacks.h"
#include "online/client/core/ref_counted.h"

namespace Plinth
{
// Made on first use and kept while the holder lives; the client's records live as long as the
// client, so a record's address names it.
template <typename Record, typename Object>
class AerieRecordObjects
{
public:
    // Null for a null record.
    Object* Keep(Aerie::StrongPtr<Record> record) const
    {
        if (record.Get() == nullptr)
            return nullptr;
        std::unique_ptr<Object>& kept = m_objects[record.Get()];
        if (kept == nullptr)
            kept = std::make_unique<Object>(std::move(record));
        return kept.get();
    }

private:
    mutable std::map<const Record*, std::unique_ptr<Object>> m_objects;
};

// A client system's listener that tells its service until the service lets it go: the client may
// hold the listener longer than the service lives.
template <typename ClientListener, typename Service>
class AerieServiceListener : public ClientListener
{
public:
    explicit AerieServiceListener(Service* service) : m_service(service) {}

    // Registers a new listener with the system; false (nothing registered) without a system.
    template <typename Listener, typename System>
    static bool Listen(Aerie::StrongPtr<Listener>& held, Service* service, System* system)
    {
        if (system == nullptr)
            return false;
        held = Aerie::StrongPtr<Listener>(new Listener(service));
        system->AddListener(held.Get());
        return true;
    }
    template <typename Listener, typename System>
    static void StopListening(Aerie::StrongPtr<Listener>& held, System* system)
    {
        if (held.Get() == nullptr)
            return;
        held->m_service = nullptr;
        if (system != nullptr)
            system->RemoveListener(held.Get());
        held = Aerie::StrongPtr<Listener>();
    }

protected:
    template <typename... Params, typename... Args>
    void Tell(void (Service::*step)(Params...), Args&&... args)
    {
        if (m_service != nullptr)
            (m_service->*step)(std::forward<Args>(args)...);
    }

private:
    Service* m_service;
};
} // namespace Plinth
