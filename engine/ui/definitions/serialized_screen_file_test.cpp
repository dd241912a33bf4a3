/*
 * Checks the screen file reader and the packet strings against bytes that are written out by hand
 * or made by WriteScreenFile and then patched, cut short or extended. A reader hands out its
 * loader packet, and the calls follow the file: LoadHeader, ReadComponentListHeader, one Read per
 * component, ReadEndWord. Each step starts where the last one stopped, so a step left out shifts
 * whatever is read next. Tests that need strings of their own append them behind the end word and
 * walk the file up to there first.
 */
#include "engine/ui/definitions/serialized_screen_file.h"

#include "engine/core/file.h"
#include "engine/core/stream_test_files.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/screen_file_test_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice::Serialization;
using namespace Plinth::Lattice::Serialization::Testing;

// Shifting instead of copying memory gives the same bytes on every host: 0x01020304 becomes 01 02
// 03 04.
std::string BigWords(std::initializer_list<unsigned int> words)
{
    std::string bytes;
    for (unsigned int word : words)
    {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes.push_back(static_cast<char>((word >> shift) & 0xFFu));
    }
    return bytes;
}

// The smallest current file: header with an empty identifier and no workspace, empty version string,
// eight empty lists, an empty component list and no end word.
std::string SmallestFile()
{
    // The parts add up to 104 bytes: three words (12), 32 raw identifier bytes (up to 44), then
    // fifteen words. That puts the body marker at 52, the string-table marker at 60, the component
    // list marker at 96 and the component count at 100.
    std::string bytes = BigWords({c_screenFileMagic, c_screenFileCurrentVersion, 0});
    bytes.append(32, '\0');
    // The two 0xFFFFFFFF words are the workspace width and height, read back as -1. The zero after
    // the body marker is the length of the version string.
    bytes += BigWords({0xFFFFFFFFu, 0xFFFFFFFFu, c_screenFileBodyMarker, 0, c_screenFileStringTableMarker, 0, 0, 0,
                       0, 0, 0, 0, 0, c_screenFileComponentListMarker, 0});
    return bytes;
}

// Every 32-bit word of the file reversed: the same file written little-endian.
std::string LittleEndianTwin(const std::string& big, size_t rawFrom, size_t rawTo)
{
    std::string little = big;
    // Bytes from rawFrom up to but not including rawTo are byte data without an order and stay as
    // they are. Both bounds have to be multiples of four for the skip to cover exactly that range.
    // A tail shorter than four bytes is copied unchanged.
    for (size_t at = 0; at + 4 <= big.size(); at += 4)
    {
        if (at >= rawFrom && at < rawTo)
            continue;
        for (size_t i = 0; i < 4; ++i)
            little[at + i] = big[at + 3 - i];
    }
    return little;
}

TEST(SerializedScreenFile, TheSmallestFileAndItsLittleEndianTwinLoadAlike)
{
    const std::string big = SmallestFile();
    ASSERT_EQ(big.size(), 104u);
    const std::string little = LittleEndianTwin(big, 12, 44);
    // The magic reads UISF in a big-endian file, so its twin begins with FSIU.
    ASSERT_EQ(little.substr(0, 4), "FSIU");
    // The first 100 bytes are everything before the component count, so this ties the handwritten
    // layout to what WriteScreenFile produces for an empty fixture.
    EXPECT_EQ(WriteScreenFile(ScreenFileFixture(), Endian::Little).substr(0, 100), little.substr(0, 100));

    for (const std::string* bytes : {&big, &little})
    {
        // No byte order is passed here, yet the same expectations hold for both files: the magic
        // has to settle it.
        SerializedScreenFileReader reader(bytes->data(), static_cast<unsigned int>(bytes->size()));
        SerializedLoaderPacket& loader = reader.GetLoaderPacket();
        ASSERT_TRUE(loader.LoadHeader(reader));
        EXPECT_EQ(reader.GetFileVersion(), c_screenFileCurrentVersion);
        EXPECT_EQ(loader.GetHeader().m_workspaceWidth, -1);
        EXPECT_EQ(loader.GetHeader().m_workspaceHeight, -1);
        ASSERT_TRUE(loader.ReadComponentListHeader(reader));
        EXPECT_EQ(loader.GetBody().m_componentCount, 0u);
        // The data stops right after the component count, so the reader is at the end without
        // having asked for an end word.
        EXPECT_TRUE(reader.GetStream().IsAtEnd());
        EXPECT_FALSE(reader.GetStream().HasOverrun());
        for (unsigned int list = 0; list < NameListCount; ++list)
            EXPECT_EQ(loader.GetNameCount(static_cast<SerializedNameList>(list)), 0u);
    }
}

