#pragma once

// The object sets of the online client's static data, by index or category; its listeners hear of
// each new set of static data.

#include "engine/services/service_interfaces.h"
#include "online/adapters/aerie/aerie_client_links.h"
#include "online/client/social/object_sets.h"

namespace Plinth
{
class Provider_Aerie;

class AerieObjectSet : public IObjectSet
{
public:
    explicit AerieObjectSet(Aerie::StrongPtr<Aerie::IObjectSet> set) : m_set(std::move(set)) {}
    const char* GetCategoryName() const override { return m_set->GetCategoryName(); }
    unsigned int GetInstanceCount() const override { return m_set->GetInstanceCount(); }
    const char* GetInstance(unsigned int index) const override { return m_set->GetInstance(index); }

private:
    Aerie::StrongPtr<Aerie::IObjectSet> m_set;
};

class AerieObjectSetService : public IObjectSetService
{
public:
    explicit AerieObjectSetService(Provider_Aerie* provider);
    ~AerieObjectSetService() override;

    const AsciiString& GetProviderName() const override;
    bool Initialise() override;
    unsigned int GetObjectSetCount() const override;
    // The service keeps the set while it lives; null past the count, for a null category or one
    // without a set.
    IObjectSet* GetObjectSet(unsigned int index) const override;
    IObjectSet* GetObjectSet(const char* category) const override;
    void AddObjectSetsChangedCallback(const Delegate0<void>& callback) override { m_changed.AddChanged(callback); }
    void RemoveObjectSetsChangedCallback(const Delegate0<void>& callback) override { m_changed.RemoveChanged(callback); }

private:
    class Listener;
    void Changed() { m_changed.TellChanged(); }
    Aerie::ObjectSetSystem* System() const;

    Provider_Aerie* m_provider;
    Aerie::StrongPtr<Listener> m_listener;
    AerieRecordObjects<Aerie::IObjectSet, AerieObjectSet> m_sets;
    AerieChangeCallbacks m_changed;
};
} // namespace Plinth
