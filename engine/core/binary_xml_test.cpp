#include "engine/core/binary_xml.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{

// A bxml writer of the test's own, built from the layout alone: it walks a document and writes its
// nodes depth first, pooling each distinct text once.
class BinaryXmlWriter
{
public:
    // depthOverride < 0 writes the document's real element nesting depth.
    std::string Write(const TiXmlDocument& document, int depthOverride = -1)
    {
        m_pool.clear();
        m_offsets.clear();
        m_nodes.clear();
        m_depth = 0;
        WriteChildren(document, 0);

        std::string file = "bxml";
        Put16(file, 1);
        Put16(file, static_cast<std::uint16_t>(depthOverride >= 0 ? depthOverride : m_depth));
        Put32(file, static_cast<std::uint32_t>(12 + m_pool.size()));
        file += m_pool;
        Put32(file, 0xDEADBEEF); // three words the reader ignores
        Put32(file, 0);
        Put32(file, 0);
        file += m_nodes;
        return file;
    }

    static void Put16(std::string& out, std::uint16_t value)
    {
        out.push_back(static_cast<char>(value & 0xFF));
        out.push_back(static_cast<char>(value >> 8));
    }
    static void Put32(std::string& out, std::uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
        {
            out.push_back(static_cast<char>((value >> shift) & 0xFF));
        }
    }

private:
    std::uint32_t Reference(const std::string& text)
    {
        auto found = m_offsets.find(text);
        if (found != m_offsets.end())
        {
            return found->second;
        }
        const std::uint32_t offset = static_cast<std::uint32_t>(m_pool.size());
        m_pool += text;
        m_pool.push_back('\0');
        m_offsets.emplace(text, offset);
        return offset;
    }

    void WriteChildren(const TiXmlNode& parent, int depth)
    {
        std::uint32_t count = 0;
        for (const TiXmlNode* child = parent.FirstChild(); child; child = child->NextSibling())
        {
            ++count;
        }
        Put32(m_nodes, count);
        for (const TiXmlNode* child = parent.FirstChild(); child; child = child->NextSibling())
        {
            m_nodes.push_back(static_cast<char>(child->Type()));
            if (const TiXmlElement* element = child->ToElement())
            {
                m_depth = std::max(m_depth, depth + 1);
                Put32(m_nodes, Reference(element->Value()));
                std::vector<const TiXmlAttribute*> attributes;
                for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
                {
                    attributes.push_back(a);
                }
                Put32(m_nodes, static_cast<std::uint32_t>(attributes.size()));
                for (const TiXmlAttribute* a : attributes)
                {
                    Put32(m_nodes, Reference(a->Name()));
                    Put32(m_nodes, Reference(a->Value()));
                }
                WriteChildren(*element, depth + 1);
            }
            else if (const TiXmlDeclaration* declaration = child->ToDeclaration())
            {
                Put32(m_nodes, Reference(declaration->Version()));
                Put32(m_nodes, Reference(declaration->Encoding()));
                Put32(m_nodes, Reference(declaration->Standalone()));
            }
            else
            {
                Put32(m_nodes, Reference(child->Value()));
            }
        }
    }

    std::string m_pool;
    std::map<std::string, std::uint32_t> m_offsets;
    std::string m_nodes;
    int m_depth = 0;
};