TEST(SerializedScreenFile, VersionsDecideWhatTheHeaderCarries)
{
    struct Case
    {
        unsigned int version;
        bool accepted;
        unsigned int headerBytes;
        int workspaceWidth;
    };
    // The cases step across the format's boundaries. 0x01010800 and 0x01011102 lie just outside
    // the accepted range, 0x01010801 and 0x01011101 at its ends. The header is 12 bytes (three
    // words) at first, 44 with the 32-byte identifier from 0x01010C01, and 52 once the two
    // workspace words are added.
    for (const Case& c : {Case{0x01010800u, false, 0, -1}, Case{0x01011102u, false, 0, -1},
                          Case{0x01010801u, true, 12, -1}, Case{0x01010A00u, true, 12, -1},
                          Case{0x01010C00u, true, 12, -1}, Case{0x01010C01u, true, 44, -1},
                          Case{0x01011000u, true, 44, -1}, Case{0x01011101u, true, 52, 640}})
    {
        ScreenFileFixture fixture;
        fixture.header.m_version = c.version;
        fixture.header.m_workspaceWidth = 640;
        fixture.header.m_workspaceHeight = 960;
        fixture.header.m_identifier[0] = 0xAB;
        // The last identifier byte is the one checked below, so a read that stops short of 32
        // bytes is noticed.
        fixture.header.m_identifier[31] = 0xCD;
        const std::string bytes = WriteScreenFile(fixture);
        SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
        const bool read = SerializedScreenFileHeader::Read(reader);
        EXPECT_EQ(read, c.accepted) << std::hex << c.version;
        if (!read)
            continue;
        const SerializedScreenFileHeader& header = reader.GetLoaderPacket().GetHeader();
        EXPECT_EQ(reader.GetStream().GetPosition(), c.headerBytes) << std::hex << c.version;
        // A version that does not carry the workspace leaves -1, although the fixture sets 640 by
        // 960.
        EXPECT_EQ(header.m_workspaceWidth, c.workspaceWidth) << std::hex << c.version;
        EXPECT_EQ(header.m_identifier[31], c.headerBytes > 12 ? 0xCD : 0) << std::hex << c.version;
        // The rest of the file follows the header wherever it ends.
        EXPECT_TRUE(SerializedScreenFileBody::ReadHeader(reader)) << std::hex << c.version;
    }
}

TEST(SerializedScreenFile, RefusedHeadersLeaveNothingLoaded)
{
    ScreenFileFixture fixture;
    fixture.screenVersion = Text("3.2");
    AddNames(fixture.nameLists[NameListSkus], {"~base"});
    const std::string good = WriteScreenFile(fixture);
    // After 52 header bytes come the body marker word and the version text "3.2", stored as a
    // length word and four bytes with its terminator, so the string-table marker stands at 64.
    const size_t listMarkerAt = 52 + 4 + 8;

    struct Case
    {
        const char* what;
        size_t at;
        unsigned int word;
    };
    for (const Case& c : {Case{"magic", 0, 0x55495347u}, Case{"version", 4, 0x02000000u},
                          Case{"body marker", 52, 0x55495343u}, Case{"string-table marker", listMarkerAt, 0}})
    {
        // Each case changes one word in a fresh copy, so the refusal can come from nothing else.
        std::string bytes = good;
        bytes.replace(c.at, 4, BigWords({c.word}));
        SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
        SerializedLoaderPacket& loader = reader.GetLoaderPacket();
        EXPECT_FALSE(loader.LoadHeader(reader)) << c.what;
        // The last two cases fail after the header itself was read, and the string-table one after
        // the version text as well. Version, text and lists must still all be empty.
        EXPECT_EQ(reader.GetFileVersion(), 0u) << c.what;
        EXPECT_EQ(loader.GetBody().m_screenVersion.c_str(), nullptr) << c.what;
        EXPECT_EQ(loader.GetSkuNames().size(), 0u) << c.what;
        EXPECT_EQ(loader.GetBody().m_nameLists[NameListSkus].GetCount(), 0u) << c.what;
    }

    // A reader loads one header only.
    SerializedScreenFileReader reader(good.data(), static_cast<unsigned int>(good.size()));
    EXPECT_TRUE(reader.GetLoaderPacket().LoadHeader(reader));
    EXPECT_FALSE(reader.GetLoaderPacket().LoadHeader(reader));
    // The refused second call leaves in place what the first one loaded.
    EXPECT_STREQ(reader.GetLoaderPacket().GetBody().m_screenVersion.c_str(), "3.2");

    // A reversed magic flips only the two byte orders the stream knows.
    const std::string little = WriteScreenFile(fixture, Endian::Little);
    // The little-endian file loads from either known starting order: one already matches, the
    // other meets the reversed magic and switches. 0x12345678 is neither, so there is nothing to
    // switch and the header is refused.
    for (unsigned int order : {0x04030201u, 0x01020304u, 0x12345678u})
    {
        SerializedScreenFileReader flipped(little.data(), static_cast<unsigned int>(little.size()), order);
        EXPECT_EQ(flipped.GetLoaderPacket().LoadHeader(flipped), order != 0x12345678u) << std::hex << order;
    }
}

