// String-table source format (UTF-8 text, one item per line; "\n" or "\r\n" line ends; a leading byte
// order mark is skipped):
//
//   # A comment: the whole line is ignored, as are empty lines.
//   @identity grave-runner-translations-1
//   @language en en English
//   @language fr fr Français
//   MENU_PLAY<TAB>Play<TAB>Jouer
//   MENU_QUIT<TAB>Quit\nnow<TAB>Quitter\nmaintenant
//
// "@identity <text>" (optional, at most once, at most 64 bytes) names the table; the header and every
// language file carry it, so the engine refuses a language file from another table. Without it the
// identity is "strtab:" and a 64-bit FNV-1a digest of the source in hexadecimal, so a changed source
// gives files that do not mix with older ones.
//
// "@language <tag> <file-name part> <display name>" declares the languages, in the order of the
// translation columns; all of them come before the first key. The tag is a BCP 47 tag ("pt-BR"); the
// file-name part goes between the header path's text before and after "header" to name that language's
// file ("Strings/menu_header.str" and "fr" give "Strings/menu_fr.str"); the display name is the rest of
// the line. A part beginning with "ar" marks a language the engine shapes right to left.
//
// Every other line is a key: the key, then one tab-separated text per language. Texts may be empty but
// every column must be there. In texts "\n", "\t" and "\\" stand for a line feed, a tab and a backslash;
// any other backslash is an error. Keys are unique and have no escapes. Keys and texts must be valid
// UTF-8 without control characters (other than the escaped ones).

#include "tools/string_table_compiler/string_table_compiler.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <strings.h>

namespace StringTableCompiler
{
namespace
{
constexpr uint32_t FormatVersion = 3;
constexpr size_t IdentitySize = 64;

std::string LineError(unsigned int line, const std::string& message)
{
    return "line " + std::to_string(line) + ": " + message;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF, no control characters
// below U+0020 except those allowed.
bool IsCleanUtf8(const std::string& text, bool allowLineBreaks)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.data());
    const unsigned char* end = p + text.size();
    while (p < end)
    {
        const unsigned char lead = *p;
        if (lead < 0x80)
        {
            if (lead < 0x20 && !(allowLineBreaks && (lead == '\n' || lead == '\t')))
                return false;
            if (lead == 0x7F)
                return false;
            ++p;
            continue;
        }
        int continuations;
        uint32_t value;
        if ((lead & 0xE0) == 0xC0)
            continuations = 1, value = lead & 0x1F;
        else if ((lead & 0xF0) == 0xE0)
            continuations = 2, value = lead & 0x0F;
        else if ((lead & 0xF8) == 0xF0)
            continuations = 3, value = lead & 0x07;
        else
            return false;
        if (end - p <= continuations)
            return false;
        for (int i = 1; i <= continuations; ++i)
        {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (p[i] & 0x3F);
        }
        static const uint32_t smallest[] = {0x80, 0x800, 0x10000};
        if (value < smallest[continuations - 1] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        p += continuations + 1;
    }
    return true;
}

uint32_t CountCodePoints(const std::string& text)
{
    uint32_t count = 0;
    for (unsigned char byte : text)
    {
        if ((byte & 0xC0) != 0x80)
            ++count;
    }
    return count;
}

bool Unescape(const std::string& raw, std::string& out)
{
    out.clear();
    for (size_t i = 0; i < raw.size(); ++i)
    {
        if (raw[i] != '\\')
        {
            out += raw[i];
            continue;
        }
        if (++i == raw.size())
            return false;
        switch (raw[i])
        {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            return false;
        }
    }
    return true;
}

std::vector<std::string> SplitFields(const std::string& line, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (;;)
    {
        const size_t at = line.find(separator, start);
        fields.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos)
            return fields;
        start = at + 1;
    }
}

bool IsTagText(const std::string& tag)
{
    if (tag.empty() || tag.front() == '-' || tag.back() == '-')
        return false;
    for (char c : tag)
    {
        const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!alnum && c != '-')
            return false;
    }
    return true;
}

// The part becomes a path on the build machine and inside a mount at run time.
bool IsSafeFileNamePart(const std::string& part)
{
    if (part.empty() || part.front() == '/' || part.front() == '\\' || part.find(':') != std::string::npos)
        return false;
    for (const std::string& element : SplitFields(part, '/'))
    {
        if (element == ".." || element.find('\\') != std::string::npos)
            return false;
    }
    return IsCleanUtf8(part, false);
}

