/*
 * Turns the front of a screen file into lookup tables and resolves later packet strings against
 * them. LoadHeader reads the file header, whose version decides which parts of the body header are
 * read, then interns the name lists into the packet's id vectors. Init maps SKU and template names
 * to definitions, so it follows LoadHeader. The component list is then bracketed by
 * ReadComponentListHeader and ReadEndWord, with the caller reading the packets in between. The
 * state sits in the reader's one SerializedLoaderPacket, and resolved strings hold pointers into
 * its id vectors, so these must not change once packets are being read.
 */
#include "engine/ui/definitions/serialized_screen_file.h"

#include "engine/ui/core/user_interface_manager.h"

namespace Plinth
{
namespace Lattice
{
namespace Serialization
{
namespace
{
// The smallest component packet that reads through: a header of three words, a body whose strings are
// all empty (one word each), whose container and arrays are empty and without a style, and the
// footer. A count of packets is never believed beyond what the remaining bytes hold of these.
constexpr unsigned int c_minimumComponentPacketBytes = 3 * 4 + (6 + 1 + 1 + 4 + 3) * 4 + 4;

// Makes one id per list string, empty and duplicate ones included, so an index stored in the file
// is also the index into `ids`. Skipping an entry would shift every later reference.
template <typename Id>
void InternList(const SerializedPacketArray<SerializedPacketString>& list, std::vector<Id>& ids)
{
    ids.clear();
    ids.reserve(list.GetCount());
    for (const SerializedPacketString& string : list)
        ids.emplace_back(string.c_str());
}

// The shared bounds check behind the index lookups: with three ids, index 2 gives the element's
// address and index 3 gives null. The address stays good only while the vector is neither grown
// nor cleared.
template <typename Id>
const Internal::IDStringAbstract* At(const std::vector<Id>& ids, unsigned int index)
{
    return index < ids.size() ? &ids[index] : nullptr;
}
} // namespace

// Fills the header in the reader's own loader packet. On false some fields may already be set;
// LoadHeader undoes that with Reset.
bool SerializedScreenFileHeader::Read(SerializedScreenFileReader& reader)
{
    DataStreamReader& stream = reader.GetStream();
    SerializedScreenFileHeader& header = reader.GetLoaderPacket().GetHeader();
    unsigned int magic = ReadWord(reader);
    if (magic == c_screenFileMagicSwapped)
    {
        // Only the stream's order is flipped; the magic is not read again but set by hand below. A
        // little-endian file opened as big-endian shows 0x46534955 here, and every later word then
        // reads correctly.
        const unsigned int order = stream.GetEndianness();
        if (order == Endian::Little)
            stream.SetEndianness(Endian::Big);
        else if (order == Endian::Big)
            stream.SetEndianness(Endian::Little);
        else
            return false;
        magic = c_screenFileMagic;
    }
    if (magic != c_screenFileMagic)
        return false;
    header.m_magic = magic;

    const unsigned int version = ReadWord(reader);
    // One unsigned comparison checks both ends of the range. The span is 0x900: version 0x01010B01
    // gives 0x300 and passes, while 0x01010800 wraps round to 0xFFFFFFFF and is refused.
    if (version - c_screenFileOldestVersion > c_screenFileCurrentVersion - c_screenFileOldestVersion)
        return false;
    header.m_version = version;
    header.m_reserved = ReadWord(reader);
    // Fields newer than the file keep their defaults: 0x01010B01 stops here with a zeroed
    // identifier, and 0x01010F01 reads the identifier but leaves the workspace at -1 by -1.
    if (version < c_screenFileVersionIdentifierBlock)
        return true;
    stream.ReadBytes(header.m_identifier, sizeof(header.m_identifier));
    if (version < c_screenFileVersionWorkspace)
        return true;
    header.m_workspaceWidth = static_cast<int>(ReadWord(reader));
    header.m_workspaceHeight = static_cast<int>(ReadWord(reader));
    return true;
}

// Needs the file header read first, since the stored version picks the layout. It runs before the
// names are interned, so a reference met in these strings finds empty id vectors and resolves to
// null.
bool SerializedScreenFileBody::ReadHeader(SerializedScreenFileReader& reader)
{
    SerializedScreenFileBody& body = reader.GetLoaderPacket().GetBody();
    body.m_marker = ReadWord(reader);
    if (body.m_marker != c_screenFileBodyMarker)
        return false;
    Serialization::Read(reader, body.m_screenVersion);
    if (reader.GetFileVersion() < c_screenFileVersionEightNameLists)
    {
        // The older layout has no string table marker, so none is read. The other five lists stay
        // empty, and references into them resolve to null.
        for (unsigned int list = NameListSkus; list <= NameListNames; ++list)
            Serialization::Read(reader, body.m_nameLists[list]);
        return true;
    }
    body.m_stringTableMarker = ReadWord(reader);
    if (body.m_stringTableMarker != c_screenFileStringTableMarker)
        return false;
    for (SerializedPacketArray<SerializedPacketString>& list : body.m_nameLists)
        Serialization::Read(reader, list);
    return true;
}

// Puts back the default values but leaves m_headerAttempted set, so a reader that refused its file
// cannot try again from the middle of the stream.
void SerializedLoaderPacket::Reset()
{
    m_header = SerializedScreenFileHeader();
    m_body.m_marker = c_screenFileBodyMarker;
    m_body.m_screenVersion.Clear();
    m_body.m_stringTableMarker = c_screenFileStringTableMarker;
    for (SerializedPacketArray<SerializedPacketString>& list : m_body.m_nameLists)
        list.Clear();
    m_body.m_componentListMarker = c_screenFileComponentListMarker;
    m_body.m_componentCount = 0;
    m_body.m_componentCountAsRead = 0;
    m_endWord = c_screenFileEndWord;
    m_skuNames.clear();
    m_templateNames.clear();
    m_names.clear();
    m_defaultIds.clear();
    m_propertyNames.clear();
    m_eventCommandNames.clear();
    m_componentIds.clear();
    m_animationNames.clear();
    m_skus.clear();
    m_componentTemplates.clear();
}

bool SerializedLoaderPacket::LoadHeader(SerializedScreenFileReader& reader)
{
    if (m_headerAttempted)
        return false;
    // Set before reading, so that a failed attempt counts too: the stream has moved on and a
    // second pass would start at the wrong word.
    m_headerAttempted = true;
    if (!SerializedScreenFileHeader::Read(reader) || !SerializedScreenFileBody::ReadHeader(reader))
    {
        Reset();
        return false;
    }
    const SerializedPacketArray<SerializedPacketString>* lists = m_body.m_nameLists;
    InternList(lists[NameListSkus], m_skuNames);
    InternList(lists[NameListTemplates], m_templateNames);
    InternList(lists[NameListNames], m_names);
    InternList(lists[NameListDefaultIds], m_defaultIds);
    InternList(lists[NameListPropertyNames], m_propertyNames);
    InternList(lists[NameListEventCommands], m_eventCommandNames);
    InternList(lists[NameListComponentIds], m_componentIds);
    InternList(lists[NameListAnimationNames], m_animationNames);
    return true;
}

void SerializedLoaderPacket::Init(ComponentTemplateLoader loader)
{
    InitSkus();
    InitComponentTemplates(loader);
}

void SerializedLoaderPacket::InitSkus()
{
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // Sized and filled before the manager is checked, so m_skus matches m_skuNames index for index
    // and holds no null entries even without a manager.
    m_skus.assign(m_skuNames.size(), &SkuDefinition::None);
    if (manager == nullptr)
        return;
    for (size_t i = 0; i < m_skuNames.size(); ++i)
        m_skus[i] = &manager->GetSkuDefinition(m_skuNames[i].GetValue());
}

// Calls the loader once per list entry, so a name listed twice is asked for twice. Whatever it
// returns is kept at the name's index, null included.
void SerializedLoaderPacket::InitComponentTemplates(ComponentTemplateLoader loader)
{
    m_componentTemplates.assign(m_templateNames.size(), nullptr);
    if (loader == nullptr)
        return;
    for (size_t i = 0; i < m_templateNames.size(); ++i)
        m_componentTemplates[i] = loader(m_templateNames[i].GetValue());
}

bool SerializedLoaderPacket::ReadComponentListHeader(SerializedScreenFileReader& reader)
{
    m_body.m_componentListMarker = ReadWord(reader);
    if (m_body.m_componentListMarker != c_screenFileComponentListMarker)
        return false;
    DataStreamReader& stream = reader.GetStream();
    m_body.m_componentCountAsRead = ReadWord(reader);
    // A packet takes at least 76 bytes, which bounds the count before anyone loops on it. With 760
    // bytes left, fit is 10: an announced 12 becomes 10 in m_componentCount, while
    // m_componentCountAsRead keeps 12 for ReadEndWord.
    const unsigned int fit = stream.GetRemaining() / c_minimumComponentPacketBytes;
    m_body.m_componentCount = m_body.m_componentCountAsRead;
    if (m_body.m_componentCount > fit)
    {
        // The packets that fit are still read; the first one that does not would overrun.
        m_body.m_componentCount = fit;
    }
    return true;
}

// Call it once, after the packet loop. It zeroes m_componentCount but not m_componentCountAsRead,
// so a second call on a file with components would force the overrun.
void SerializedLoaderPacket::ReadEndWord(SerializedScreenFileReader& reader)
{
    // Packets the count announced beyond what the data could hold were never there: the stream ends
    // as reading them would have ended it.
    if (m_body.m_componentCountAsRead > m_body.m_componentCount)
        ForceOverrun(reader.GetStream());
    // After a forced overrun this reads as 0, so m_endWord then differs from c_screenFileEndWord.
    m_endWord = ReadWord(reader);
    m_body.m_componentCount = 0;
}

// Table types are numbered differently from the name lists: type 3 is the template list, which
// stands at position 1 in the file. SKU names and the NameListNames list have no type, so no
// reference can reach them.
const Internal::IDStringAbstract* SerializedLoaderPacket::GetStringTableEntry(unsigned int tableType,
                                                                              unsigned int index) const
{
    switch (tableType)
    {
    case StringTableId::Default:
        return At(m_defaultIds, index);
    case StringTableId::PropertyName:
        return At(m_propertyNames, index);
    case StringTableId::ComponentTypeName:
        return At(m_templateNames, index);
    case StringTableId::EventCommand:
        return At(m_eventCommandNames, index);
    case StringTableId::ComponentId:
        return At(m_componentIds, index);
    case StringTableId::AnimationName:
        return At(m_animationNames, index);
    default:
        return nullptr;
    }
}

const Internal::IDString<Internal::ComponentTypeNameTable>* SerializedLoaderPacket::GetTemplateName(
    unsigned int index) const
{
    return index < m_templateNames.size() ? &m_templateNames[index] : nullptr;
}

// Null has two causes: an index outside the table, which is empty until InitComponentTemplates
// runs, or a template for which no definition was loaded.
ComponentDefinition* SerializedLoaderPacket::GetComponentTemplateAt(unsigned int index) const
{
    return index < m_componentTemplates.size() ? m_componentTemplates[index] : nullptr;
}

const SkuDefinition* SerializedLoaderPacket::GetSkuAt(unsigned int index) const
{
    return index < m_skus.size() ? m_skus[index] : nullptr;
}

// Counts names, so the SKU figure is right as soon as LoadHeader succeeds, whereas GetSkuCount
// stays 0 until InitSkus.
unsigned int SerializedLoaderPacket::GetNameCount(SerializedNameList list) const
{
    switch (list)
    {
    case NameListSkus:
        return static_cast<unsigned int>(m_skuNames.size());
    case NameListTemplates:
        return static_cast<unsigned int>(m_templateNames.size());
    case NameListNames:
        return static_cast<unsigned int>(m_names.size());
    case NameListDefaultIds:
        return static_cast<unsigned int>(m_defaultIds.size());
    case NameListPropertyNames:
        return static_cast<unsigned int>(m_propertyNames.size());
    case NameListEventCommands:
        return static_cast<unsigned int>(m_eventCommandNames.size());
    case NameListComponentIds:
        return static_cast<unsigned int>(m_componentIds.size());
    case NameListAnimationNames:
        return static_cast<unsigned int>(m_animationNames.size());
    default:
        return 0;
    }
}

const Internal::IDStringAbstract* SerializedLoaderPacket::GetName(SerializedNameList list, unsigned int index) const
{
    switch (list)
    {
    case NameListSkus:
        return At(m_skuNames, index);
    case NameListTemplates:
        return At(m_templateNames, index);
    case NameListNames:
        return At(m_names, index);
    case NameListDefaultIds:
        return At(m_defaultIds, index);
    case NameListPropertyNames:
        return At(m_propertyNames, index);
    case NameListEventCommands:
        return At(m_eventCommandNames, index);
    case NameListComponentIds:
        return At(m_componentIds, index);
    case NameListAnimationNames:
        return At(m_animationNames, index);
    default:
        return nullptr;
    }
}

// The given order is only a starting point, as reading the header flips it when the magic comes
// out swapped.
SerializedScreenFileReader::SerializedScreenFileReader(File& file, unsigned int endianness)
    : m_stream(file, endianness)
{
}

SerializedScreenFileReader::SerializedScreenFileReader(const void* data, unsigned int size, unsigned int endianness)
    : m_stream(data, size, endianness)
{
}

// An index outside its list leaves the string a reference with a null entry, so c_str() returns
// null. A resolved one points into the reader's loader packet and must not be used after the
// reader is gone.
void Read(SerializedScreenFileReader& reader, SerializedPacketString& string)
{
    ReadInternal(reader.GetStream(), string);
    if (string.IsReference())
        string.SetResolvedEntry(
            reader.GetLoaderPacket().GetStringTableEntry(string.GetTableType(), string.GetTableIndex()));
}

void Read(SerializedScreenFileReader& reader, SerializedPacketArray<SerializedPacketString>& strings)
{
    strings.ReadHeader(reader.GetStream());
    strings.ReadElements(reader.GetStream(), [&reader](SerializedPacketString& string) { Read(reader, string); });
}

// Calls ReadInternal directly because there is no loader packet to look in: references keep their
// table type and index but have no text.
void Read(DataStreamReader& stream, SerializedPacketArray<SerializedPacketString>& strings)
{
    strings.ReadHeader(stream);
    strings.ReadElements(stream, [&stream](SerializedPacketString& string) { ReadInternal(stream, string); });
}
} // namespace Serialization
} // namespace Lattice
} // namespace Plinth