TEST(SerializedScreenFile, OlderFilesCarryThreeNameListsThatNeverResolveTheLaterTables)
{
    ScreenFileFixture fixture;
    fixture.header.m_version = 0x01010A00u;
    AddNames(fixture.nameLists[NameListSkus], {"~base"});
    AddNames(fixture.nameLists[NameListTemplates], {"ComponentScreen", "ComponentVisual"});
    AddNames(fixture.nameLists[NameListNames], {"unused"});
    // This list is filled in the fixture but has no place in this version, so its count must read
    // 0 below.
    AddNames(fixture.nameLists[NameListComponentIds], {"not written"});
    std::string bytes = WriteScreenFile(fixture);
    // The references land behind the end word, so the component list header and the end word have
    // to be read before them.
    ScreenFileWriter tail(Endian::Big, fixture.header.m_version);
    tail.Value(Reference(StringTableId::ComponentId, 0));
    tail.Value(Reference(StringTableId::ComponentTypeName, 1));
    bytes += tail.Result();

    SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
    SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    ASSERT_TRUE(loader.LoadHeader(reader));
    EXPECT_EQ(loader.GetNameCount(NameListTemplates), 2u);
    EXPECT_EQ(loader.GetNameCount(NameListNames), 1u);
    EXPECT_EQ(loader.GetNameCount(NameListComponentIds), 0u);
    ASSERT_TRUE(loader.ReadComponentListHeader(reader));
    loader.ReadEndWord(reader);
    SerializedPacketString id;
    SerializedPacketString type;
    Read(reader, id);
    Read(reader, type);
    // With no component id list in the file the first reference has no text, while the type name
    // reference is served by the template list, where index 1 is ComponentVisual.
    EXPECT_EQ(id.c_str(), nullptr);
    EXPECT_STREQ(type.c_str(), "ComponentVisual");
}