std::string DefaultIdentity(const std::string& text)
{
    uint64_t hash = 0xcbf29ce484222325ull;
    for (unsigned char byte : text)
    {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    char digits[17];
    std::snprintf(digits, sizeof(digits), "%016llx", static_cast<unsigned long long>(hash));
    return std::string("strtab:") + digits;
}

void PutU32(std::vector<unsigned char>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// A text pool that stores each distinct text once, zero-terminated.
class Pool
{
public:
    uint32_t Add(const std::string& text)
    {
        auto found = m_offsets.find(text);
        if (found != m_offsets.end())
            return found->second;
        const uint32_t offset = static_cast<uint32_t>(m_bytes.size());
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
        m_offsets.emplace(text, offset);
        return offset;
    }
    const std::vector<unsigned char>& Bytes() const { return m_bytes; }

private:
    std::vector<unsigned char> m_bytes;
    std::map<std::string, uint32_t> m_offsets;
};

void PutText(std::vector<unsigned char>& out, Pool& pool, const std::string& text)
{
    PutU32(out, pool.Add(text));
    PutU32(out, CountCodePoints(text));
    PutU32(out, static_cast<uint32_t>(text.size()));
}

std::vector<unsigned char> Frame(const Source& source, const std::vector<unsigned char>& body)
{
    std::vector<unsigned char> file;
    PutU32(file, FormatVersion);
    unsigned char identity[IdentitySize] = {};
    std::memcpy(identity, source.identity.data(), std::min(source.identity.size(), IdentitySize));
    file.insert(file.end(), identity, identity + IdentitySize);
    PutU32(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<unsigned char>& bytes,
                         std::string& error)
{
    std::error_code code;
    if (path.has_parent_path())
        std::filesystem::create_directories(path.parent_path(), code);
    const std::filesystem::path temporary = path.string() + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (file == nullptr)
    {
        error = "cannot write " + temporary.string();
        return false;
    }
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed)
    {
        std::remove(temporary.c_str());
        error = "cannot write " + temporary.string();
        return false;
    }
    std::filesystem::rename(temporary, path, code);
    if (code)
    {
        std::remove(temporary.c_str());
        error = "cannot replace " + path.string();
        return false;
    }
    return true;
}
} // namespace

bool ParseSource(const std::string& input, Source& out, std::string& error)
{
    out = Source();
    std::string text = input;
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text.erase(0, 3);
    bool identitySeen = false;
    std::map<std::string, unsigned int> keyLines;
    const std::vector<std::string> lines = SplitFields(text, '\n');
    for (size_t index = 0; index < lines.size(); ++index)
    {
        const unsigned int lineNumber = static_cast<unsigned int>(index + 1);
        std::string line = lines[index];
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;

        if (line[0] == '@')
        {
            const size_t space = line.find(' ');
            const std::string directive = line.substr(0, space);
            const std::string rest = space == std::string::npos ? std::string() : line.substr(space + 1);
            if (directive == "@identity")
            {
                if (identitySeen || rest.empty() || rest.size() > IdentitySize || !IsCleanUtf8(rest, false))
                {
                    error = LineError(lineNumber, "one @identity of 1 to 64 bytes is allowed");
                    return false;
                }
                out.identity = rest;
                identitySeen = true;
                continue;
            }
            if (directive == "@language")
            {
                if (!out.entries.empty())
                {
                    error = LineError(lineNumber, "languages must be declared before the first key");
                    return false;
                }
                const std::vector<std::string> parts = SplitFields(rest, ' ');
                Language language;
                language.tag = parts.size() > 0 ? parts[0] : std::string();
                language.fileNamePart = parts.size() > 1 ? parts[1] : std::string();
                const size_t nameStart = language.tag.size() + language.fileNamePart.size() + 2;
                language.name = rest.size() > nameStart ? rest.substr(nameStart) : std::string();
                if (!IsTagText(language.tag) || !IsSafeFileNamePart(language.fileNamePart) ||
                    language.name.empty() || !IsCleanUtf8(language.name, false))
                {
                    error = LineError(lineNumber, "expected @language <tag> <file-name part> <name>");
                    return false;
                }
                for (const Language& other : out.languages)
                {
                    if (strcasecmp(other.tag.c_str(), language.tag.c_str()) == 0 ||
                        other.fileNamePart == language.fileNamePart)
                    {
                        error = LineError(lineNumber, "language " + language.tag + " declared twice");
                        return false;
                    }
                }
                out.languages.push_back(language);
                continue;
            }
            error = LineError(lineNumber, "unknown directive " + directive);
            return false;
        }

        if (out.languages.empty())
        {
            error = LineError(lineNumber, "a key before any @language");
            return false;
        }
        const std::vector<std::string> fields = SplitFields(line, '\t');
        Entry entry;
        entry.key = fields[0];
        entry.line = lineNumber;
        if (entry.key.empty() || !IsCleanUtf8(entry.key, false))
        {
            error = LineError(lineNumber, "a key must be non-empty UTF-8 without control characters");
            return false;
        }
        if (fields.size() != out.languages.size() + 1)
        {
            error = LineError(lineNumber, "key " + entry.key + " has " + std::to_string(fields.size() - 1) +
                                              " texts for " + std::to_string(out.languages.size()) +
                                              " languages");
            return false;
        }
        auto [previous, inserted] = keyLines.emplace(entry.key, lineNumber);
        if (!inserted)
        {
            error = LineError(lineNumber, "key " + entry.key + " already defined on line " +
                                              std::to_string(previous->second));
            return false;
        }
        for (size_t column = 1; column < fields.size(); ++column)
        {
            std::string value;
            if (!Unescape(fields[column], value) || !IsCleanUtf8(value, true))
            {
                error = LineError(lineNumber, "bad text for " + out.languages[column - 1].tag +
                                                  " (escapes are \\n, \\t and \\\\; UTF-8 only)");
                return false;
            }
            entry.texts.push_back(value);
        }
        out.entries.push_back(std::move(entry));
    }
    if (out.languages.empty())
    {
        error = "no @language declared";
        return false;
    }
    if (!identitySeen)
        out.identity = DefaultIdentity(text);
    return true;
}

std::vector<unsigned char> WriteHeaderFile(const Source& source)
{
    Pool pool;
    pool.Add(std::string());

    // The engine looks keys up by binary search in strcmp order; the translation index keeps the source
    // order, which is the record order of the language files.
    std::vector<uint32_t> order(source.entries.size());
    for (uint32_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b)
              { return std::strcmp(source.entries[a].key.c_str(), source.entries[b].key.c_str()) < 0; });

    std::vector<unsigned char> records;
    for (uint32_t index : order)
    {
        PutText(records, pool, source.entries[index].key);
        PutText(records, pool, std::string()); // the second and third texts are unused by the game
        PutText(records, pool, std::string());
        PutU32(records, index);
    }
    std::vector<unsigned char> languages;
    PutU32(languages, static_cast<uint32_t>(source.languages.size()));
    for (const Language& language : source.languages)
        PutU32(languages, pool.Add(language.tag));
    for (const Language& language : source.languages)
        PutU32(languages, pool.Add(language.fileNamePart));
    for (const Language& language : source.languages)
        PutU32(languages, pool.Add(language.name));

    std::vector<unsigned char> body;
    PutU32(body, static_cast<uint32_t>(pool.Bytes().size()));
    body.insert(body.end(), pool.Bytes().begin(), pool.Bytes().end());
    PutU32(body, static_cast<uint32_t>(source.entries.size()));
    body.insert(body.end(), records.begin(), records.end());
    body.insert(body.end(), languages.begin(), languages.end());
    return Frame(source, body);
}