// The document as a canonical text: every node's type and value, every attribute in order.
void Describe(const TiXmlNode& node, std::ostringstream& out, int depth)
{
    for (const TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
    {
        out << std::string(depth * 2, ' ') << child->Type() << ":";
        if (const TiXmlDeclaration* d = child->ToDeclaration())
        {
            out << d->Version() << "|" << d->Encoding() << "|" << d->Standalone();
        }
        else
        {
            out << child->Value();
        }
        if (const TiXmlElement* element = child->ToElement())
        {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
            {
                out << " [" << a->Name() << "=" << a->Value() << "]";
            }
        }
        out << "\n";
        Describe(*child, out, depth + 1);
    }
}

std::string Describe(const TiXmlDocument& document)
{
    std::ostringstream out;
    Describe(document, out, 0);
    return out.str();
}

std::string Print(const TiXmlDocument& document)
{
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.Str();
}

const char c_settingsXml[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
    "<!DOCTYPE settings>\r\n"
    "<!-- tuning for the run -->\r\n"
    "<settings version=\"3\" name=\"default &amp; more\">\r\n"
    "  <group id=\"speed\">\r\n"
    "    <value key=\"GAME_DT_ADDITIVE\" type=\"float\">0.25</value>\r\n"
    "    <value key=\"MAX\" type=\"int\"/>\r\n"
    "    <nested><deeper><deepest a=\"1\" b=\"2\" c=\"3\">text &lt;here&gt;</deepest></deeper></nested>\r\n"
    "  </group>\r\n"
    "  mixed text <empty/> after\r\n"
    "  <!-- inner comment -->\r\n"
    "</settings>\r\n"
    "<second/>\r\n";

TiXmlDocument ParseText(const char* text)
{
    TiXmlDocument document;
    EXPECT_TRUE(LoadFileFromMemory(document, text, std::strlen(text))) << document.ErrorDesc();
    return document;
}

bool LoadBinary(TiXmlDocument& document, const std::string& file)
{
    return LoadFileFromMemory(document, file.data(), file.size());
}

} // namespace

TEST(BinaryXml, LoadsIntoTheSameDocumentAsTheTextItCameFrom)
{
    const TiXmlDocument text = ParseText(c_settingsXml);
    const std::string file = BinaryXmlWriter().Write(text);
    ASSERT_TRUE(IsBinaryFile(file.data(), file.size()));

    TiXmlDocument binary;
    ASSERT_TRUE(LoadBinary(binary, file)) << binary.ErrorDesc();
    EXPECT_FALSE(binary.Error());
    EXPECT_EQ(Describe(binary), Describe(text));
    EXPECT_EQ(Print(binary), Print(text));

    // The parse consumed exactly the records the file holds.
    TiXmlDocument again;
    EXPECT_EQ(ParseBinary(again, file.data(), file.size()), file.data() + file.size());

    // Spot checks through the ordinary access paths.
    TiXmlElement* root = binary.RootElement();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->Value(), "settings");
    EXPECT_STREQ(root->Attribute("name"), "default & more");
    const TiXmlElement* deepest = TiXmlHandle(root)
                                      .FirstChild("group")
                                      .FirstChild("nested")
                                      .FirstChild("deeper")
                                      .FirstChild("deepest")
                                      .ToElement();
    ASSERT_NE(deepest, nullptr);
    EXPECT_STREQ(deepest->GetText(), "text <here>");
    EXPECT_NE(binary.FirstChild()->ToDeclaration(), nullptr);
    EXPECT_NE(binary.FirstChild()->NextSibling()->ToUnknown(), nullptr);
}

TEST(BinaryXml, DepthLimitBoundsElementNesting)
{
    // One top-level element whose children are texts and a comment: depth 1 is enough.
    const TiXmlDocument flat = ParseText("<a>one<!--c-->two</a>");
    TiXmlDocument document;
    ASSERT_TRUE(LoadBinary(document, BinaryXmlWriter().Write(flat, 1)));
    EXPECT_EQ(Describe(document), Describe(flat));

    // An element inside the top-level element needs depth 2.
    const TiXmlDocument nested = ParseText("<a>one<b>two</b>three</a>");
    ASSERT_TRUE(LoadBinary(document, BinaryXmlWriter().Write(nested, 2)));
    EXPECT_EQ(Describe(document), Describe(nested));

    const std::string tooShallow = BinaryXmlWriter().Write(nested, 1);
    EXPECT_EQ(ParseBinary(document, tooShallow.data(), tooShallow.size()), nullptr);
    EXPECT_TRUE(document.Error());
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME);
    EXPECT_FALSE(LoadBinary(document, tooShallow));

    // Depth 0 admits no element at all, not even at the top.
    const std::string none = BinaryXmlWriter().Write(flat, 0);
    EXPECT_FALSE(LoadBinary(document, none));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME);
}