TEST(SerializedScreenFile, PacketStringsReadAsStored)
{
    struct Case
    {
        const char* what;
        std::string bytes;
        const char* text; // null: no text
        bool isInline;
        unsigned int tableType;
        bool overrun;
    };
    // Text is stored as a length word and that many bytes; a reference is c_referenceMarker, a
    // kind and its values. The explicit sizes on the std::string literals keep the zero bytes, at
    // which a plain literal would end.
    const Case cases[] = {
        {"inline text", BigWords({5}) + std::string("abcd\0", 5), "abcd", true, 0, false},
        {"heap text with padding", BigWords({12}) + std::string("abc\0\0\0\0\0\0\0\0\0", 12), "abc", false, 0, false},
        {"text without terminator", BigWords({3}) + "xyz", "xyz", true, 0, false},
        {"empty", BigWords({0}), nullptr, false, 0, false},
        {"count beyond the data", BigWords({100}) + "abcd", nullptr, false, 0, true},
        {"kind 2 reference", BigWords({SerializedPacketString::c_referenceMarker, 2, 5, 7}), nullptr, false, 5, false},
        {"kind 1 reference", BigWords({SerializedPacketString::c_referenceMarker, 1, 7}), nullptr, false, 0, false},
        {"unknown kind", BigWords({SerializedPacketString::c_referenceMarker, 9}) + "rest", nullptr, false, 0, false},
    };
    for (const Case& c : cases)
    {
        DataStreamReader stream(c.bytes.data(), static_cast<unsigned int>(c.bytes.size()), Endian::Big);
        SerializedPacketString string;
        // Old text in the target shows that a read replaces it even when the result is no text.
        string = "previous contents";
        // This works on a bare stream without name lists, so the kind 2 reference keeps its table
        // type, 5 here, but gets no text.
        ReadInternal(stream, string);
        if (c.text == nullptr)
            EXPECT_EQ(string.c_str(), nullptr) << c.what;
        else
            EXPECT_STREQ(string.c_str(), c.text) << c.what;
        EXPECT_EQ(string.IsInline(), c.isInline) << c.what;
        EXPECT_EQ(string.GetTableType(), c.tableType) << c.what;
        EXPECT_EQ(stream.HasOverrun(), c.overrun) << c.what;
        // An unknown kind does not say how much data follows, so the read stops behind marker and
        // kind, at byte 8, and leaves "rest" alone. The other forms use up the data, including the
        // count of 100 that overruns its four bytes.
        if (std::strcmp(c.what, "unknown kind") == 0)
            EXPECT_EQ(stream.GetPosition(), 8u);
        else
            EXPECT_TRUE(stream.IsAtEnd()) << c.what;
    }
}

TEST(SerializedScreenFile, PacketStringsWriteTheirThreeForms)
{
    Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault> abc("abc");
    Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault> empty("");
    SerializedPacketString interned;
    interned.SetResolvedEntry(&abc);
    SerializedPacketString internedEmpty;
    internedEmpty.SetResolvedEntry(&empty);
    SerializedPacketString heap;
    heap = "longer text";

    struct Case
    {
        const char* what;
        const SerializedPacketString* string;
        std::string bytes;
    };
    // Case holds pointers, so these two strings need names to live through the loop.
    const SerializedPacketString reference = Reference(StringTableId::AnimationName, 3);
    const SerializedPacketString shortText = Text("ab");
    // The length includes the terminator and nothing is padded: "abc" is written with 4, "longer
    // text" with 12, while an empty text is a bare 0. An unresolved reference keeps its form:
    // marker, kind 2, table type 6, index 3.
    for (const Case& c : {Case{"interned text", &interned, BigWords({4}) + std::string("abc\0", 4)},
                          Case{"empty interned text", &internedEmpty, BigWords({0})},
                          Case{"reference", &reference, BigWords({SerializedPacketString::c_referenceMarker, 2, 6, 3})},
                          Case{"inline text", &shortText, BigWords({3}) + std::string("ab\0", 3)},
                          Case{"heap text", &heap, BigWords({12}) + std::string("longer text\0", 12)}})
    {
        DataStreamWriter writer(Endian::Big);
        ASSERT_TRUE(Write(writer, *c.string)) << c.what;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(writer.GetData()), writer.GetSize()), c.bytes) << c.what;
    }
}