std::vector<unsigned char> WriteLanguageFile(const Source& source, size_t languageIndex)
{
    Pool pool;
    pool.Add(std::string());
    std::vector<unsigned char> records;
    for (const Entry& entry : source.entries)
        PutText(records, pool,
                languageIndex < entry.texts.size() ? entry.texts[languageIndex] : std::string());

    std::vector<unsigned char> body;
    PutU32(body, 0); // the word version 3 reserves ahead of the pool
    PutU32(body, static_cast<uint32_t>(pool.Bytes().size()));
    body.insert(body.end(), pool.Bytes().begin(), pool.Bytes().end());
    PutU32(body, static_cast<uint32_t>(source.entries.size()));
    body.insert(body.end(), records.begin(), records.end());
    return Frame(source, body);
}

void FileNameTemplate(const std::string& headerPath, std::string& prefix, std::string& suffix)
{
    static const char marker[] = "header";
    const size_t length = sizeof(marker) - 1;
    for (size_t start = headerPath.size() >= length ? headerPath.size() - length + 1 : 0; start-- > 0;)
    {
        if (strncasecmp(headerPath.c_str() + start, marker, length) == 0)
        {
            prefix = headerPath.substr(0, start);
            suffix = headerPath.substr(start + length);
            return;
        }
    }
    prefix.clear();
    suffix = headerPath.size() > length ? headerPath.substr(length) : std::string();
}

bool WriteTable(const Source& source, const std::string& outputDirectory, const std::string& headerPath,
                std::string& error)
{
    std::string prefix;
    std::string suffix;
    FileNameTemplate(headerPath, prefix, suffix);
    const std::filesystem::path root(outputDirectory);
    // Language files first: a reader that sees the new header then finds language files that match it.
    for (size_t i = 0; i < source.languages.size(); ++i)
    {
        const std::string name = prefix + source.languages[i].fileNamePart + suffix;
        if (name == headerPath)
        {
            error = "language " + source.languages[i].tag + " would overwrite the header " + headerPath;
            return false;
        }
        if (!WriteFileAtomically(root / name, WriteLanguageFile(source, i), error))
            return false;
    }
    return WriteFileAtomically(root / headerPath, WriteHeaderFile(source), error);
}
} // namespace StringTableCompiler