TEST(BinaryXml, DeclarationAndEmptyElementInOrderAndRepeatedAttributesKeepTheLastValue)
{
    std::string pool;
    auto reference = [&pool](const char* text)
    {
        const std::uint32_t offset = static_cast<std::uint32_t>(pool.size());
        pool += text;
        pool.push_back('\0');
        return offset;
    };
    const std::uint32_t version = reference("1.0");
    const std::uint32_t encoding = reference("UTF-8");
    const std::uint32_t standalone = reference("");
    const std::uint32_t name = reference("item");
    const std::uint32_t key = reference("k");
    const std::uint32_t first = reference("first");
    const std::uint32_t last = reference("last");

    std::string nodes;
    for (int i = 0; i < 3; ++i)
    {
        BinaryXmlWriter::Put32(nodes, 0);
    }
    BinaryXmlWriter::Put32(nodes, 2);
    nodes.push_back(5);
    BinaryXmlWriter::Put32(nodes, version);
    BinaryXmlWriter::Put32(nodes, encoding);
    BinaryXmlWriter::Put32(nodes, standalone);
    nodes.push_back(1);
    BinaryXmlWriter::Put32(nodes, name);
    BinaryXmlWriter::Put32(nodes, 2);
    BinaryXmlWriter::Put32(nodes, key);
    BinaryXmlWriter::Put32(nodes, first);
    BinaryXmlWriter::Put32(nodes, key);
    BinaryXmlWriter::Put32(nodes, last);
    BinaryXmlWriter::Put32(nodes, 0);

    std::string file = "bxml";
    BinaryXmlWriter::Put16(file, 1);
    BinaryXmlWriter::Put16(file, 1);
    BinaryXmlWriter::Put32(file, static_cast<std::uint32_t>(12 + pool.size()));
    file += pool + nodes;

    TiXmlDocument document;
    ASSERT_TRUE(LoadBinary(document, file)) << document.ErrorDesc();
    EXPECT_EQ(Describe(document), "5:1.0|UTF-8|\n1:item [k=last]\n");
}

TEST(BinaryXml, VersionAndRecordTypeFailures)
{
    const TiXmlDocument text = ParseText("<a x=\"1\">t</a>");
    const std::string good = BinaryXmlWriter().Write(text);

    std::string wrongVersion = good;
    wrongVersion[4] = 2;
    TiXmlDocument document;
    EXPECT_EQ(ParseBinary(document, wrongVersion.data(), wrongVersion.size()), nullptr);
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_OPENING_FILE);
    EXPECT_EQ(document.FirstChild(), nullptr);

    // The first record's type byte follows the 16-byte section header.
    const std::uint32_t nodeOffset = static_cast<unsigned char>(good[8]) | static_cast<unsigned char>(good[9])
                                                                               << 8;
    std::string unknownType = good;
    unknownType[nodeOffset + 16] = 9;
    EXPECT_EQ(ParseBinary(document, unknownType.data(), unknownType.size()), nullptr);
    EXPECT_FALSE(document.Error());
    EXPECT_FALSE(LoadBinary(document, unknownType));
}

