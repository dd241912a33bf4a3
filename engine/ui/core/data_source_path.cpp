/*
 * Converts data-source paths between text and a name with fragments, walks the fragments through a
 * JSON document, and learns the shape of JSON from examples. Deserialize and Serialize are a pair:
 * the reader's special characters and its skipping of leading blanks must stay matched by what the
 * writer puts behind a backslash. Resolve works on fragments that are already unescaped and
 * answers the shared null value when a walk leads nowhere. Schemas form a tree that AddFromExample
 * grows by recursion, sorting each value with DataSourceValueKind::Of.
 */
#include "engine/ui/core/data_source_path.h"

#include <json/value.h>

#include <cstring>

namespace Plinth
{
namespace Lattice
{
namespace DataSourceValueKind
{
int Of(const Json::Value& value)
{
    switch (value.type())
    {
    case Json::intValue:
        return value.isInt() ? Int : Int64;
    case Json::uintValue:
        // The narrowest kind is tried first, because the size of the number decides and not how
        // the library stored it: 7 is Int, 5000000000 is Int64 and 18446744073709551615 is UInt.
        return value.isInt() ? Int : value.isInt64() ? Int64 : UInt;
    case Json::realValue:
        return Real;
    case Json::stringValue:
        return String;
    case Json::booleanValue:
        return Boolean;
    case Json::arrayValue:
        return Array;
    case Json::objectValue:
        return Object;
    case Json::nullValue:
    default:
        return Null;
    }
}
} // namespace DataSourceValueKind

namespace
{
// Deserialize gives a meaning only to the two round brackets, the dot, the at sign and the
// backslash. The others read the same with or without a backslash, so "a!b" is accepted and
// written back as "a\!b".
bool IsEscaped(char c)
{
    switch (c)
    {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '(':
    case ')':
    case '*':
    case ',':
    case '.':
    case '@':
    case '[':
    case '\\':
    case ']':
        return true;
    default:
        return false;
    }
}

// Blanks matter only ahead of a path's first other byte; "a b.c " keeps both of its blanks.
bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
} // namespace

const Json::Value& DataSourcePath::Resolve(const Json::Value& root) const
{
    // With no fragments the loop does not run and the root itself is the answer.
    const Json::Value* current = &root;
    for (const std::string& fragment : m_fragments)
    {
        // Tested before the kind, because the digit loop below would not run for an empty fragment
        // and would leave index 0, the first element. It also puts an object's member with an
        // empty name out of reach.
        if (fragment.empty())
            return Json::Value::nullSingleton();
        // The library's accessors assert the kind (and throw in this build), so each is only
        // reached for the kind it accepts.
        const Json::ValueType kind = current->type();
        if (kind == Json::objectValue)
        {
            current = current->find(fragment.data(), fragment.data() + fragment.size());
            if (current == nullptr)
                return Json::Value::nullSingleton();
        }
        else if (kind == Json::arrayValue)
        {
            // Accumulated wide and bounded, so an index past the 32-bit range never wraps onto a
            // small one.
            unsigned long long index = 0;
            for (const char c : fragment)
            {
                // Only digits pass, so "-1" and "1a" give null, while leading zeros do no harm:
                // "01" is element 1.
                if (c < '0' || c > '9')
                    return Json::Value::nullSingleton();
                index = index * 10u + static_cast<unsigned int>(c - '0');
                // Checked after each digit, so index is at most 0xFFFFFFFF before the next
                // multiplication and the 64-bit product cannot overflow, however long the fragment
                // is.
                if (index > 0xFFFFFFFFull)
                    return Json::Value::nullSingleton();
            }
            // Const element access answers the shared null value for an index it does not hold.
            current = &(*current)[static_cast<Json::ArrayIndex>(index)];
        }
        else
        {
            return Json::Value::nullSingleton();
        }
    }
    return *current;
}

void DataSourcePath::EscapeFragment(std::string& out, const char* text, size_t length)
{
    for (size_t i = 0; i < length; ++i)
    {
        if (IsEscaped(text[i]))
            out.push_back('\\');
        out.push_back(text[i]);
    }
}

// --- Schema --------------------------------------------------------------------------------------

DataSourceSchema::DataSourceSchema() = default;
DataSourceSchema::~DataSourceSchema() = default;
DataSourceSchema::DataSourceSchema(DataSourceSchema&& other) noexcept = default;
DataSourceSchema& DataSourceSchema::operator=(DataSourceSchema&& other) noexcept = default;

// Copies the whole subtree, since each schema owns its children; a later change to either tree
// does not show in the other.
DataSourceSchema::DataSourceSchema(const DataSourceSchema& other) : m_types(other.m_types)
{
    if (other.m_members)
        m_members = std::make_unique<Members>(*other.m_members);
    if (other.m_element)
        m_element = std::make_unique<DataSourceSchema>(*other.m_element);
}

DataSourceSchema& DataSourceSchema::operator=(const DataSourceSchema& other)
{
    if (this != &other)
    {
        // The copy is finished before the old tree is released, so a schema can be assigned one of
        // its own descendants, and an allocation that throws leaves the target as it was.
        DataSourceSchema copy(other);
        *this = std::move(copy);
    }
    return *this;
}

// A child is created once, with its kind, and kept afterwards. AddFromExample relies on this to
// use m_members and m_element without a null test, and repeated examples merge into the same
// children.
void DataSourceSchema::AddType(int kind)
{
    m_types.insert(kind);
    if (kind == DataSourceValueKind::Object && !m_members)
        m_members = std::make_unique<Members>();
    else if (kind == DataSourceValueKind::Array && !m_element)
        m_element = std::make_unique<DataSourceSchema>();
}

// Adds to what is known and never removes. All elements of an array feed one schema, so [1, "x"]
// leaves an element that has both Int and String.
void DataSourceSchema::AddFromExample(const Json::Value& value)
{
    const int kind = DataSourceValueKind::Of(value);
    AddType(kind);
    if (kind == DataSourceValueKind::Object)
    {
        for (Json::Value::const_iterator it = value.begin(); it != value.end(); ++it)
        {
            // The name is taken by its two ends, so a zero byte inside it does not cut it short.
            const char* end = nullptr;
            const char* begin = it.memberName(&end);
            (*m_members)[std::string(begin, static_cast<size_t>(end - begin))].AddFromExample(*it);
        }
    }
    else if (kind == DataSourceValueKind::Array)
    {
        for (const Json::Value& element : value)
            m_element->AddFromExample(element);
    }
}
} // namespace Lattice

// --- Text form -----------------------------------------------------------------------------------

template <> Lattice::DataSourcePath Deserialize<Lattice::DataSourcePath>(const char* text)
{
    // One pass gathers unescaped bytes in current, and a dot or closing bracket decides what they
    // become. "@(Player).stats.0" gathers Player, which the bracket makes the name, then stats,
    // which the dot makes a fragment, then 0, which is added after the loop.
    Lattice::DataSourcePath path;
    if (text == nullptr)
        return path;
    AsciiString name;
    std::vector<std::string> fragments;
    std::string current;
    current.reserve(64);
    bool atStart = true;
    bool sourcePartSeen = false;
    for (const char* p = text; *p != 0; ++p)
    {
        const char c = *p;
        if (atStart && Lattice::IsBlank(c))
            continue;
        const bool first = atStart;
        atStart = false;
        switch (c)
        {
        case '(':
            // The bracket of an opening "@(" is consumed with its at sign, so one that arrives
            // here is stray and voids the whole path.
            return Lattice::DataSourcePath();
        case ')':
            if (!sourcePartSeen)
                return Lattice::DataSourcePath();
            // The name is only what was gathered since the last unescaped dot: "@(a.b)c" gives the
            // name b and the fragments a and c. Serialize escapes dots in names, so they come back
            // whole.
            name.Set(current.data(), static_cast<unsigned int>(current.size()));
            current.clear();
            if (p[1] == '.')
                ++p;
            break;
        case '.':
            // Empty fragments are dropped, so "a..b" and ".a.b." both read as a and b.
            if (!current.empty())
            {
                fragments.push_back(current);
                current.clear();
            }
            break;
        case '@':
            // Only the first byte after the leading blanks may open the source part.
            if (!first || p[1] != '(' || sourcePartSeen)
                return Lattice::DataSourcePath();
            sourcePartSeen = true;
            ++p;
            break;
        case '\\':
            // The next byte is taken literally, whatever it is, and a backslash at the very end is
            // dropped. Because the backslash has already ended the leading blanks, a blank behind
            // it is kept.
            if (p[1] != 0)
            {
                current.push_back(p[1]);
                ++p;
            }
            break;
        default:
            current.push_back(c);
            break;
        }
    }
    // The last fragment has no dot after it. An unclosed source part ends here too: "@(abc" gives
    // no name and the fragment abc.
    if (!current.empty())
        fragments.push_back(current);
    return Lattice::DataSourcePath(name, std::move(fragments));
}

AsciiString Serialize(const Lattice::DataSourcePath& path)
{
    const AsciiString& name = path.GetSourceName();
    size_t length = name.GetLength();
    for (const std::string& fragment : path.GetFragments())
        length += fragment.size() + 1;
    std::string out;
    // An estimate that saves reallocations: four bytes for the marks around the name and about a
    // sixth more for backslashes. Text with more escapes simply grows the string.
    out.reserve(length + length / 6 + 4);
    if (!name.IsEmpty())
    {
        // The closing dot is written even when no fragments follow; the reader accepts the source
        // part with or without it.
        out.append("@(");
        Lattice::DataSourcePath::EscapeFragment(out, name._GetPtr(), name.GetLength());
        out.append(").");
    }
    else if (!path.GetFragments().empty() && !path.GetFragments().front().empty() &&
             Lattice::IsBlank(path.GetFragments().front().front()))
    {
        // The reader skips leading blanks, so a first fragment that begins with one keeps it only
        // behind a backslash.
        out.push_back('\\');
    }
    bool firstFragment = true;
    for (const std::string& fragment : path.GetFragments())
    {
        // An empty fragment leaves nothing between its dots and the reader drops it, so a path
        // built in code with one does not read back equal.
        if (!firstFragment)
            out.push_back('.');
        firstFragment = false;
        Lattice::DataSourcePath::EscapeFragment(out, fragment);
    }
    return AsciiString(out.data(), static_cast<unsigned int>(out.size()));
}
} // namespace Plinth