TEST(SerializedScreenFile, ReferencesResolveToTheirListsEntries)
{
    ScreenFileFixture fixture;
    AddNames(fixture.nameLists[NameListComponentIds], {"root"});
    AddNames(fixture.nameLists[NameListPropertyNames], {"alpha", "position"});
    std::string bytes = WriteScreenFile(fixture);
    ScreenFileWriter tail(Endian::Big, fixture.header.m_version);
    struct Case
    {
        unsigned int type;
        unsigned int index;
        const char* text;
    };
    // Index 1 is one past the only component id, and the animation name list is empty. These, like
    // the types 7 and 0xFFFFFFFF, must give no text instead of reading outside a list.
    const Case cases[] = {{StringTableId::ComponentId, 0, "root"},
                          {StringTableId::ComponentId, 1, nullptr},
                          {StringTableId::PropertyName, 1, "position"},
                          {StringTableId::AnimationName, 0, nullptr},
                          {7, 0, nullptr},
                          {0xFFFFFFFFu, 0, nullptr}};
    for (const Case& c : cases)
        tail.Value(Reference(c.type, c.index));
    bytes += tail.Result();

    SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
    ASSERT_TRUE(reader.GetLoaderPacket().LoadHeader(reader));
    ASSERT_TRUE(reader.GetLoaderPacket().ReadComponentListHeader(reader));
    // Leaves the stream at the first appended reference.
    reader.GetLoaderPacket().ReadEndWord(reader);
    for (const Case& c : cases)
    {
        SerializedPacketString string;
        Read(reader, string);
        // The table type is kept even when nothing was resolved.
        EXPECT_EQ(string.GetTableType(), c.type);
        if (c.text == nullptr)
        {
            EXPECT_EQ(string.c_str(), nullptr) << c.type << ":" << c.index;
            EXPECT_EQ(string.Length(), 0u);
        }
        else
        {
            EXPECT_STREQ(string.c_str(), c.text) << c.type << ":" << c.index;
            // The text is the interned id itself, not a copy.
            EXPECT_EQ(string.GetResolvedEntry(), reader.GetLoaderPacket().GetStringTableEntry(c.type, c.index));
        }
    }
    // Unresolved references must be consumed in full too, or the ones behind them would be
    // misread.
    EXPECT_FALSE(reader.GetStream().HasOverrun());
}

TEST(SerializedScreenFile, CountsBeyondTheDataKeepWhatWasThereAndAllocateNoMore)
{
    ScreenFileFixture fixture;
    fixture.header.m_version = 0x01010A00u;
    AddNames(fixture.nameLists[NameListSkus], {"~base", "~iPad", "~iPhone5"});
    std::string full = WriteScreenFile(fixture);
    // This version has 12 header bytes, then the body marker and the length word of the empty
    // version text. The first list's count therefore stands at 20, with no string-table marker
    // before it.
    const size_t countAt = 12 + 4 + 4;
    struct Case
    {
        unsigned int count;
    };
    for (unsigned int count : {10u, 0x10000000u, 0xFFFFFFFFu})
    {
        std::string bytes = full.substr(0, countAt) + BigWords({count}) +
                            full.substr(countAt + 4, 3 * 12); // three strings, then the file ends
        SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
        // Running out of data inside a list does not refuse the file here: LoadHeader succeeds
        // with what it found, and only ReadComponentListHeader fails.
        ASSERT_TRUE(reader.GetLoaderPacket().LoadHeader(reader)) << count;
        const SerializedPacketArray<SerializedPacketString>& skus =
            reader.GetLoaderPacket().GetBody().m_nameLists[NameListSkus];
        // An ASSERT, because skus[2] is read below.
        ASSERT_EQ(skus.GetCount(), 3u) << count;
        EXPECT_EQ(skus.GetCountAsRead(), count);
        EXPECT_STREQ(skus[2].c_str(), "~iPhone5");
        EXPECT_TRUE(reader.GetStream().HasOverrun());
        EXPECT_EQ(reader.GetLoaderPacket().GetNameCount(NameListSkus), 3u);
        // The list that follows was never there.
        EXPECT_EQ(reader.GetLoaderPacket().GetNameCount(NameListTemplates), 0u);
        EXPECT_FALSE(reader.GetLoaderPacket().ReadComponentListHeader(reader));
    }

    // A component count is believed only as far as packets could fit in what remains.
    std::string counted = WriteScreenFile(ScreenFileFixture());
    // The file ends with the component count and the end word, so the count starts eight bytes
    // before the end. Only the four bytes of the end word remain behind it, too few for a packet,
    // so the usable count is 0 while the stored number is kept beside it.
    counted.replace(counted.size() - 8, 4, BigWords({0xFFFFFFF0u}));
    SerializedScreenFileReader reader(counted.data(), static_cast<unsigned int>(counted.size()));
    ASSERT_TRUE(reader.GetLoaderPacket().LoadHeader(reader));
    ASSERT_TRUE(reader.GetLoaderPacket().ReadComponentListHeader(reader));
    EXPECT_EQ(reader.GetLoaderPacket().GetBody().m_componentCountAsRead, 0xFFFFFFF0u);
    EXPECT_EQ(reader.GetLoaderPacket().GetBody().m_componentCount, 0u);
}

