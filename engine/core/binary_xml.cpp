#include "engine/core/binary_xml.h"

#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace
{

const char c_magic[4] = {'b', 'x', 'm', 'l'};
const std::size_t c_headerSize = 12;
const std::size_t c_sectionHeaderSize = 16;
// The smallest record: a type byte and one reference.
const std::size_t c_minimumRecordSize = 5;

// Bounded little-endian reads over the whole file. Every read checks the bytes present, so damaged
// counts and offsets end the parse instead of reading outside the data.
class BinaryCursor
{
public:
    BinaryCursor(const char* data, std::size_t length, std::size_t position)
        : m_data(reinterpret_cast<const unsigned char*>(data)), m_length(length), m_position(position)
    {
    }

    bool ReadByte(unsigned int& value)
    {
        if (m_position >= m_length)
        {
            return false;
        }
        value = m_data[m_position++];
        return true;
    }

    bool ReadWord(std::uint32_t& value)
    {
        if (m_length - m_position < 4)
        {
            return false;
        }
        const unsigned char* p = m_data + m_position;
        value = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
        m_position += 4;
        return true;
    }

    // A record count is believable only if that many of the smallest records still fit.
    bool ReadRecordCount(std::int32_t& count)
    {
        std::uint32_t value = 0;
        if (!ReadWord(value) || value > (m_length - m_position) / c_minimumRecordSize || value > INT32_MAX)
        {
            return false;
        }
        count = static_cast<std::int32_t>(value);
        return true;
    }

    // The pooled text a reference names; null when it starts outside the data or has no terminator
    // inside it.
    bool ReadString(const char*& text)
    {
        std::uint32_t reference = 0;
        if (!ReadWord(reference))
        {
            return false;
        }
        const std::size_t offset = c_headerSize + static_cast<std::size_t>(reference);
        if (offset >= m_length || !std::memchr(m_data + offset, 0, m_length - offset))
        {
            return false;
        }
        text = reinterpret_cast<const char*>(m_data + offset);
        return true;
    }

    std::size_t Remaining() const { return m_length - m_position; }
    const char* Position() const { return reinterpret_cast<const char*>(m_data + m_position); }

private:
    const unsigned char* m_data;
    std::size_t m_length;
    std::size_t m_position;
};

std::uint32_t ReadLittle16(const char* p)
{
    const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
    return static_cast<std::uint32_t>(u[0]) | static_cast<std::uint32_t>(u[1]) << 8;
}

std::uint32_t ReadLittle32(const char* p)
{
    return ReadLittle16(p) | ReadLittle16(p + 2) << 16;
}

const char* Damaged(TiXmlDocument& document)
{
    document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
    return nullptr;
}

struct Level
{
    std::int32_t remaining;
    TiXmlNode* parent;
};

} // namespace

bool IsBinaryFile(const char* text)
{
    return text && std::strncmp(text, c_magic, sizeof(c_magic)) == 0;
}

bool IsBinaryFile(const char* data, std::size_t length)
{
    return data && length > sizeof(c_magic) && std::memcmp(data, c_magic, sizeof(c_magic)) == 0;
}

