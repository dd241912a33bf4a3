#pragma once

// Engine events turned into analytics calls without code: the analytics provider's "IAnalyticsService"
// element names, per engine event, the builders to run and their parameters; reusable parameter
// sets are declared once as abstract builders and inherited. The provider owns the container, and
// each event of it listens for its name from its creation to its destruction. Main thread only.

#include "engine/core/ascii_string.h"
#include "engine/services/analytic_parameters.h"

#include <map>
#include <memory>
#include <vector>

class TiXmlElement;

namespace Plinth
{
class Event;

// One analytics call of a provider's kind, made for one dispatch and deleted after it.
class IAnalyticBuilder
{
public:
    virtual ~IAnalyticBuilder() {}
    virtual void Send(const Event& event) = 0;
    // Borrowed for the dispatch only; a later parameter replaces an earlier one of its key.
    virtual void AddParameter(const IAnalyticParameter* parameter) = 0;
};

class IAnalyticBuilderCreator
{
public:
    virtual ~IAnalyticBuilderCreator() {}
    virtual const char* GetName() const = 0;
    virtual IAnalyticBuilder* Create() const = 0;
};

class AnalyticBuilderFactory
{
public:
    static AnalyticBuilderFactory* GetInstance();

    // The creator stays the caller's (a static of its provider); a later one of a name replaces it.
    void Register(const IAnalyticBuilderCreator* creator);
    // Forgets the creator when it is the one registered under its name.
    void Unregister(const IAnalyticBuilderCreator* creator);
    IAnalyticBuilder* Create(const char* typeName) const;

private:
    AnalyticBuilderFactory() = default;

    std::map<AsciiString, const IAnalyticBuilderCreator*> m_creators;
};

using AbstractBuilderMap = std::map<AsciiString, std::unique_ptr<AnalyticParameterList>>;

// Every "abstractBuilder" child of the element, in document order, into the map.
void LoadAbstractBuilders(const TiXmlElement* element, AbstractBuilderMap& builders);

class AnalyticEventMapping
{
public:
    AnalyticEventMapping(const TiXmlElement* element, const AbstractBuilderMap& builders);
    AnalyticEventMapping(const AnalyticEventMapping&) = delete;
    AnalyticEventMapping& operator=(const AnalyticEventMapping&) = delete;

    void Build(const TiXmlElement* element, const AbstractBuilderMap& builders);
    void DispatchAnalytic(const Event& event) const;

    const AsciiString& GetBuilderType() const { return m_type; }
    const AnalyticParameterList& GetParameters() const { return m_parameters; }

private:
    AsciiString m_type;
    AnalyticParameterList m_parameters;
};

class AnalyticEvent
{
public:
    explicit AnalyticEvent(const char* name);
    ~AnalyticEvent();
    AnalyticEvent(const AnalyticEvent&) = delete;
    AnalyticEvent& operator=(const AnalyticEvent&) = delete;

    void AddBuilder(const TiXmlElement* element, const AbstractBuilderMap& builders);
    void EventTriggered(const Event& event);

    const AsciiString& GetName() const { return m_name; }
    const std::vector<std::unique_ptr<AnalyticEventMapping>>& GetMappings() const { return m_mappings; }

private:
    AsciiString m_name;
    std::vector<std::unique_ptr<AnalyticEventMapping>> m_mappings;
};

class AnalyticEventContainer
{
public:
    AnalyticEventContainer() = default;
    ~AnalyticEventContainer() = default;
    AnalyticEventContainer(const AnalyticEventContainer&) = delete;
    AnalyticEventContainer& operator=(const AnalyticEventContainer&) = delete;

    // Made and stored on first request; null for a null or empty name.
    AnalyticEvent* GetEvent(const char* name);
    size_t GetEventCount() const { return m_events.size(); }

    // The loading sequence over a provider's "IAnalyticsService" element: the abstract builders,
    // then for each "event" with a "trigger" its "builder" children, in document order.
    void Load(const TiXmlElement* element);

private:
    std::map<AsciiString, std::unique_ptr<AnalyticEvent>> m_events;
};
} // namespace Plinth