ScreenFileFixture SkuFixture()
{
    ScreenFileFixture fixture;
    // The names cover three outcomes: one the manager knows, one it does not, and one that gives
    // its default definition.
    AddNames(fixture.nameLists[NameListSkus], {"~base", "~nowhere", "~DEFAULT"});
    AddNames(fixture.nameLists[NameListTemplates], {"ComponentScreen", "ComponentText"});
    return fixture;
}

TEST(SerializedScreenFile, SkusResolveThroughTheRunningManager)
{
    const std::string bytes = WriteScreenFile(SkuFixture());
    {
        // Without a manager every name is unknown.
        SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
        ASSERT_TRUE(reader.GetLoaderPacket().LoadHeader(reader));
        // A manager that is already current could resolve the name, so this is checked only when
        // there is none.
        if (UserInterfaceManager::GetCurrent() == nullptr)
        {
            reader.GetLoaderPacket().Init();
            EXPECT_EQ(reader.GetLoaderPacket().GetSkuAt(0), &SkuDefinition::None);
        }
    }
    LatticeProjectConfiguration configuration;
    configuration.SetSkuDefinition(new SkuDefinition(AsciiString("~base"), AsciiString("~default"), 480, 320));
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~base"));

    SerializedScreenFileReader reader(bytes.data(), static_cast<unsigned int>(bytes.size()));
    SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    ASSERT_TRUE(loader.LoadHeader(reader));
    // A lambda without captures can modify a local variable only if it is static. The clear
    // matters when the test runs more than once in one process.
    static std::vector<std::string> s_loaded;
    s_loaded.clear();
    loader.Init([](const AsciiString& name) -> ComponentDefinition* {
        s_loaded.push_back(name._GetPtr());
        return nullptr;
    });
    EXPECT_EQ(loader.GetSkuAt(0), manager.TryGetSkuDefinition(AsciiString("~base")));
    // An unknown name gives SkuDefinition::None, while an index past the list, such as 3, gives
    // null.
    EXPECT_EQ(loader.GetSkuAt(1), &SkuDefinition::None);
    EXPECT_EQ(loader.GetSkuAt(2), manager.GetDefaultSkuDefinition());
    EXPECT_EQ(loader.GetSkuAt(3), nullptr);
    EXPECT_EQ(s_loaded, (std::vector<std::string>{"ComponentScreen", "ComponentText"}));
    EXPECT_STREQ(loader.GetTemplateName(1)->c_str(), "ComponentText");
    EXPECT_EQ(loader.GetTemplateName(2), nullptr);
    EXPECT_EQ(loader.GetComponentTemplateAt(2), nullptr);
}
TEST(SerializedScreenFile, AnOpenFileIsReadInOneForwardPass)
{
    StreamTest::MemoryFiles files;
    files.files["screens/sample.uiscreen"] = WriteScreenFile(RichFile(c_screenFileCurrentVersion), Endian::Little);
    File file("screens/sample.uiscreen", FileOpenMode::Read);
    ASSERT_TRUE(file.Open(&files));
    SerializedScreenFileReader reader(file);
    SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    ASSERT_TRUE(loader.LoadHeader(reader));
    // The constructor was given no order; by the end of LoadHeader the stream has taken over the
    // file's.
    EXPECT_EQ(reader.GetStream().GetEndianness(), static_cast<unsigned int>(Endian::Little));
    ASSERT_TRUE(loader.ReadComponentListHeader(reader));
    ASSERT_EQ(loader.GetBody().m_componentCount, 3u);
    const char* ids[] = {"root", "button", "label"};
    // Packets lie one after another, so all three have to be read before the end word can be.
    for (const char* id : ids)
    {
        SerializedPacketComponent component;
        ASSERT_TRUE(component.Read(reader)) << id;
        EXPECT_STREQ(component.m_body.m_id.c_str(), id);
    }
    loader.ReadEndWord(reader);
    EXPECT_EQ(loader.GetEndWord(), c_screenFileEndWord);
    EXPECT_TRUE(reader.GetStream().IsAtEnd());
    EXPECT_FALSE(reader.GetStream().HasOverrun());
}
} // namespace