const char* ParseBinary(TiXmlDocument& document, const char* data, std::size_t length)
{
    document.ClearError();
    if (!data || length < c_headerSize || std::memcmp(data, c_magic, sizeof(c_magic)) != 0)
    {
        return Damaged(document);
    }
    if (ReadLittle16(data + 4) != 1)
    {
        document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return nullptr;
    }
    const std::uint32_t maxDepth = ReadLittle16(data + 6);
    const std::size_t nodeOffset = ReadLittle32(data + 8);
    if (nodeOffset < c_headerSize || nodeOffset > length || length - nodeOffset < c_sectionHeaderSize)
    {
        return Damaged(document);
    }

    // Entries 0 to D-1 hold the levels at which elements may appear; level D can still hold the
    // non-element children of an element at level D-1, so it needs an entry of its own here.
    std::vector<Level> levels(maxDepth + 1);
    BinaryCursor cursor(data, length, nodeOffset + c_sectionHeaderSize - 4);
    if (!cursor.ReadRecordCount(levels[0].remaining))
    {
        return Damaged(document);
    }
    levels[0].parent = &document;

    std::uint32_t level = 0;
    for (;;)
    {
        Level& entry = levels[level];
        bool descended = false;
        while (entry.remaining > 0 && !descended)
        {
            unsigned int type = 0;
            if (!cursor.ReadByte(type))
            {
                return Damaged(document);
            }
            --entry.remaining;
            switch (type)
            {
            case TiXmlNode::TINYXML_COMMENT:
            case TiXmlNode::TINYXML_UNKNOWN:
            case TiXmlNode::TINYXML_TEXT:
            {
                const char* text = nullptr;
                if (!cursor.ReadString(text))
                {
                    return Damaged(document);
                }
                TiXmlNode* node = nullptr;
                if (type == TiXmlNode::TINYXML_COMMENT)
                {
                    node = new TiXmlComment(text);
                }
                else if (type == TiXmlNode::TINYXML_TEXT)
                {
                    node = new TiXmlText(text);
                }
                else
                {
                    node = new TiXmlUnknown();
                    node->SetValue(text);
                }
                entry.parent->LinkEndChild(node);
                break;
            }
            case TiXmlNode::TINYXML_DECLARATION:
            {
                const char* version = nullptr;
                const char* encoding = nullptr;
                const char* standalone = nullptr;
                if (!cursor.ReadString(version) || !cursor.ReadString(encoding) ||
                    !cursor.ReadString(standalone))
                {
                    return Damaged(document);
                }
                entry.parent->LinkEndChild(new TiXmlDeclaration(version, encoding, standalone));
                break;
            }
            case TiXmlNode::TINYXML_ELEMENT:
            {
                const char* name = nullptr;
                std::uint32_t attributes = 0;
                if (!cursor.ReadString(name) || !cursor.ReadWord(attributes) ||
                    attributes > cursor.Remaining() / 8)
                {
                    return Damaged(document);
                }
                TiXmlElement* element = new TiXmlElement(name);
                entry.parent->LinkEndChild(element);
                for (std::uint32_t i = 0; i < attributes; ++i)
                {
                    const char* attributeName = nullptr;
                    const char* attributeValue = nullptr;
                    // An empty attribute name is never written by a real document, and the document
                    // model cannot hold one safely next to others (it asserts on the second).
                    if (!cursor.ReadString(attributeName) || !cursor.ReadString(attributeValue) ||
                        *attributeName == '\0')
                    {
                        return Damaged(document);
                    }
                    element->SetAttribute(attributeName, attributeValue);
                }
                if (level >= maxDepth)
                {
                    document.SetError(TiXmlBase::TIXML_ERROR_FAILED_TO_READ_ELEMENT_NAME, name, nullptr,
                                      TIXML_ENCODING_UNKNOWN);
                    return nullptr;
                }
                std::int32_t children = 0;
                if (!cursor.ReadRecordCount(children))
                {
                    return Damaged(document);
                }
                if (children > 0)
                {
                    levels[level + 1] = Level{children, element};
                    descended = true;
                }
                break;
            }
            default:
                return nullptr;
            }
        }
        if (descended)
        {
            ++level;
            continue;
        }
        if (level == 0)
        {
            break;
        }
        --level;
    }
    return cursor.Position();
}

namespace
{
// The text walk of XmlNestingWithin, following the parser's reading of each kind of node. Where the
// parser would stop with an error the walk may simply refuse: such a text never loads anyway.
class NestingWalk
{
public:
    NestingWalk(const char* data, std::size_t length, TiXmlEncoding encoding)
        : m_data(data), m_length(length), m_encoding(encoding)
    {
        // The parser's own choice: a byte order mark makes an undecided text UTF-8.
        if (m_encoding == TIXML_ENCODING_UNKNOWN && length >= 3 && Byte(0) == 0xEF && Byte(1) == 0xBB &&
            Byte(2) == 0xBF)
            m_encoding = TIXML_ENCODING_UTF8;
    }

    bool Within(unsigned int limit)
    {
        unsigned int depth = 0;
        while (More(m_at))
        {
            if (m_data[m_at] != '<')
            {
                if (!SkipText())
                    return false;
                continue;
            }
            if (StartsWith("<?xml", true))
            {
                if (!SkipDeclaration(depth == 0))
                    return false;
            }
            else if (StartsWith("<!--", false))
                SkipPast(4, "-->");
            else if (StartsWith("<![CDATA[", false))
                SkipPast(9, "]]>");
            else if (StartsWith("</", false))
            {
                if (depth > 0)
                    --depth;
                SkipPast(2, ">");
            }
            else if (More(m_at + 1) && StartsName(Byte(m_at + 1)))
            {
                if (++depth > limit)
                    return false;
                bool empty = false;
                if (!SkipTag(empty))
                    return false;
                if (empty)
                    --depth;
            }
            else
            {
                // "<!DOCTYPE …", "<?other …" or "<" before anything a name starts with: the parser
                // keeps it as an unknown node up to the first '>', quotes or not.
                SkipPast(1, ">");
            }
        }
        return true;
    }

private:
    bool More(std::size_t i) const { return i < m_length && m_data[i] != '\0'; }
    unsigned char Byte(std::size_t i) const { return static_cast<unsigned char>(m_data[i]); }

