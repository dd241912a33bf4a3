#pragma once

// The common half of every aggregate: the member list and the forwarding rules its operations
// follow. Members are asked in the order they were added; the aggregate never owns them.

#include "engine/services/service.h"

#include <cstddef>

namespace Plinth
{
template <typename AggregateInterface>
class ServiceAggregate : public AggregateInterface
{
public:
    using Service = typename AggregateInterface::ServiceType;

    bool Initialise() override { return true; }
    void Update() override
    {
        for (size_t i = 0; i < m_members.size(); ++i)
        {
            if (m_members[i]->IsInitialised())
                m_members[i]->Update();
        }
    }
    const AsciiString& GetProviderName() const override
    {
        static const AsciiString s_none;
        return s_none;
    }
    int GetServiceCount() const override { return static_cast<int>(m_members.size()); }
    IService* GetServiceAt(int index) const override
    {
        return index >= 0 && static_cast<size_t>(index) < m_members.size() ? m_members[index] : nullptr;
    }
    ServiceList& GetServices() override { return m_members; }

protected:
    Service* Member(size_t index) const { return static_cast<Service*>(m_members[index]); }

    // B: every initialised member, results dropped. By index: a member may withdraw itself.
    template <typename Call>
    void Broadcast(Call&& call) const
    {
        for (size_t i = 0; i < m_members.size(); ++i)
        {
            if (m_members[i]->IsInitialised())
                call(Member(i));
        }
    }
    // A: true at the first member that answers true, initialised or not.
    template <typename Call>
    bool Any(Call&& call) const
    {
        for (size_t i = 0; i < m_members.size(); ++i)
        {
            if (call(Member(i)))
                return true;
        }
        return false;
    }
    // F, or FI with initialisedOnly: the first answer other than the default.
    template <typename Result, typename Call>
    Result First(Result none, bool initialisedOnly, Call&& call) const
    {
        for (size_t i = 0; i < m_members.size(); ++i)
        {
            if (initialisedOnly && !m_members[i]->IsInitialised())
                continue;
            Result answer = call(Member(i));
            if (answer != none)
                return answer;
        }
        return none;
    }
    // O: every initialised member, the answers ORed; none is skipped after a true one.
    template <typename Call>
    bool Combined(Call&& call) const
    {
        bool any = false;
        for (size_t i = 0; i < m_members.size(); ++i)
        {
            if (m_members[i]->IsInitialised())
                any = call(Member(i)) || any;
        }
        return any;
    }

    ServiceList m_members;
};

// Defines CreateAggregate for an interface whose aggregate class is complete here.
#define PLINTH_DEFINE_AGGREGATE_FACTORY(Interface, AggregateClass)                                           \
    ::Plinth::IService* Interface##Aggregate::CreateAggregate()                                              \
    {                                                                                                        \
        return new AggregateClass();                                                                         \
    }
} // namespace Plinth
