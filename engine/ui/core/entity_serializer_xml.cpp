/*
 * Turns an entity tree into XML text and back. Saving walks the tree from the root down and puts
 * an entity's properties, events and blob ahead of its child elements. Loading checks the nesting
 * before parsing and the depth and blob size after it, then finds or creates each entity before
 * filling it, so children have a parent to attach to. A child that cannot be loaded fails the
 * whole document, and the partial tree is destroyed from its root.
 */
#include "engine/ui/core/entity_serializer_xml.h"

#include "engine/core/base64.h"
#include "engine/core/binary_xml.h"
#include "engine/core/data_stream.h"
#include "engine/core/file.h"
#include "engine/core/os_string.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/entity_unknown.h"
#include "engine/ui/core/lattice_util.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <tinyxml.h>
#include <utility>
#include <vector>

namespace Plinth
{
namespace GameCore
{
namespace Serialization
{
namespace
{
// The blob writer and the blob reader must be given the same value, or a saved blob would not read
// back as it was written.
constexpr unsigned int c_streamOrder = 0x04030201u;

bool IsReservedName(const char* name)
{
    // Case is ignored, so DATABLOB or Property in a file is data of the enclosing entity and does
    // not become a child.
    return OS_stricmp(name, "property") == 0 || OS_stricmp(name, "event") == 0 || OS_stricmp(name, "dataBlob") == 0;
}

bool IsBlank(const char* text)
{
    // An empty string never enters the loop and so counts as blank.
    for (; *text; ++text)
    {
        if (*text != ' ' && *text != '\t' && *text != '\r' && *text != '\n')
            return false;
    }
    return true;
}

const char* AttributeOrEmpty(const TiXmlElement* element, const char* name)
{
    const char* value = element->Attribute(name);
    return value ? value : "";
}

// Recursion stops as soon as the depth passes the bound, so the walk itself stays shallow. The
// root is depth 1: a 64th nested entity passes, a 65th refuses the document.
bool ElementWithin(const TiXmlElement* element, unsigned int depth)
{
    if (depth > EntitySerializerXML::c_maxElementDepth)
        return false;
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        const char* name = child->Value();
        if (OS_stricmp(name, "dataBlob") == 0)
        {
            // This measures the same text the loader later decodes. The bound of 4u << 20 is
            // 4194304 Base64 characters, which decode to at most 3145728 bytes.
            const char* text = child->GetText();
            if (text && std::strlen(text) > EntitySerializerXML::c_maxBlobTextLength)
                return false;
            continue;
        }
        // Properties and events hold no entities, so they add no depth and are not walked.
        if (IsReservedName(name))
            continue;
        if (!ElementWithin(child, depth + 1))
            return false;
    }
    return true;
}
} // namespace

bool EntitySerializerXML::IsWithinLimits(const TiXmlElement* element)
{
    return element != nullptr && ElementWithin(element, 1);
}

bool EntitySerializerXML::SaveToString(const GameCoreEntity* entity, std::string& out)
{
    // On failure the caller's string keeps its old content, because it is assigned only after
    // printing has succeeded.
    if (entity == nullptr)
        return false;
    TiXmlDocument document;
    SaveEntityToXML(entity, &document);
    TiXmlPrinter printer;
    printer.SetIndent("  ");
    if (!document.Accept(&printer))
        return false;
    out = printer.Str();
    return true;
}

bool EntitySerializerXML::SaveToFile(const GameCoreEntity* entity, File& file)
{
    std::string text;
    // The text is complete before the file is touched, so an entity that cannot be saved does not
    // open it.
    if (!SaveToString(entity, text))
        return false;
    if (!file.IsOpen() && !file.Open())
        return false;
    return file.Write(text.data(), static_cast<unsigned int>(text.size()));
}

void EntitySerializerXML::SaveEntityToXML(const GameCoreEntity* entity, TiXmlNode* parent)
{
    const char* name = entity->GetType()._GetPtr();
    // A placeholder is written under the type name its file used, so MysteryWidget stays
    // MysteryWidget although this program has no such type. An empty or blank name cannot name an
    // element and falls back to the entity's own type. The const_cast only satisfies TryCastTo;
    // nothing is changed through it.
    if (const auto* unknown = GameCoreEntity::TryCastTo<Entities::EntityUnknown>(const_cast<GameCoreEntity*>(entity)))
    {
        const char* loaded = unknown->GetUnknownType();
        if (loaded && *loaded && !IsBlank(loaded))
            name = loaded;
    }
    TiXmlElement* element = new TiXmlElement(name);
    // The parent node owns the element from here on, so it is freed with the document.
    parent->LinkEndChild(element);
    SaveToXmlElement(entity, element);
    for (const GameCoreEntity* child = entity->GetFirstChild(); child; child = child->GetNextSibling())
        SaveEntityToXML(child, element);
}

void EntitySerializerXML::SaveToXmlElement(const GameCoreEntity* entity, TiXmlElement* element)
{
    element->SetAttribute("id", entity->GetId()._GetPtr());
    // Written for readers of the file; loading takes only the id, and the path follows from where
    // the entity ends up.
    element->SetAttribute("fullPath", entity->GetPathFromRoot().c_str());
    SavePropertiesToXmlElement(entity->GetPropertyMap(), element);
    SaveEventsToXmlElement(entity, element);
    SaveEntityCustomBlobFromXML(entity, element);
}

void EntitySerializerXML::SavePropertiesToXmlElement(const UIPropertyMap& map, TiXmlElement* element)
{
    // Holds pointers into the map rather than copies, so the map must not change before the last
    // element is written.
    std::vector<std::pair<const char*, const UIPropertyMapEntryGeneric*>> changed;
    for (auto it = map.Begin(); it != map.End(); ++it)
    {
        const UIPropertyMapEntryGeneric* entry = it->second.entry;
        // An entry set from a file is marked on loading and counts as changed even at its initial
        // value, so it is written again.
        if (entry && !entry->IsUnchangedSinceBackup())
            changed.emplace_back(it->first.c_str(), entry);
    }
    // Sorting makes the text independent of the map's iteration order, so equal trees save as
    // equal text. Names that compare equal keep the map's order.
    std::stable_sort(changed.begin(), changed.end(), [](const auto& a, const auto& b) {
        return LatticeUtil::StringCompare(a.first, b.first) < 0;
    });
    for (const auto& pair : changed)
    {
        TiXmlElement* property = new TiXmlElement("property");
        property->SetAttribute("name", pair.first);
        property->SetAttribute("data", pair.second->ToSerializedString()._GetPtr());
        property->SetAttribute("type", UIPropertyType::ToExposedName(pair.second->GetType())._GetPtr());
        element->LinkEndChild(property);
    }
}

void EntitySerializerXML::SaveEventsToXmlElement(const GameCoreEntity* entity, TiXmlElement* element)
{
    std::vector<std::pair<const char*, const EntityEventBase*>> events;
    for (const auto& pair : entity->GetEventMap())
        events.emplace_back(pair.first.c_str(), pair.second.GetEvent());
    std::stable_sort(events.begin(), events.end(),
                     [](const auto& a, const auto& b) { return OS_stricmp(a.first, b.first) < 0; });
    for (const auto& pair : events)
    {
        // An entry can exist without an event, and an event without text has nothing to restore;
        // neither gets an element.
        if (pair.second == nullptr || pair.second->GetText().IsEmpty())
            continue;
        TiXmlElement* event = new TiXmlElement("event");
        event->SetAttribute("name", pair.first);
        event->SetAttribute("value", pair.second->GetText()._GetPtr());
        element->LinkEndChild(event);
    }
}

void EntitySerializerXML::SaveEntityCustomBlobFromXML(const GameCoreEntity* entity, TiXmlElement* element)
{
    DataStreamWriter writer(c_streamOrder);
    writer.Reserve(1024);
    entity->SaveCustomBlob(writer);
    // An entity that writes no bytes gets no dataBlob element, so on loading its LoadCustomBlob is
    // not called.
    if (writer.GetSize() == 0)
        return;
    // TiXmlText reads up to a terminating zero. The extra byte leaves room for one, and the vector
    // starts out zeroed. The five bytes 1 to 5, for instance, become the eight characters
    // AQIDBAU=.
    const unsigned long size = Base64::GetRequiredEncodeBufferSize(writer.GetSize()) + 1;
    std::vector<char> text(size);
    if (!Base64::Encode(writer.GetData(), writer.GetSize(), text.data(), size))
        return;
    TiXmlElement* blob = new TiXmlElement("dataBlob");
    blob->LinkEndChild(new TiXmlText(text.data()));
    element->LinkEndChild(blob);
}

GameCoreEntity* EntitySerializerXML::LoadFromFile(File& file)
{
    if (!file.Load())
        return nullptr;
    return LoadFromMemory(static_cast<const char*>(file.Data()), file.Size());
}

GameCoreEntity* EntitySerializerXML::LoadFromMemory(const char* data, std::size_t length)
{
    if (data == nullptr || length == 0)
        return nullptr;
    // Property, event and blob elements sit one level below their entity. The loader's bound is
    // tighter than every reader's, so it is checked here before parsing as well.
    if (!XmlNestingWithin(data, length, c_maxElementDepth + 1))
        return nullptr;
    TiXmlDocument document;
    if (!LoadFileFromMemory(document, data, length))
        return nullptr;
    const TiXmlElement* root = document.FirstChildElement();
    // The scan above allows 65 levels for the sake of property elements, so 65 nested entities
    // pass it and are caught here, as are oversized blobs. A document without a root element gives
    // null and is refused too.
    if (!IsWithinLimits(root))
        return nullptr;
    return LoadEntityFromXML(root);
}

GameCoreEntity* EntitySerializerXML::LoadEntityFromXML(const TiXmlElement* element)
{
    // A root has no parent, so there is no sibling to merge with. The depth bound is applied in
    // LoadFromMemory, not here.
    GameCoreEntity* entity = LoadEntityCoreFromXML(element, nullptr);
    if (entity == nullptr)
        return nullptr;
    if (!LoadEntityContentFromXML(entity, element))
    {
        // Children are attached as soon as they are created, so destroying the root also frees
        // whatever was loaded before the failure.
        DestroyEntity(entity);
        return nullptr;
    }
    return entity;
}

namespace
{
// Whether a type name reads back whole from text: an entity is saved as an element of its type's
// name, and a pre-parsed (bxml) file may hold names no text can (a control character, a brace, a
// blank, a leading digit). Such a name is refused on reading, so whatever loads saves as text that
// loads again. Bytes from 128 up are name bytes for the parser; the first must be a plain letter.
bool IsTextElementName(const char* name)
{
    // The cast matters because the character functions take no negative values, which a plain char
    // may have for bytes from 128 up. An empty name stops here as well, since its zero is not a
    // letter, so the loop below starts inside the string.
    const auto first = static_cast<unsigned char>(name[0]);
    if (first >= 128 || (std::isalpha(first) == 0 && first != '_'))
        return false;
    for (const char* p = name + 1; *p != '\0'; ++p)
    {
        const auto c = static_cast<unsigned char>(*p);
        if (c < 128 && std::isalnum(c) == 0 && c != '_' && c != '-' && c != '.' && c != ':')
            return false;
    }
    return true;
}

// Finds or creates the entity an element names, without its content. A null result refuses the
// document.
GameCoreEntity* LoadEntityCore(const TiXmlElement* element, GameCoreEntity* parent)
{
    if (element == nullptr || element->Value() == nullptr || !IsTextElementName(element->Value()))
        return nullptr;
    const char* name = element->Value();
    const char* idAttribute = element->Attribute("id");
    // A missing or empty id becomes the type name, so two siblings of one type without ids share
    // an id and merge.
    const AsciiString id(idAttribute && *idAttribute ? idAttribute : name);

    const Entities::IEntityBuilder* builder = Lattice::ComponentBuilderManager::GetInstance().GetBuilder(AsciiString(name));
    const Entities::IEntityBuilder* unknownBuilder = Entities::EntityUnknown::TypeInfo.GetBuilder();
    // An unregistered type loads as a placeholder instead of failing.
    if (builder == nullptr)
        builder = unknownBuilder;
    if (builder == nullptr)
        return nullptr;

    if (parent)
    {
        if (GameCoreEntity* existing = parent->GetChild(id))
        {
            // A repeated id adds to the sibling already there, provided that sibling is of the
            // named type or derived from it. A DrawLayer under an id held by a CountedEntity is a
            // conflict and refuses the document.
            if (existing->GetTypeInfo() == builder->GetTypeInfo() ||
                existing->GetTypeInfo()->GetInheritsFrom(builder->GetTypeInfo()))
                return existing;
            return nullptr;
        }
    }
    GameCoreEntity* entity = builder->CreateEntity();
    if (entity == nullptr)
        return nullptr;
    // The id must be set before AddChild, which looks for it among the siblings.
    entity->SetId(id);
    // Comparing builders proves the concrete type, so the static_cast needs no check.
    if (builder == unknownBuilder)
        static_cast<Entities::EntityUnknown*>(entity)->SetUnknownType(name);
    if (parent)
        parent->AddChild(entity, HierarchyChangeReason::Insert);
    return entity;
}
} // namespace

GameCoreEntity* EntitySerializerXML::LoadEntityCoreFromXML(const TiXmlElement* element, GameCoreEntity* parent)
{
    return LoadEntityCore(element, parent);
}

bool EntitySerializerXML::LoadEntityContentFromXML(GameCoreEntity* entity, const TiXmlElement* element)
{
    LoadEntityPropertiesFromXML(entity, element);
    LoadEntityEventsFromXML(entity, element);
    LoadEntityCustomBlobFromXML(entity, element);
    // Each child the file names is looked up among those loaded before it, and adding it looks
    // again: indexed, a document of many siblings loads in linear time rather than quadratic.
    const bool wasIndexed = entity->SetChildLookupIndexed(true);
    bool loaded = true;
    // Stops at the first child that fails but still leaves through the line that puts the index
    // setting back.
    for (const TiXmlElement* child = element->FirstChildElement(); child && loaded; child = child->NextSiblingElement())
    {
        if (IsReservedName(child->Value()))
            continue;
        loaded = LoadChildEntityFromXML(child, entity);
    }
    entity->SetChildLookupIndexed(wasIndexed);
    return loaded;
}

bool EntitySerializerXML::LoadChildEntityFromXML(const TiXmlElement* element, GameCoreEntity* parent)
{
    GameCoreEntity* entity = LoadEntityCoreFromXML(element, parent);
    if (entity == nullptr)
        return false;
    // On failure the child stays attached to its parent, and LoadEntityFromXML frees it with the
    // root.
    return LoadEntityContentFromXML(entity, element);
}

void EntitySerializerXML::LoadEntityPropertiesFromXML(GameCoreEntity* entity, const TiXmlElement* element)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (OS_stricmp(child->Value(), "property") != 0)
            continue;
        const char* name = child->Attribute("name");
        if (name == nullptr || *name == 0)
            continue;
        const AsciiString data(AttributeOrEmpty(child, "data"));
        // A property the entity already has keeps its own type; the type attribute counts only for
        // a property created below.
        if (UIPropertyMapEntryGeneric* existing = entity->GetPropertyPtr(AsciiString(name)))
        {
            // What the file states is written back, even a value equal to the initial one.
            existing->FromSerializedString(data);
            existing->SetLoadedValueMark(true);
            continue;
        }
        const char* typeName = child->Attribute("type");
        // A missing or unrecognised type name falls back to string, so data of 7 with type
        // nonsense is kept as the text 7.
        int type = UIPropertyType::UIPT_string;
        if (typeName && *typeName)
        {
            const int parsed = UIPropertyType_Parse(AsciiString(typeName));
            if (UIPropertyType::IsValid(parsed))
                type = parsed;
        }
        UIPropertyMapEntryGeneric* created =
            entity->GetPropertyMap().SetOrCreateProperty(type, UIPropertyMap::Name(name), data);
        if (created)
            created->SetLoadedValueMark(true);
    }
}