    static bool IsSpace(unsigned char c) { return std::isspace(c) != 0 || c == '\n' || c == '\r'; }
    // Bytes from 127 up count as letters, so any UTF-8 sequence may start a name.
    static bool StartsName(unsigned char c) { return c >= 127 || std::isalpha(c) != 0 || c == '_'; }
    static bool InName(unsigned char c)
    {
        return c >= 127 || std::isalnum(c) != 0 || c == '_' || c == '-' || c == '.' || c == ':';
    }
    // What the parser steps over at once in UTF-8 text and quoted values, without looking inside.
    static std::size_t LeadLength(unsigned char c)
    {
        return c >= 0xC2 && c <= 0xDF ? 2 : c >= 0xE0 && c <= 0xEF ? 3 : c >= 0xF0 && c <= 0xF4 ? 4 : 1;
    }
    // True when, reading UTF-8, the sequence a lead byte at i announces swallows the byte that would
    // end the run. The parser then reads on past it; the walk refuses rather than follow.
    bool Swallows(std::size_t i, char end) const
    {
        if (m_encoding != TIXML_ENCODING_UTF8)
            return false;
        const std::size_t n = LeadLength(Byte(i));
        for (std::size_t k = 1; k < n && More(i + k); ++k)
        {
            if (m_data[i + k] == end)
                return true;
        }
        return false;
    }

    bool StartsWith(const char* token, bool ignoreCase) const
    {
        for (std::size_t k = 0; token[k] != '\0'; ++k)
        {
            if (!More(m_at + k))
                return false;
            const int c = ignoreCase ? std::tolower(Byte(m_at + k)) : Byte(m_at + k);
            if (c != token[k])
                return false;
        }
        return true;
    }

    void SkipPast(std::size_t skip, const char* token)
    {
        const std::size_t n = std::strlen(token);
        for (std::size_t i = m_at + skip; i + n <= m_length; ++i)
        {
            if (std::memcmp(m_data + i, token, n) == 0)
            {
                m_at = i + n;
                return;
            }
        }
        m_at = m_length;
    }

    bool SkipText()
    {
        for (; More(m_at) && m_data[m_at] != '<'; ++m_at)
        {
            if (Swallows(m_at, '<'))
                return false;
        }
        return true;
    }

    // From an opening quote to past its match.
    bool SkipQuoted()
    {
        const char quote = m_data[m_at++];
        for (; More(m_at); ++m_at)
        {
            if (m_data[m_at] == quote)
            {
                ++m_at;
                return true;
            }
            if (Swallows(m_at, quote))
                return false;
        }
        return true;
    }

    void SkipSpace()
    {
        while (More(m_at) && IsSpace(Byte(m_at)))
            ++m_at;
    }

    // An element's opening tag, to past its '>'; `empty` when it closes itself.
    bool SkipTag(bool& empty)
    {
        for (++m_at; More(m_at);)
        {
            const char c = m_data[m_at];
            if (c == '"' || c == '\'')
            {
                if (!SkipQuoted())
                    return false;
                continue;
            }
            if (c == '>')
            {
                empty = m_data[m_at - 1] == '/';
                ++m_at;
                return true;
            }
            ++m_at;
        }
        return true;
    }

    // "<?xml …>": the parser reads its version, encoding and standalone as attributes, whose quoted
    // values may hold '>', and steps over any other word up to a blank or '>'. The first one at the
    // top of an undecided text decides its encoding, as it does for the parser: UTF-8 unless it names
    // another.
    bool SkipDeclaration(bool topLevel)
    {
        m_at += 5;
        bool utf8 = true;
        while (More(m_at))
        {
            if (m_data[m_at] == '>')
            {
                ++m_at;
                break;
            }
            SkipSpace();
            const bool encoding = StartsWith("encoding", true);
            if (StartsWith("version", true) || encoding || StartsWith("standalone", true))
            {
                std::size_t valueAt = 0;
                if (!SkipAttribute(valueAt))
                    return false;
                if (encoding)
                    utf8 = NamesUtf8(valueAt, m_at);
                continue;
            }
            while (More(m_at) && m_data[m_at] != '>' && !IsSpace(Byte(m_at)))
                ++m_at;
        }
        Decide(topLevel, utf8);
        return true;
    }

    void Decide(bool topLevel, bool utf8)
    {
        if (topLevel && m_encoding == TIXML_ENCODING_UNKNOWN)
            m_encoding = utf8 ? TIXML_ENCODING_UTF8 : TIXML_ENCODING_LEGACY;
    }

