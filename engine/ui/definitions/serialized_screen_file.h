#pragma once

#include "engine/core/data_stream.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/sku_definition.h"
#include "engine/ui/definitions/serialized_packet_array.h"
#include "engine/ui/definitions/serialized_packet_string.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class ComponentDefinition;
class File;

namespace Lattice
{
namespace Serialization
{
class SerializedScreenFileReader;
struct SerializedPacketComponent;

// Words of the container, as big-endian text they read "UISF", "UISB", "UIST", "COMP" and "UISE".
constexpr unsigned int c_screenFileMagic = 0x55495346u;
constexpr unsigned int c_screenFileMagicSwapped = 0x46534955u;
constexpr unsigned int c_screenFileBodyMarker = 0x55495342u;
constexpr unsigned int c_screenFileStringTableMarker = 0x55495354u;
constexpr unsigned int c_screenFileComponentListMarker = 0x434F4D50u;
constexpr unsigned int c_screenFileEndWord = 0x55495345u;

// The versions a reader accepts; what each adds is tested where it is read.
constexpr unsigned int c_screenFileOldestVersion = 0x01010801u;
constexpr unsigned int c_screenFileCurrentVersion = 0x01011101u;
constexpr unsigned int c_screenFileVersionEightNameLists = 0x01010B01u;
constexpr unsigned int c_screenFileVersionIdentifierBlock = 0x01010C01u;
constexpr unsigned int c_screenFileVersionStyle = 0x01010F01u;
constexpr unsigned int c_screenFileVersionWorkspace = 0x01011101u;

struct SerializedScreenFileHeader
{
    unsigned int m_magic = c_screenFileMagic;
    // 0 until a header was read.
    unsigned int m_version = 0;
    unsigned int m_reserved = 0;
    uint8_t m_identifier[32] = {};
    int m_workspaceWidth = -1;
    int m_workspaceHeight = -1;

    // Decides the byte order from the magic (flipping the reader's stream when the file is the
    // other order) and reads the fields its version carries.
    static bool Read(SerializedScreenFileReader& reader);
};

// The eight name lists in file order; files older than 0x01010B01 carry only the first three.
enum SerializedNameList : unsigned int
{
    NameListSkus = 0,
    NameListTemplates,
    NameListNames,
    NameListDefaultIds,
    NameListPropertyNames,
    NameListEventCommands,
    NameListComponentIds,
    NameListAnimationNames,
    NameListCount,
};

struct SerializedScreenFileBody
{
    unsigned int m_marker = c_screenFileBodyMarker;
    SerializedPacketString m_screenVersion;
    unsigned int m_stringTableMarker = c_screenFileStringTableMarker;
    SerializedPacketArray<SerializedPacketString> m_nameLists[NameListCount];
    unsigned int m_componentListMarker = c_screenFileComponentListMarker;
    // The component list carries only its count here: packets are read one at a time by the loader.
    // Never more than the remaining bytes could hold as packets.
    unsigned int m_componentCount = 0;
    unsigned int m_componentCountAsRead = 0;

    static bool ReadHeader(SerializedScreenFileReader& reader);
};

// What a screen file's header and name lists become: the lists as interned ids of their tables, the
// file's SKUs and component templates. Lives as long as its reader; strings resolved through it
// point into its id vectors.
class SerializedLoaderPacket
{
public:
    // What the file's template names load as; the user-interface manager's definition cache in the
    // running system. Without one every template stays null.
    using ComponentTemplateLoader = ComponentDefinition* (*)(const AsciiString& typeName);

    SerializedLoaderPacket() = default;
    SerializedLoaderPacket(const SerializedLoaderPacket&) = delete;
    SerializedLoaderPacket& operator=(const SerializedLoaderPacket&) = delete;

    // Reads the file header and the body header, then interns the name lists. Runs once per reader.
    // A refused file leaves the packet as it was made (the header version stays 0).
    bool LoadHeader(SerializedScreenFileReader& reader);
    void Init(ComponentTemplateLoader loader = nullptr);
    // Each SKU name as the running user-interface manager knows it; `SkuDefinition::None` for names
    // it does not define and for every name while no manager runs.
    void InitSkus();
    void InitComponentTemplates(ComponentTemplateLoader loader);

    // The component list's marker (which must be "COMP") and count. The count is believed only as
    // far as the remaining bytes can hold component packets; beyond that the stream is ended as an
    // overrun would end it.
    bool ReadComponentListHeader(SerializedScreenFileReader& reader);
    // The word after the last packet; read and not checked. When the count was more than the data
    // could hold, the stream is left overrun.
    void ReadEndWord(SerializedScreenFileReader& reader);

