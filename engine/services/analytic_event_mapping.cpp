/*
 * Turns an XML description into listeners that send analytics when engine events fire. Load reads
 * the abstract builders first, then finds or makes an AnalyticEvent for each trigger name, which
 * listens from construction to destruction. When the event fires, its mappings run in the order
 * they were added: a mapping makes a builder by type name through the factory, hands it the
 * parameters, sends and deletes it. Abstract definitions last for one Load, so mappings take
 * inherited parameters into their own list.
 */
#include "engine/services/analytic_event_mapping.h"

#include "engine/core/event.h"

#include <tinyxml.h>

namespace Plinth
{
namespace
{
const char* AttributeOrEmpty(const TiXmlElement* element, const char* name)
{
    const char* text = element != nullptr ? element->Attribute(name) : nullptr;
    return text != nullptr ? text : "";
}

const AnalyticParameterList* FindAbstract(const AbstractBuilderMap& builders, const char* name)
{
    // Without this check an abstract builder that has no type, stored under the empty name, would
    // become the parent of elements that name none.
    if (name[0] == '\0')
        return nullptr;
    const auto found = builders.find(AsciiString(name));
    return found != builders.end() ? found->second.get() : nullptr;
}

EventManager::Listener ListenerOf(AnalyticEvent* event)
{
    return EventManager::Listener(event, &AnalyticEvent::EventTriggered);
}
} // namespace

// The builder factory.

AnalyticBuilderFactory* AnalyticBuilderFactory::GetInstance()
{
    static AnalyticBuilderFactory s_instance;
    return &s_instance;
}

void AnalyticBuilderFactory::Register(const IAnalyticBuilderCreator* creator)
{
    if (creator == nullptr || creator->GetName() == nullptr)
        return;
    // A later creator of the same name replaces the earlier one. Only the pointer is kept, so a
    // creator must be unregistered before it is destroyed.
    m_creators[AsciiString(creator->GetName())] = creator;
}

void AnalyticBuilderFactory::Unregister(const IAnalyticBuilderCreator* creator)
{
    if (creator == nullptr || creator->GetName() == nullptr)
        return;
    const auto found = m_creators.find(AsciiString(creator->GetName()));
    // A creator that was replaced must not take its successor out with it.
    if (found != m_creators.end() && found->second == creator)
        m_creators.erase(found);
}

IAnalyticBuilder* AnalyticBuilderFactory::Create(const char* typeName) const
{
    if (typeName == nullptr)
        return nullptr;
    const auto found = m_creators.find(AsciiString(typeName));
    return found != m_creators.end() ? found->second->Create() : nullptr;
}

// Abstract builders.

void LoadAbstractBuilders(const TiXmlElement* element, AbstractBuilderMap& builders)
{
    if (element == nullptr)
        return;
    AnalyticParameterFactory* parameters = AnalyticParameterFactory::GetInstance();
    for (const TiXmlElement* child = element->FirstChildElement("abstractBuilder"); child != nullptr;
         child = child->NextSiblingElement("abstractBuilder"))
    {
        AnalyticParameterList own;
        parameters->CreateParameters(child, own);
        auto definition = std::make_unique<AnalyticParameterList>();
        // Only a parent defined earlier in the document counts; a later one is not there yet.
        if (const AnalyticParameterList* parent = FindAbstract(builders, AttributeOrEmpty(child, "parent")))
            parent->Copy(*definition);
        definition->Merge(own);
        // A repeated type replaces the earlier definition, but only after the copy above, so an
        // element may name its own type as parent.
        builders[AsciiString(AttributeOrEmpty(child, "type"))] = std::move(definition);
    }
}

// A mapping: one builder type with its parameters.

AnalyticEventMapping::AnalyticEventMapping(const TiXmlElement* element, const AbstractBuilderMap& builders)
{
    Build(element, builders);
}

void AnalyticEventMapping::Build(const TiXmlElement* element, const AbstractBuilderMap& builders)
{
    m_type = AttributeOrEmpty(element, "type");
    AnalyticParameterList own;
    AnalyticParameterFactory::GetInstance()->CreateParameters(element, own);
    m_parameters.Clear();
    if (const AnalyticParameterList* parent = FindAbstract(builders, AttributeOrEmpty(element, "parent")))
        parent->Copy(m_parameters);
    m_parameters.Merge(own);
}

void AnalyticEventMapping::DispatchAnalytic(const Event& event) const
{
    // An unknown type shows only at dispatch, so a creator registered after Load still takes
    // effect. A new builder each time keeps the parameters of one dispatch out of the next.
    IAnalyticBuilder* builder = AnalyticBuilderFactory::GetInstance()->Create(m_type._GetPtr());
    if (builder == nullptr)
        return;
    for (auto it = m_parameters.GetBeginIterator(); it != m_parameters.GetEndIterator(); ++it)
        builder->AddParameter(*it);
    builder->Send(event);
    delete builder;
}

// An engine event's mappings.

AnalyticEvent::AnalyticEvent(const char* name) : m_name(name)
{
    // Registers this address, so the object must not move; the container's unique_ptr keeps it in
    // place.
    EventManager::GetInstance()->AddListener(m_name._GetPtr(), ListenerOf(this));
}

AnalyticEvent::~AnalyticEvent()
{
    EventManager::GetInstance()->RemoveListener(m_name._GetPtr(), ListenerOf(this));
}

void AnalyticEvent::AddBuilder(const TiXmlElement* element, const AbstractBuilderMap& builders)
{
    m_mappings.push_back(std::make_unique<AnalyticEventMapping>(element, builders));
}

void AnalyticEvent::EventTriggered(const Event& event)
{
    // Adding a builder to this event during a dispatch could invalidate the loop, as m_mappings
    // may reallocate.
    for (const std::unique_ptr<AnalyticEventMapping>& mapping : m_mappings)
        mapping->DispatchAnalytic(event);
}

// The container.

AnalyticEvent* AnalyticEventContainer::GetEvent(const char* name)
{
    if (name == nullptr || name[0] == '\0')
        return nullptr;
    // A new name gets an empty slot to fill; a known one gives its existing event, so two elements
    // with the same trigger share one listener.
    std::unique_ptr<AnalyticEvent>& slot = m_events[AsciiString(name)];
    if (!slot)
        slot = std::make_unique<AnalyticEvent>(name);
    return slot.get();
}

// A second Load adds to the events already there, so loading the same document twice dispatches
// its mappings twice.
void AnalyticEventContainer::Load(const TiXmlElement* element)
{
    if (element == nullptr)
        return;
    AbstractBuilderMap builders;
    LoadAbstractBuilders(element, builders);
    for (const TiXmlElement* child = element->FirstChildElement("event"); child != nullptr;
         child = child->NextSiblingElement("event"))
    {
        const char* trigger = child->Attribute("trigger");
        AnalyticEvent* event = trigger != nullptr ? GetEvent(trigger) : nullptr;
        if (event == nullptr)
            continue;
        for (const TiXmlElement* builder = child->FirstChildElement("builder"); builder != nullptr;
             builder = builder->NextSiblingElement("builder"))
            event->AddBuilder(builder, builders);
    }
}
} // namespace Plinth