    // The encoding value between `from` and `to` (its quotes included, if any): empty, "UTF-8…" or
    // "UTF8…" in any case is UTF-8. A value with an entity is taken as UTF-8 too, the stricter reading.
    bool NamesUtf8(std::size_t from, std::size_t to) const
    {
        if (from < to && (m_data[from] == '"' || m_data[from] == '\''))
        {
            ++from;
            if (to > from && m_data[to - 1] == m_data[from - 1])
                --to;
        }
        const std::string value(m_data + from, to - from);
        if (value.empty() || value.find('&') != std::string::npos)
            return true;
        std::string lower;
        for (const char c : value)
            lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower.rfind("utf-8", 0) == 0 || lower.rfind("utf8", 0) == 0;
    }

    bool SkipAttribute(std::size_t& valueAt)
    {
        while (More(m_at) && InName(Byte(m_at)))
            ++m_at;
        SkipSpace();
        if (!More(m_at) || m_data[m_at] != '=')
            return false;
        ++m_at;
        SkipSpace();
        if (!More(m_at))
            return false;
        valueAt = m_at;
        if (m_data[m_at] == '"' || m_data[m_at] == '\'')
            return SkipQuoted();
        for (; More(m_at) && !IsSpace(Byte(m_at)) && m_data[m_at] != '/' && m_data[m_at] != '>'; ++m_at)
        {
            if (m_data[m_at] == '"' || m_data[m_at] == '\'')
                return false;
        }
        return true;
    }

    const char* m_data;
    std::size_t m_length;
    TiXmlEncoding m_encoding;
    std::size_t m_at = 0;
};

void ParseTerminated(TiXmlDocument& document, std::string& text, TiXmlEncoding encoding)
{
    // TinyXML steps over a multi-byte UTF-8 lead byte by its announced length without looking for the
    // end, so a text cut inside such a sequence is read past its zero. Zeros after the end keep that
    // read inside the buffer; the parse itself still stops at the first one.
    text.append(8, '\0');
    document.Parse(text.c_str(), nullptr, encoding);
}
} // namespace

bool XmlNestingWithin(const char* data, std::size_t length, unsigned int limit, TiXmlEncoding encoding)
{
    if (data == nullptr)
        return true;
    if (IsBinaryFile(data, length))
        return length < 8 || ReadLittle16(data + 6) <= limit;
    return NestingWalk(data, length, encoding).Within(limit);
}

bool LoadFileFromMemory(TiXmlDocument& document, const char* data, std::size_t length, TiXmlEncoding encoding)
{
    std::string error;
    return LoadFileFromMemory(document, data, length, error, encoding);
}

bool LoadFileFromMemory(TiXmlDocument& document, const char* data, std::size_t length, std::string& error,
                        TiXmlEncoding encoding)
{
    document.Clear();
    document.ClearError();
    error.clear();
    if (!data || length == 0)
    {
        document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        error = "it is empty";
        return false;
    }
    if (!XmlNestingWithin(data, length, c_maxXmlNesting, encoding))
    {
        document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        error = "its elements nest deeper than " + std::to_string(c_maxXmlNesting);
        return false;
    }
    if (IsBinaryFile(data, length))
    {
        if (ParseBinary(document, data, length) != nullptr && !document.Error())
            return true;
        // A refused file leaves no half-read tree behind for a caller that ignores the answer.
        document.Clear();
        error = "its pre-parsed form is damaged";
        return false;
    }

    // TinyXML expects "\n" line endings: CR LF and lone CR become LF. Like the library's own file loader,
    // the text ends at its first zero byte.
    std::string text;
    text.reserve(length);
    for (std::size_t i = 0; i < length && data[i] != 0; ++i)
    {
        if (data[i] == '\r')
        {
            text.push_back('\n');
            if (i + 1 < length && data[i + 1] == '\n')
            {
                ++i;
            }
        }
        else
        {
            text.push_back(data[i]);
        }
    }
    ParseTerminated(document, text, encoding);
    if (!document.Error())
        return true;
    error = std::string(document.ErrorDesc()) + " (line " + std::to_string(document.ErrorRow()) +
            ", column " + std::to_string(document.ErrorCol()) + ")";
    return false;
}

bool ParseXmlText(TiXmlDocument& document, const char* data, std::size_t length, unsigned int limit,
                  TiXmlEncoding encoding)
{
    document.Clear();
    document.ClearError();
    std::size_t end = 0;
    while (data != nullptr && end < length && data[end] != 0)
        ++end;
    if (!XmlNestingWithin(data, end, limit, encoding))
    {
        document.SetError(TiXmlBase::TIXML_ERROR, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    std::string text(data != nullptr ? data : "", end);
    ParseTerminated(document, text, encoding);
    return !document.Error();
}
