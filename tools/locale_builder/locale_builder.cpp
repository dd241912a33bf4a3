/*
 * Turns three locale text sources into compact binary tables for the engine to load.
 * BuildLocaleFolder reads each source, hands its text to the matching builder and keeps the bytes
 * in memory; the files are written after all three have succeeded, so a mistake in a source leaves
 * the existing blobs as they were. A builder parses and checks the lines first, then lays out
 * tables whose counts and offsets are 16-bit numbers. Errors travel up as a false return with an
 * optional message. The sort order, byte order and 0xFFFF markers are a contract with the readers,
 * so a change here needs the same change there.
 */
#include "tools/locale_builder/locale_builder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <strings.h>

namespace LocaleBuilder
{

namespace
{

// Every offset and count in the blobs is an unsigned 16-bit number.
constexpr size_t Max16 = 0xFFFF;

// The false result lets a caller report and leave in one statement. A null error means that the
// caller wants no message.
bool Fail(std::string* error, const std::string& text)
{
    if (error)
        *error = text;
    return false;
}

// Gives messages the "source:line: text" form, with lines counted from 1 by SourceLines.
bool FailAt(std::string* error, const char* source, unsigned int line, const std::string& text)
{
    return Fail(error, std::string(source) + ":" + std::to_string(line) + ": " + text);
}

// Changes ASCII letters only, whatever the process locale, and leaves other bytes alone, so UTF-8
// text passes through intact.
std::string Lower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string Upper(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// Text made of blanks alone gives an empty string, which callers use to recognise blank lines.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

// Source lines with their numbers, "#" comments removed.
std::vector<std::pair<unsigned int, std::string>> SourceLines(const std::string& source, bool stripComments)
{
    std::vector<std::pair<unsigned int, std::string>> lines;
    std::istringstream stream(source);
    std::string line;
    unsigned int number = 0;
    while (std::getline(stream, line))
    {
        // Counted before anything is stripped, and blank lines are returned too, so the numbers in
        // messages match the source file.
        ++number;
        if (stripComments)
        {
            // Cuts from the first "#" to the end of the line. The registry is read with this
            // turned off, because there a "#" inside a value is text.
            const size_t hash = line.find('#');
            if (hash != std::string::npos)
                line.erase(hash);
        }
        // Lines are split at the line feed, so a file with CR LF ends still has the carriage
        // return here.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.emplace_back(number, line);
    }
    return lines;
}

// Splits on any run of white space, so columns may be aligned freely. A blank line, or one that
// held only a comment, gives an empty list, which the builders skip.
std::vector<std::string> Words(const std::string& line)
{
    std::vector<std::string> words;
    std::istringstream stream(line);
    std::string word;
    while (stream >> word)
        words.push_back(word);
    return words;
}

// Empty text is refused as well, so code after a successful check may call front() or convert the
// digits without testing for it.
bool AllOf(const std::string& text, bool (*accept)(char))
{
    return !text.empty() && std::all_of(text.begin(), text.end(), accept);
}

bool IsAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}
bool IsKeyChar(char c)
{
    return IsAlpha(c) || IsDigit(c) || c == '_';
}

// A pool of zero-terminated texts, each stored once.
class StringPool
{
public:
    // Without sharing, Add stores each text anew even when the same text is in the pool already.
    explicit StringPool(bool deduplicate = true) : m_deduplicate(deduplicate) {}