    // Null for a type outside 1 to 6 or an index outside its list.
    const Internal::IDStringAbstract* GetStringTableEntry(unsigned int tableType, unsigned int index) const;
    // Null (or the empty id) for an index outside the lists.
    const Internal::IDString<Internal::ComponentTypeNameTable>* GetTemplateName(unsigned int index) const;
    ComponentDefinition* GetComponentTemplateAt(unsigned int index) const;
    const SkuDefinition* GetSkuAt(unsigned int index) const;
    unsigned int GetTemplateCount() const { return static_cast<unsigned int>(m_templateNames.size()); }
    unsigned int GetSkuCount() const { return static_cast<unsigned int>(m_skus.size()); }

    const SerializedScreenFileHeader& GetHeader() const { return m_header; }
    SerializedScreenFileHeader& GetHeader() { return m_header; }
    const SerializedScreenFileBody& GetBody() const { return m_body; }
    SerializedScreenFileBody& GetBody() { return m_body; }
    unsigned int GetEndWord() const { return m_endWord; }

    // The interned ids of one list, in list order (the list's table decides the id's table).
    unsigned int GetNameCount(SerializedNameList list) const;
    const Internal::IDStringAbstract* GetName(SerializedNameList list, unsigned int index) const;

    const std::vector<Internal::IDString<Internal::IDStringTableDefault>>& GetSkuNames() const { return m_skuNames; }
    const std::vector<Internal::IDString<Internal::ComponentTypeNameTable>>& GetTemplateNames() const
    {
        return m_templateNames;
    }

private:
    void Reset();

    SerializedScreenFileHeader m_header;
    SerializedScreenFileBody m_body;
    unsigned int m_endWord = c_screenFileEndWord;
    bool m_headerAttempted = false;

    std::vector<Internal::IDString<Internal::IDStringTableDefault>> m_skuNames;
    std::vector<Internal::IDString<Internal::ComponentTypeNameTable>> m_templateNames;
    std::vector<Internal::IDString<Internal::IDStringTableDefault>> m_names;
    std::vector<Internal::IDString<Internal::IDStringTableDefault>> m_defaultIds;
    std::vector<Internal::IDString<Internal::PropertyNameTable>> m_propertyNames;
    std::vector<Internal::IDString<Internal::EventCommandNameTable>> m_eventCommandNames;
    std::vector<Internal::IDString<Internal::ComponentIdTable>> m_componentIds;
    std::vector<Internal::IDString<Internal::AnimationNameTable>> m_animationNames;

    std::vector<const SkuDefinition*> m_skus;
    std::vector<ComponentDefinition*> m_componentTemplates;
};

// The reader of one screen file, in one forward pass. Files are read as big-endian unless the magic
// says otherwise.
class SerializedScreenFileReader
{
public:
    // The file must be open; it is read from its current position and not owned.
    SerializedScreenFileReader(File& file, unsigned int endianness = Endian::Big);
    // A block in memory, borrowed for the reader's life.
    SerializedScreenFileReader(const void* data, unsigned int size, unsigned int endianness = Endian::Big);
    SerializedScreenFileReader(const SerializedScreenFileReader&) = delete;
    SerializedScreenFileReader& operator=(const SerializedScreenFileReader&) = delete;

    DataStreamReader& GetStream() { return m_stream; }
    SerializedLoaderPacket& GetLoaderPacket() { return m_loaderPacket; }
    const SerializedLoaderPacket& GetLoaderPacket() const { return m_loaderPacket; }
    unsigned int GetFileVersion() const { return m_loaderPacket.GetHeader().m_version; }

private:
    DataStreamReader m_stream;
    SerializedLoaderPacket m_loaderPacket;
};

// One word in the file's byte order (0 past the end).
inline unsigned int ReadWord(SerializedScreenFileReader& reader)
{
    unsigned int word = 0;
    reader.GetStream().ReadValue(word);
    return word;
}

// A packet string whose reference, if it is one, is pointed at the loader packet's entry.
void Read(SerializedScreenFileReader& reader, SerializedPacketString& string);
// A packet array of resolving strings.
void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketString>& strings);
// The same array over a plain stream, which resolves nothing.
void Read(DataStreamReader& stream, SerializedPacketArray<SerializedPacketString>& strings);
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
