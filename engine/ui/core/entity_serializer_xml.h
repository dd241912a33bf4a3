#pragma once

#include <cstddef>
#include <string>

class TiXmlElement;
class TiXmlNode;

namespace Plinth
{
class File;
class UIPropertyMap;

namespace GameCore
{
class GameCoreEntity;

namespace Serialization
{
// Entity trees as XML: one element per entity named after its type, with its id, the properties
// that differ from their initial values, its script events, an opaque Base64 blob and its children.
class EntitySerializerXML
{
public:
    // Documents come from bundles and editors; these bound what one may ask of the loader. A
    // document beyond them is refused whole, before any entity is built.
    static constexpr unsigned int c_maxElementDepth = 64;
    static constexpr std::size_t c_maxBlobTextLength = 4u << 20;

    // Writes the tree into a file open for writing; the caller closes it.
    static bool SaveToFile(const GameCoreEntity* entity, File& file);
    static bool SaveToString(const GameCoreEntity* entity, std::string& out);
    static void SaveEntityToXML(const GameCoreEntity* entity, TiXmlNode* parent);
    static void SaveToXmlElement(const GameCoreEntity* entity, TiXmlElement* element);
    static void SavePropertiesToXmlElement(const UIPropertyMap& map, TiXmlElement* element);
    static void SaveEventsToXmlElement(const GameCoreEntity* entity, TiXmlElement* element);
    static void SaveEntityCustomBlobFromXML(const GameCoreEntity* entity, TiXmlElement* element);

    // A new root entity, or null when the document does not load or is refused.
    static GameCoreEntity* LoadFromFile(File& file);
    static GameCoreEntity* LoadFromMemory(const char* data, std::size_t length);
    static GameCoreEntity* LoadEntityFromXML(const TiXmlElement* element);
    static GameCoreEntity* LoadEntityCoreFromXML(const TiXmlElement* element, GameCoreEntity* parent);
    static bool LoadEntityContentFromXML(GameCoreEntity* entity, const TiXmlElement* element);
    static bool LoadChildEntityFromXML(const TiXmlElement* element, GameCoreEntity* parent);
    static void LoadEntityPropertiesFromXML(GameCoreEntity* entity, const TiXmlElement* element);
    static void LoadEntityEventsFromXML(GameCoreEntity* entity, const TiXmlElement* element);
    static void LoadEntityCustomBlobFromXML(GameCoreEntity* entity, const TiXmlElement* element);

    // Whether a parsed entity element stays within the depth and blob bounds.
    static bool IsWithinLimits(const TiXmlElement* element);
};
} // namespace Serialization
} // namespace GameCore
} // namespace Plinth