void EntitySerializerXML::LoadEntityEventsFromXML(GameCoreEntity* entity, const TiXmlElement* element)
{
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (OS_stricmp(child->Value(), "event") != 0)
            continue;
        const char* name = child->Attribute("name");
        if (name == nullptr || *name == 0)
            continue;
        EntityEventMappingInfo& info = entity->GetEventMap()[GameCoreEntity::EventName(name)];
        // An event already present is reused and only its text replaced, so the last of several
        // elements with one name wins.
        if (info.GetEvent() == nullptr)
            info.SetEventPtr(new EntityTextEvent(), true);
        info.GetEvent()->SetText(AsciiString(AttributeOrEmpty(child, "value")));
    }
}

void EntitySerializerXML::LoadEntityCustomBlobFromXML(GameCoreEntity* entity, const TiXmlElement* element)
{
    // Only the first dataBlob counts: each path past the name check returns, even when that blob
    // is empty or refused.
    for (const TiXmlElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement())
    {
        if (OS_stricmp(child->Value(), "dataBlob") != 0)
            continue;
        const char* text = child->GetText();
        if (text == nullptr || *text == 0)
            return;
        const std::size_t length = std::strlen(text);
        // Checked again because this can be reached from LoadEntityFromXML, which does not go
        // through IsWithinLimits.
        if (length > c_maxBlobTextLength)
            return;
        // Base64 makes three bytes of four characters, so a buffer as long as the text is large
        // enough.
        std::vector<unsigned char> bytes(length);
        const long decoded = Base64::Decode(text, bytes.data(), static_cast<unsigned long>(length));
        // Text that does not decode leaves the entity without its blob; the rest of the document
        // still loads.
        if (decoded < 0)
            return;
        DataStreamReader reader(bytes.data(), static_cast<unsigned int>(decoded), c_streamOrder);
        // The reader and its bytes end with this call, so an entity must copy what it wants to
        // keep.
        entity->LoadCustomBlob(reader);
        return;
    }
}
} // namespace Serialization
} // namespace GameCore
} // namespace Plinth