TEST(BinaryXml, DamagedFilesAreRefusedWithoutReadingOutside)
{
    const TiXmlDocument text = ParseText(c_settingsXml);
    const std::string good = BinaryXmlWriter().Write(text);
    const std::uint32_t nodeOffset = static_cast<unsigned char>(good[8]) | static_cast<unsigned char>(good[9])
                                                                               << 8;

    // Every proper prefix of the file is missing something it refers to. Each one is copied to a block of
    // its own size, so reading beyond it is caught by the address sanitizer.
    for (size_t length = 0; length < good.size(); ++length)
    {
        std::vector<char> prefix(good.begin(), good.begin() + length);
        TiXmlDocument document;
        EXPECT_FALSE(LoadFileFromMemory(document, prefix.data(), prefix.size())) << "prefix " << length;
    }

    auto patched = [&good](size_t offset, std::uint32_t value)
    {
        std::string file = good;
        std::string word;
        BinaryXmlWriter::Put32(word, value);
        file.replace(offset, 4, word);
        return file;
    };
    const size_t firstRecord = nodeOffset + 16;
    // The first record is the declaration: type byte, then three string references.
    const struct
    {
        const char* name;
        std::string file;
    } cases[] = {
        {"node stream beyond the end", patched(8, static_cast<std::uint32_t>(good.size()))},
        {"node stream inside the header", patched(8, 4)},
        {"node stream offset wraps", patched(8, 0xFFFFFFF8u)},
        {"huge top-level count", patched(nodeOffset + 12, 0xFFFFFFFFu)},
        {"top-level count one too many", patched(nodeOffset + 12, 6)},
        {"string reference beyond the end",
         patched(firstRecord + 1, static_cast<std::uint32_t>(good.size()))},
        {"string reference wraps", patched(firstRecord + 1, 0xFFFFFFF4u)},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<char> bytes(c.file.begin(), c.file.end());
        TiXmlDocument document;
        EXPECT_EQ(ParseBinary(document, bytes.data(), bytes.size()), nullptr);
        EXPECT_TRUE(document.Error());
    }

    // A string whose terminator is missing because the pool runs to the end of the file.
    std::string unterminated = "bxml";
    BinaryXmlWriter::Put16(unterminated, 1);
    BinaryXmlWriter::Put16(unterminated, 1);
    BinaryXmlWriter::Put32(unterminated, 12);
    for (std::uint32_t word : {0u, 0u, 0u, 1u})
    {
        BinaryXmlWriter::Put32(unterminated, word);
    }
    unterminated.push_back(4);
    BinaryXmlWriter::Put32(unterminated, 33 - 12); // the three bytes after this reference
    unterminated += "xyz";
    std::vector<char> bytes(unterminated.begin(), unterminated.end());
    TiXmlDocument document;
    EXPECT_FALSE(LoadFileFromMemory(document, bytes.data(), bytes.size()));

    // Huge attribute and child counts inside an element.
    const TiXmlDocument element = ParseText("<a x=\"1\"/>");
    const std::string small = BinaryXmlWriter().Write(element);
    const std::uint32_t smallNodes = static_cast<unsigned char>(small[8]);
    const size_t attributeCount = smallNodes + 16 + 1 + 4;
    const size_t childCount = attributeCount + 4 + 8;
    for (size_t offset : {attributeCount, childCount})
    {
        std::string file = small;
        std::string word;
        BinaryXmlWriter::Put32(word, 0x7FFFFFFFu);
        file.replace(offset, 4, word);
        std::vector<char> damaged(file.begin(), file.end());
        EXPECT_FALSE(LoadFileFromMemory(document, damaged.data(), damaged.size())) << "offset " << offset;
    }

    // An empty attribute name (the reference points at the terminator of "a"): the document model
    // cannot hold it beside other attributes, so the file is refused.
    std::string emptyName = small;
    std::string one;
    BinaryXmlWriter::Put32(one, 1);
    emptyName.replace(attributeCount + 4, 4, one);
    std::vector<char> emptyNameBytes(emptyName.begin(), emptyName.end());
    EXPECT_FALSE(LoadFileFromMemory(document, emptyNameBytes.data(), emptyNameBytes.size()));
}

namespace
{
// What a tree read from `length` bytes can hold at most: every node and every attribute costs at
// least one byte of the file, and no text can be longer than the file.
bool TreeFitsTheFile(const TiXmlNode* node, std::size_t length, std::size_t& nodes)
{
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
    {
        if (++nodes > length || std::strlen(child->Value()) > length)
            return false;
        if (const TiXmlElement* element = child->ToElement())
        {
            for (const TiXmlAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next())
            {
                if (++nodes > length || std::strlen(a->Name()) > length || std::strlen(a->Value()) > length)
                    return false;
            }
        }
        if (!TreeFitsTheFile(child, length, nodes))
            return false;
    }
    return true;
}
} // namespace