    // Returns where the text starts in the pool. Adding "ab", "cde" and "ab" to an empty sharing
    // pool gives 0, 3 and 0 again, as the terminator takes one byte.
    size_t Add(const std::string& text)
    {
        if (m_deduplicate)
        {
            auto found = m_offsets.find(text);
            if (found != m_offsets.end())
                return found->second;
        }
        const size_t offset = m_bytes.size();
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
        m_bytes.push_back(0);
        if (m_deduplicate)
            m_offsets.emplace(text, offset);
        return offset;
    }
    // Appends texts back to back without sharing, for values read as consecutive texts.
    size_t AddRun(const std::vector<std::string>& texts)
    {
        // One offset is enough to reach the whole run. With "en", "Latn" and "US" added at offset
        // 10, the texts start at 10, 13 and 18. They are not entered in m_offsets, so a later Add
        // does not point into a run.
        const size_t offset = m_bytes.size();
        for (const std::string& text : texts)
        {
            m_bytes.insert(m_bytes.end(), text.begin(), text.end());
            m_bytes.push_back(0);
        }
        return offset;
    }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

private:
    bool m_deduplicate;
    std::vector<uint8_t> m_bytes;
    std::map<std::string, size_t> m_offsets;
};

// Low byte first: 0x1234 is written as 34 12. Bits above the sixteenth are dropped without notice,
// so callers have to compare their values with Max16.
void PutLE16(std::vector<uint8_t>& out, size_t value)
{
    out.push_back(static_cast<uint8_t>(value & 0xFF));
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
}

// High byte first: 0x1234 is written as 12 34. The region table uses this order, while the other
// two blobs use the little-endian one.
void PutBE16(std::vector<uint8_t>& out, size_t value)
{
    out.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
    out.push_back(static_cast<uint8_t>(value & 0xFF));
}

bool ReadText(const std::string& path, std::string& text, std::string* error)
{
    std::ifstream stream(path, std::ios::binary);
    if (!stream)
        return Fail(error, "cannot read " + path);
    // An empty file gives empty text and still counts as read; refusing it is left to the
    // builders.
    std::ostringstream content;
    content << stream.rdbuf();
    text = content.str();
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------

bool BuildLikelySubtags(const std::string& source, std::vector<uint8_t>& blob, std::string* error)
{
    // The blob is filled only after the last check, so a failed build leaves it empty and not half
    // written.
    blob.clear();
    struct Mapping
    {
        std::string key;
        std::vector<std::string> value;
    };
    std::vector<Mapping> mappings;
    std::set<std::string> seen;
    for (const auto& [number, line] : SourceLines(source, true))
    {
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        if (words.size() != 4)
            return FailAt(error, LikelySubtagsSource, number, "expected <key> <language> <script> <region>");
        const std::string& key = words[0];
        // Underscores join the parts of a key, as in "zh_TW", so one at either end would mean an
        // empty part.
        if (!AllOf(key, IsKeyChar) || key.front() == '_' || key.back() == '_')
            return FailAt(error, LikelySubtagsSource, number, "malformed key '" + key + "'");
        if (!AllOf(words[1], IsAlpha) || words[1].size() < 2 || words[1].size() > 8)
            return FailAt(error, LikelySubtagsSource, number, "language must be 2 to 8 letters");
        if (!AllOf(words[2], IsAlpha) || words[2].size() != 4)
            return FailAt(error, LikelySubtagsSource, number, "script must be 4 letters");
        if (!((words[3].size() == 2 && AllOf(words[3], IsAlpha)) ||
              (words[3].size() == 3 && AllOf(words[3], IsDigit))))
            return FailAt(error, LikelySubtagsSource, number, "region must be 2 letters or 3 digits");
        // Compared in lower case because the reader's search ignores case: "en_US" and "EN_us"
        // would be equal keys, and which one it found would be chance.
        if (!seen.insert(Lower(key)).second)
            return FailAt(error, LikelySubtagsSource, number, "duplicate key '" + key + "'");
        mappings.push_back({key, {words[1], words[2], words[3]}});
    }
    if (mappings.size() > Max16)
        return Fail(error, std::string(LikelySubtagsSource) + ": too many entries");

    // The reader binary-searches with strcasecmp, so the keys go in that order.
    std::sort(mappings.begin(), mappings.end(),
              [](const Mapping& a, const Mapping& b)
              { return strcasecmp(a.key.c_str(), b.key.c_str()) < 0; });

    // Sharing is turned off here since keys are unique already, and a value is shared as a whole
    // triple through the map below.
    StringPool pool(false);
    std::map<std::vector<std::string>, size_t> values;
    std::vector<std::pair<size_t, size_t>> entries;
    for (const Mapping& mapping : mappings)
    {
        const size_t key = pool.Add(mapping.key);
        // Mappings with the same language, script and region point to one run. If "pt" and "pt_BR"
        // both give pt Latn BR, the second reuses the offset of the first, and the emplace below
        // then changes nothing.
        auto found = values.find(mapping.value);
        const size_t value = found != values.end() ? found->second : pool.AddRun(mapping.value);
        values.emplace(mapping.value, value);
        entries.emplace_back(key, value);
    }
    if (pool.Bytes().size() > Max16)
        return Fail(error, std::string(LikelySubtagsSource) + ": string pool exceeds 65535 bytes");

    // The marker is followed by the entry count, two offsets for each entry and the pool. Offsets
    // count from the start of the pool, which lies at 6 + 4 * entries: with two entries, at byte
    // 14.
    blob = {'L', 'S', 't', 1};
    PutLE16(blob, entries.size());
    for (const auto& [key, value] : entries)
    {
        PutLE16(blob, key);
        PutLE16(blob, value);
    }
    blob.insert(blob.end(), pool.Bytes().begin(), pool.Bytes().end());
    return true;
}

// ---------------------------------------------------------------------------------------------------------

bool BuildM49Lookup(const std::string& source, std::vector<uint8_t>& blob, std::string* error)
{
    blob.clear();
    struct Region
    {
        // Kept because unknown containers and cycles are found only after the whole source has
        // been read, when the loop's line number is gone.
        unsigned int line;
        std::string iso;
        std::vector<uint16_t> containers;
    };
    // The ordered maps do the sorting: regions come out by ascending code and ISO codes in letter
    // order, with no separate sort before writing.
    std::map<uint16_t, Region> regions;
    std::map<std::string, uint16_t> isoCodes;

    auto parseCode = [](const std::string& text, uint16_t& code)
    {
        // At most five digits keeps the conversion well inside the range of unsigned long.
        if (!AllOf(text, IsDigit) || text.size() > 5)
            return false;
        const unsigned long value = std::stoul(text);
        // 0xFFFF is refused because the records use it as a marker, so 65534 is the highest code.
        // Leading zeros carry no meaning: "003" and "3" are the same region.
        if (value >= 0xFFFF)
            return false;
        code = static_cast<uint16_t>(value);
        return true;
    };

    for (const auto& [number, line] : SourceLines(source, true))
    {
        const std::vector<std::string> words = Words(line);
        if (words.empty())
            continue;
        if (words.size() != 3)
            return FailAt(error, M49Source, number, "expected <code> <iso> <containers>");
        uint16_t code;
        if (!parseCode(words[0], code))
            return FailAt(error, M49Source, number, "malformed region code '" + words[0] + "'");
        Region region{number, std::string(), {}};
        if (words[1] != "-")
        {
            if (words[1].size() != 2 || !AllOf(words[1], IsAlpha))
                return FailAt(error, M49Source, number, "ISO code must be two letters or '-'");
            // Put in upper case before the duplicate check, so "mx" and "MX" collide.
            region.iso = Upper(words[1]);
            if (!isoCodes.emplace(region.iso, code).second)
                return FailAt(error, M49Source, number, "duplicate ISO code " + region.iso);
        }
        if (words[2] != "-")
        {
            std::istringstream list(words[2]);
            std::string item;
            // A region may lie in several containers, as in "19,419". An empty item between two
            // commas is refused by parseCode.
            while (std::getline(list, item, ','))
            {
                uint16_t container;
                if (!parseCode(item, container))
                    return FailAt(error, M49Source, number, "malformed container '" + item + "'");
                if (container == code)
                    return FailAt(error, M49Source, number, "region contains itself");
                region.containers.push_back(container);
            }
        }
        // Duplicates are found by number, so "003" and "3" on two lines collide.
        if (!regions.emplace(code, region).second)
            return FailAt(error, M49Source, number, "duplicate region " + words[0]);
    }

    // Checked once all lines are in, so a region may name a container that is declared further
    // down. It also guarantees that the lookups with regions.at in the walk below find their
    // entry.
    for (const auto& [code, region] : regions)
        for (uint16_t container : region.containers)
            if (!regions.count(container))
                return FailAt(error, M49Source, region.line,
                              "unknown container " + std::to_string(container));

    // The reader walks containers upwards; a cycle would make every region on it contain every other.
    std::map<uint16_t, int> state; // 1 on the current path, 2 finished
    // A depth-first walk with its own stack instead of recursion. Each element holds a region and
    // the index of the container to visit next. A region missing from state reads as 0, which
    // means not visited yet.
    std::vector<std::pair<uint16_t, size_t>> path;
    for (const auto& start : regions)
    {
        if (state[start.first] == 2)
            continue;
        path.assign(1, {start.first, 0});
        state[start.first] = 1;
        while (!path.empty())
        {
            // Both names refer into the last element of path, so they may not be used after path
            // grows or shrinks. That is why the state is set before pop_back and emplace_back
            // comes last.
            auto& [code, next] = path.back();
            const Region& region = regions.at(code);
            if (next == region.containers.size())
            {
                state[code] = 2;
                path.pop_back();
                continue;
            }
            const uint16_t container = region.containers[next++];
            // The container is still open on the path, so the walk has come back to it. If 1 lies
            // in 2 and 2 lies in 1, the walk from 1 goes to 2 and finds 1 in state 1.
            if (state[container] == 1)
                return FailAt(error, M49Source, region.line,
                              "containers form a cycle through " + std::to_string(container));
            // A finished container is passed over. Two regions sharing one container, or one
            // region reaching it by two routes, is allowed and is not a cycle.
            if (state[container] == 0)
            {
                state[container] = 1;
                path.emplace_back(container, 0);
            }
        }
    }

    std::vector<uint16_t> list;
    std::vector<uint8_t> records;
    for (const auto& [code, region] : regions)
    {
        PutBE16(records, code);
        // A single container is stored in the record itself, after the 0xFFFF marker, and takes no
        // room in the list.
        if (region.containers.size() == 1)
        {
            PutBE16(records, 0xFFFF);
            PutBE16(records, region.containers[0]);
            continue;
        }
        // Otherwise the record holds the start and end of a range in the list, the end excluded.
        // Two containers added to a list of 4 give 4 and 6; a region with none gives an empty
        // range. The start must be written before the insert and the end after it.
        PutBE16(records, list.size());
        list.insert(list.end(), region.containers.begin(), region.containers.end());
        // Stopping at 65534 keeps a range from starting at 0xFFFF, which would read as the marker
        // for a single container.
        if (list.size() > Max16 - 1)
            return Fail(error, std::string(M49Source) + ": container list too long");
        PutBE16(records, list.size());
    }
    if (isoCodes.size() > Max16 || regions.size() > Max16)
        return Fail(error, std::string(M49Source) + ": too many entries");

    // After these eight bytes come the ISO table with 4 bytes an entry, the regions with 6 and the
    // container list with 2, each behind its 16-bit count. With 2 ISO codes and 3 regions the list
    // count lies at 8 + 2 + 8 + 2 + 18 = 38.
    blob = {0x01, 0x02, 0x03, 0x04, 0x00, 0x00, 0x00, 0x01};
    PutBE16(blob, isoCodes.size());
    for (const auto& [iso, code] : isoCodes)
    {
        blob.push_back(static_cast<uint8_t>(iso[0]));
        blob.push_back(static_cast<uint8_t>(iso[1]));
        PutBE16(blob, code);
    }
    PutBE16(blob, regions.size());
    blob.insert(blob.end(), records.begin(), records.end());
    PutBE16(blob, list.size());
    for (uint16_t code : list)
        PutBE16(blob, code);
    return true;
}

// ---------------------------------------------------------------------------------------------------------

bool BuildSubtagRegistry(const std::string& source, std::vector<uint8_t>& blob, std::string* error)
{
    blob.clear();
    struct FieldSource
    {
        std::string name;
        std::vector<std::string> values;
    };
    struct RecordSource
    {
        // Zero means that the record has no field yet; the first field sets it, and errors about
        // the record as a whole point there.
        unsigned int line = 0;
        std::string type;
        std::vector<FieldSource> fields;
    };
    std::vector<RecordSource> records;
    RecordSource current;
    // The text that a continuation line extends, or null when the current record has no field yet.
    std::string* lastValue = nullptr;

    // Closes the record being collected, at a "%%" line and once more at the end of the source. An
    // empty record is ignored, so a leading or doubled separator does no harm.
    auto finish = [&]() -> bool
    {
        if (current.fields.empty() && current.type.empty())
            return true;
        bool keyed = false;
        bool dated = false;
        for (const FieldSource& field : current.fields)
        {
            keyed = keyed || field.name == "subtag" || field.name == "tag";
            dated = dated || field.name == "file-date";
        }
        // The registry's opening record carries only its date.
        if (current.type.empty() && dated && !keyed)
        {
            current = RecordSource();
            return true;
        }
        if (current.type.empty())
            return FailAt(error, RegistrySource, current.line, "record without a Type field");
        if (!keyed)
            return FailAt(error, RegistrySource, current.line, "record without a Subtag or Tag field");
        records.push_back(std::move(current));
        // A moved-from record has no dependable content, so it is replaced before the next field
        // is read.
        current = RecordSource();
        return true;
    };

    for (const auto& [number, line] : SourceLines(source, false))
    {
        // Only a "#" in the first column makes a comment here.
        if (!line.empty() && line[0] == '#')
            continue;
        if (Trim(line) == "%%")
        {
            if (!finish())
                return false;
            // The pointer led into the record just closed, so it is cleared before another line
            // can append through it.
            lastValue = nullptr;
            continue;
        }
        if (Trim(line).empty())
            continue;
        // Blank lines are gone by now, so the line has a first character to test.
        if (line[0] == ' ' || line[0] == '\t')
        {
            // A folded value is joined with one blank: "Some long" followed by an indented "name"
            // becomes "Some long name".
            if (!lastValue)
                return FailAt(error, RegistrySource, number, "continuation line without a field");
            *lastValue += " " + Trim(line);
            continue;
        }
        // The first colon ends the name, so a value may contain further colons.
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0)
            return FailAt(error, RegistrySource, number, "expected 'Field-Name: value'");
        // Field names are compared in lower case from here on, while values keep their case for
        // the blob.
        const std::string name = Lower(Trim(line.substr(0, colon)));
        const std::string value = Trim(line.substr(colon + 1));
        if (current.line == 0)
            current.line = number;
        if (name == "type")
        {
            // The type is held apart from the other fields because it picks the record's group. It
            // is written once for the group and not in each record.
            if (!current.type.empty())
                return FailAt(error, RegistrySource, number, "second Type field in one record");
            current.type = Lower(value);
            lastValue = &current.type;
            continue;
        }
        // Repeated fields (Description, Prefix) become one field with several values.
        auto field = std::find_if(current.fields.begin(), current.fields.end(),
                                  [&](const FieldSource& f) { return f.name == name; });
        if (field == current.fields.end())
        {
            current.fields.push_back({name, {}});
            // push_back may have moved the vector's elements, so the iterator is taken again.
            field = current.fields.end() - 1;
        }
        field->values.push_back(value);
        // Set again for each field, so the pointer is not used after a later push_back has moved
        // the strings.
        lastValue = &field->values.back();
    }
    // The last record has no separator after it, so it is closed here.
    if (!finish())
        return false;

    // Records of one type stay together, types in the order they first appear.
    std::vector<std::string> types;
    for (const RecordSource& record : records)
        if (std::find(types.begin(), types.end(), record.type) == types.end())
            types.push_back(record.type);
    // The sort is stable, so records of one type keep their order from the source.
    std::stable_sort(records.begin(), records.end(),
                     [&](const RecordSource& a, const RecordSource& b) {
                         return std::find(types.begin(), types.end(), a.type) <
                                std::find(types.begin(), types.end(), b.type);
                     });

    // Canonicalisation follows preferred values within a group until nothing changes; a cycle there would
    // never settle, so it is refused (a record naming itself changes nothing and is harmless).
    for (const std::string& type : types)
    {
        if (type == "extlang" || type == "grandfathered" || type == "redundant")
            continue;
        // Maps a subtag in lower case to its preferred value and the line of its record.
        std::map<std::string, std::pair<std::string, unsigned int>> preferred;
        for (const RecordSource& record : records)
        {
            if (record.type != type)
                continue;
            // Pointers into the record are enough, as records is not changed any more.
            const FieldSource* subtag = nullptr;
            const FieldSource* value = nullptr;
            for (const FieldSource& field : record.fields)
            {
                if (field.name == "subtag")
                    subtag = &field;
                else if (field.name == "preferred-value")
                    value = &field;
            }
            // A record counts only when it has both fields, and of several preferred values the
            // first one is used.
            if (subtag && value)
                for (const std::string& text : subtag->values)
                    preferred[Lower(text)] = {Lower(value->values[0]), record.line};
        }
        for (const auto& [start, target] : preferred)
        {
            std::string at = start;
            // Follows the chain until a value has no entry or names itself. A chain without a
            // cycle settles within as many moves as there are entries, so one more proves a cycle,
            // even one that does not pass through the start. With a to b, b to c and c to b, the
            // walk from a moves to b, c, b and c, and the fourth move, at step 3, reports it.
            for (size_t steps = 0; steps <= preferred.size(); ++steps)
            {
                auto next = preferred.find(at);
                if (next == preferred.end() || next->second.first == at)
                    break;
                at = next->second.first;
                if (at == start || steps == preferred.size())
                    return FailAt(error, RegistrySource, target.second,
                                  "preferred values of type " + type + " form a cycle through " + start);
            }
        }
    }

    // Sharing pays here because field names such as "description" recur in record after record.
    StringPool pool;
    // The tables refer to each other by index: groups to records, records to fields, fields to
    // values. They are built side by side and joined once the counts are known.
    std::vector<uint8_t> groupBytes, recordBytes, fieldBytes, valueBytes;
    size_t recordCount = 0, fieldCount = 0, valueCount = 0;
    for (const std::string& type : types)
    {
        // A group stores the range of its records, the end excluded. That works because a group's
        // records are written one after another.
        const size_t firstRecord = recordCount;
        for (const RecordSource& record : records)
        {
            if (record.type != type)
                continue;
            const size_t firstField = fieldCount;
            for (const FieldSource& field : record.fields)
            {
                PutLE16(fieldBytes, pool.Add(field.name));
                // A single value is stored in the field itself as 0xFFFF and a pool offset.
                // Several values become a range in the value table: two of them added when the
                // table holds 7 give 7 and 9.
                if (field.values.size() == 1)
                {
                    PutLE16(fieldBytes, 0xFFFF);
                    PutLE16(fieldBytes, pool.Add(field.values[0]));
                }
                else
                {
                    PutLE16(fieldBytes, valueCount);
                    for (const std::string& value : field.values)
                        PutLE16(valueBytes, pool.Add(value));
                    valueCount += field.values.size();
                    PutLE16(fieldBytes, valueCount);
                }
                ++fieldCount;
            }
            PutLE16(recordBytes, firstField);
            PutLE16(recordBytes, fieldCount);
            ++recordCount;
        }
        PutLE16(groupBytes, pool.Add(type));
        PutLE16(groupBytes, firstRecord);
        PutLE16(groupBytes, recordCount);
        // The value count must stay below 0xFFFF, so that a range cannot start with the marker;
        // the other counts may reach it. The check follows the writing of a group, but the blob is
        // still empty then, so no truncated number gets out.
        if (recordCount > Max16 || fieldCount > Max16 || valueCount >= Max16)
            return Fail(error, std::string(RegistrySource) + ": too many records, fields or values");
    }
    if (pool.Bytes().size() > Max16)
        return Fail(error, std::string(RegistrySource) + ": string pool exceeds 65535 bytes");

    // Marker 0x01020304 in little-endian order, then eight bytes the reader does not interpret.
    blob = {0x04, 0x03, 0x02, 0x01, 0, 0, 0, 0, 0, 0, 0, 0};
    // The number of types needs no check of its own: a type has at least one record, so it cannot
    // exceed the record count. Group and field entries take 6 bytes, record entries 4 and values
    // 2.
    PutLE16(blob, types.size());
    blob.insert(blob.end(), groupBytes.begin(), groupBytes.end());
    PutLE16(blob, recordCount);
    blob.insert(blob.end(), recordBytes.begin(), recordBytes.end());
    PutLE16(blob, fieldCount);
    blob.insert(blob.end(), fieldBytes.begin(), fieldBytes.end());
    PutLE16(blob, valueCount);
    blob.insert(blob.end(), valueBytes.begin(), valueBytes.end());
    PutLE16(blob, pool.Bytes().size());
    blob.insert(blob.end(), pool.Bytes().begin(), pool.Bytes().end());
    return true;
}

// ---------------------------------------------------------------------------------------------------------

bool WriteFileReplacing(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error)
{
    // The temporary file lies beside the target, so the rename stays inside one folder, and the
    // old file keeps its name until the new one is complete.
    const std::string temporary = path + ".tmp";
    {
        std::ofstream stream(temporary, std::ios::binary | std::ios::trunc);
        if (!stream)
            return Fail(error, "cannot write " + temporary);
        stream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Flushed before the test, because a full disk may show only when the buffered bytes are
        // written out. The end of the block then closes the file before it is renamed.
        stream.flush();
        if (!stream)
        {
            std::remove(temporary.c_str());
            return Fail(error, "cannot write " + temporary);
        }
    }
    std::error_code failure;
    // Replaces an existing file of that name. With the error code passed in, failure is reported
    // there and not thrown.
    std::filesystem::rename(temporary, path, failure);
    if (failure)
    {
        std::remove(temporary.c_str());
        return Fail(error, "cannot replace " + path + ": " + failure.message());
    }
    return true;
}

bool BuildLocaleFolder(const std::string& sourceFolder, const std::string& outputFolder, std::string* error)
{
    using Builder = bool (*)(const std::string&, std::vector<uint8_t>&, std::string*);
    // Ties a source to its blob name and builder. The builders share one signature, so another
    // table needs only a row here and its function.
    struct Job
    {
        const char* source;
        const char* blob;
        Builder build;
        std::vector<uint8_t> bytes;
    };
    Job jobs[] = {{LikelySubtagsSource, LikelySubtagsBlob, BuildLikelySubtags, {}},
                  {M49Source, M49Blob, BuildM49Lookup, {}},
                  {RegistrySource, RegistryBlob, BuildSubtagRegistry, {}}};
    const std::filesystem::path sources(sourceFolder);
    for (Job& job : jobs)
    {
        std::string text;
        // The builder runs only if the text was read, and its bytes wait in the job until the
        // second loop.
        if (!ReadText((sources / job.source).string(), text, error) || !job.build(text, job.bytes, error))
            return false;
    }
    std::error_code failure;
    // A folder that exists already is not an error.
    std::filesystem::create_directories(outputFolder, failure);
    if (failure)
        return Fail(error, "cannot create " + outputFolder + ": " + failure.message());
    const std::filesystem::path output(outputFolder);
    // The blobs are replaced one by one in table order, and the first failure stops the rest.
    for (const Job& job : jobs)
        if (!WriteFileReplacing((output / job.blob).string(), job.bytes, error))
            return false;
    return true;
}

} // namespace LocaleBuilder