TEST(BinaryXml, ScrambledFilesAreRefusedOrReadWithinTheirBytes)
{
    const std::string good = BinaryXmlWriter().Write(ParseText(c_settingsXml));
    std::uint32_t state = 12345;
    int refused = 0;
    for (int round = 0; round < 3000; ++round)
    {
        std::vector<char> bytes(good.begin(), good.end());
        for (int flips = 0; flips < 1 + round % 4; ++flips)
        {
            state = state * 1664525u + 1013904223u;
            // Keep the magic so the binary reader is the one exercised.
            const size_t at = 4 + (state >> 8) % (bytes.size() - 4);
            bytes[at] = static_cast<char>(state >> 24);
        }
        TiXmlDocument document;
        const bool loaded = LoadFileFromMemory(document, bytes.data(), bytes.size());
        SCOPED_TRACE(round);
        if (!loaded)
        {
            ++refused;
            EXPECT_EQ(document.FirstChild(), nullptr);
            continue;
        }
        std::size_t nodes = 0;
        EXPECT_TRUE(TreeFitsTheFile(&document, bytes.size(), nodes));
    }
    // Most damage lands in counts, offsets and the string table, which the reader must notice.
    EXPECT_GT(refused, 0);
}

TEST(BinaryXml, MagicDetectionAndTextLoading)
{
    EXPECT_TRUE(IsBinaryFile("bxml"));
    EXPECT_FALSE(IsBinaryFile("<xml/>"));
    EXPECT_FALSE(IsBinaryFile(nullptr));
    EXPECT_FALSE(IsBinaryFile("bxml", 4));
    EXPECT_TRUE(IsBinaryFile("bxmlx", 5));

    // Four bytes are too short to be binary: they go to the text parser, which finds no document.
    TiXmlDocument document;
    EXPECT_FALSE(LoadFileFromMemory(document, "bxml", 4));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY);
    EXPECT_FALSE(LoadFileFromMemory(document, "", 0));

    // Text loading normalises CR LF and lone CR to LF (a comment keeps its line breaks verbatim) and
    // replaces what the document held before.
    const char text[] = "<!--a\r\nb\rc--><root/>";
    ASSERT_TRUE(LoadFileFromMemory(document, text, sizeof(text) - 1));
    EXPECT_STREQ(document.FirstChild()->Value(), "a\nb\nc");
    ASSERT_TRUE(LoadFileFromMemory(document, "<other/>", 8));
    EXPECT_STREQ(document.FirstChild()->Value(), "other");
    EXPECT_EQ(document.FirstChild()->NextSibling(), nullptr);
}

TEST(BinaryXml, DocumentsNestedPastTheLimitAreRefusedBeforeParsing)
{
    const auto nested = [](unsigned depth)
    {
        std::string text;
        for (unsigned i = 0; i < depth; ++i)
            text += "<e>";
        for (unsigned i = 0; i < depth; ++i)
            text += "</e>";
        return text;
    };
    struct Case
    {
        std::string text;
        unsigned int limit;
        bool within;
    };
    const Case cases[] = {
        {nested(3), 3, true},
        {nested(4), 3, false},
        // Siblings and empty elements do not add up.
        {"<a/><b/><c/>", 1, true},
        {"<a><b/><b></b><b/></a>", 2, true},
        // Nor does what only looks like a tag: quoted values, comments, CDATA, declarations.
        {"<a x='<b><c>' y=\"<d><e>\"/>", 1, true},
        {"<!-- <a><b><c> --><a/>", 1, true},
        {"<a><![CDATA[<b><c>]]></a>", 1, true},
        {"<?xml version='1.0'?><!DOCTYPE a><a/>", 1, true},
        // The text ends at its first zero, as the parser's does.
        {std::string("<a>\0<b><c>", 10), 1, true},
        // An element left open counts as deep as it reaches.
        {"<a><b><c>", 2, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(XmlNestingWithin(c.text.data(), c.text.size(), c.limit), c.within);
    }

    // bxml states its depth, and ParseBinary holds the file to it.
    const TiXmlDocument two = ParseText("<a><b/></a>");
    const std::string honest = BinaryXmlWriter().Write(two);
    const std::string declared = BinaryXmlWriter().Write(two, c_maxXmlNesting + 1);
    EXPECT_TRUE(XmlNestingWithin(honest.data(), honest.size(), 2));
    EXPECT_FALSE(XmlNestingWithin(declared.data(), declared.size(), c_maxXmlNesting));

    // The loader holds every reader to the limit, text and bxml alike, and says why.
    TiXmlDocument document;
    std::string error;
    const std::string deep = nested(200000);
    EXPECT_FALSE(LoadFileFromMemory(document, deep.data(), deep.size(), error));
    EXPECT_TRUE(document.Error());
    EXPECT_EQ(error, "its elements nest deeper than 256");
    EXPECT_FALSE(LoadFileFromMemory(document, declared.data(), declared.size(), error));
    EXPECT_EQ(error, "its elements nest deeper than 256");
    const std::string deepest = nested(c_maxXmlNesting);
    EXPECT_TRUE(LoadFileFromMemory(document, deepest.data(), deepest.size(), error)) << error;
    EXPECT_TRUE(error.empty());
    const std::string past = nested(c_maxXmlNesting + 1);
    EXPECT_FALSE(LoadFileFromMemory(document, past.data(), past.size()));

    // Other refusals say what the parser found, and where.
    EXPECT_FALSE(LoadFileFromMemory(document, "<a>\n<b></a>", 11, error));
    EXPECT_NE(error.find("(line "), std::string::npos) << error;
    EXPECT_FALSE(LoadFileFromMemory(document, "", 0, error));
    EXPECT_EQ(error, "it is empty");
}

namespace
{
// The element nesting TinyXML built, counted on the tree it returns.
unsigned int TreeDepth(const TiXmlNode* node)
{
    unsigned int deepest = 0;
    for (const TiXmlNode* child = node->FirstChild(); child != nullptr; child = child->NextSibling())
        deepest = std::max(deepest, TreeDepth(child));
    return deepest + (node->ToElement() != nullptr ? 1 : 0);
}
} // namespace

// Texts that make a reading which skips a node to its first '>' (or that knows nothing of UTF-8)
// lose count: each is put before a body nested ten deep. The check must never admit what the parser
// nests deeper, and a document nested 100 000 deep behind the same front is refused unparsed.
TEST(BinaryXml, NestingFollowsHowTheParserReadsEachNode)
{
    const auto nested = [](const std::string& open, const std::string& close, unsigned depth)
    {
        std::string text;
        for (unsigned i = 0; i < depth; ++i)
            text += open;
        for (unsigned i = 0; i < depth; ++i)
            text += close;
        return text;
    };
    struct Case
    {
        const char* what;
        std::string front;
        std::string open;
        std::string close;
    };
    const Case cases[] = {
        {"a declaration whose quoted version holds '>'", "<?xml version=\"> <b '\" ?>", "<e>", "</e>"},
        {"an upper-case declaration", "<?XML version='>' ?>", "<e>", "</e>"},
        {"a declaration's encoding and standalone", "<?xml encoding=\"a>'\" standalone='>\"'?>", "<e>", "</e>"},
        {"an unknown node with a quote", "<1 '>", "<e>", "</e>"},
        {"a processing instruction with a quote", "<?pi '>", "<e>", "</e>"},
        {"a document type with a quote", "<!DOCTYPE a \">", "<e>", "</e>"},
        {"a lead byte that swallows the end tag's '<'", "<?xml version=\"1.0\"?><r>", "\xF0</r><r>", "</r>"},
        {"a lead byte that swallows a value's quote", "<?xml version=\"1.0\"?>", "<e a=\"\xC3\">", "</e>"},
        {"a byte order mark and a lead byte", "\xEF\xBB\xBF<r>", "\xF0</r><r>", "</r>"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string shallow = c.front + nested(c.open, c.close, 10);
        TiXmlDocument parsed;
        parsed.Parse(shallow.c_str());
        if (XmlNestingWithin(shallow.data(), shallow.size(), 5))
        {
            EXPECT_LE(TreeDepth(&parsed), 5u);
        }

        const std::string deep = c.front + nested(c.open, c.close, 100000);
        EXPECT_FALSE(XmlNestingWithin(deep.data(), deep.size(), c_maxXmlNesting));
        TiXmlDocument document;
        EXPECT_FALSE(LoadFileFromMemory(document, deep.data(), deep.size()));
    }

    // Honest documents with the same kinds of node still pass at their depth.
    const std::pair<std::string, unsigned int> honest[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a><b/></a>", 2},
        {"<?xml version=\"a>b\"?><a x='>'/>", 1},
        {"<!DOCTYPE a><?pi x?><1 '><a/>", 1},
        {"<a>caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80<b t=\"\xC3\xA9\"/></a>", 2},
        // Read byte by byte, a lead byte swallows nothing: without a declaration, or with another
        // encoding declared.
        {"<a t=\"\xC3\">\xE2<b/></a>", 2},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a t=\"caf\xE9\">\xE9<b/></a>", 2},
    };
    for (const auto& [text, depth] : honest)
    {
        SCOPED_TRACE(text);
        EXPECT_TRUE(XmlNestingWithin(text.data(), text.size(), depth));
        TiXmlDocument document;
        std::string error;
        EXPECT_TRUE(LoadFileFromMemory(document, text.data(), text.size(), error)) << error;
        EXPECT_EQ(TreeDepth(&document), depth);
    }
}

// The parser steps over a UTF-8 lead byte by its announced length even when the zero ending the text
// is among the bytes it swallows, and then reads on past it. A zero inside the bytes stands in for the
// end of a buffer here: what lies after it must never be read as part of the document.
TEST(BinaryXml, TextParsingEndsAtTheFirstZeroEvenInsideACutCharacter)
{
    using namespace std::string_literals;
    const std::string cut[] = {
        "\xEF\xBB\xBF<a b=\"\xD7\0\"/>"s,
        "\xEF\xBB\xBF<a>\xD7\0</a>"s,
        "\xEF\xBB\xBF<a b=\"\xF2\0\0\"/>"s,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a b\xF2\0='1'/>"s,
    };
    for (const std::string& text : cut)
    {
        SCOPED_TRACE(::testing::PrintToString(text));
        // An exact-sized copy, so a sanitizer build also sees any read past the caller's bytes.
        const std::vector<char> bytes(text.begin(), text.end());
        TiXmlDocument document;
        EXPECT_FALSE(ParseXmlText(document, bytes.data(), bytes.size()));
        EXPECT_FALSE(LoadFileFromMemory(document, bytes.data(), bytes.size()));
    }

    // The same texts whole parse, and a text is read no further than the length it is given.
    TiXmlDocument document;
    EXPECT_TRUE(ParseXmlText(document, "\xEF\xBB\xBF<a b=\"\xC3\xA9\"/>", 14));
    EXPECT_STREQ(document.RootElement()->Attribute("b"), "\xC3\xA9");
    EXPECT_TRUE(ParseXmlText(document, "<a/><b/>garbage", 8));
    EXPECT_EQ(document.RootElement()->NextSiblingElement()->ValueStr(), "b");
    EXPECT_FALSE(ParseXmlText(document, nullptr, 0));
    EXPECT_FALSE(ParseXmlText(document, "<a><b><c/></b></a>", 18, 2));
    EXPECT_EQ(document.ErrorId(), TiXmlBase::TIXML_ERROR);
    EXPECT_TRUE(ParseXmlText(document, "<a><b><c/></b></a>", 18, 3));
}
