#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/property_types.h"

#include <json/forwards.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Plinth
{
namespace Lattice
{
namespace DataSourceValueKind
{
// The kinds of JSON value that schemas record and editors list. The numbers are this system's own
// and are kept whatever the JSON library numbers its kinds: an integer that fits 32 bits is Int, a
// wider signed one Int64, one beyond the signed 64-bit range UInt.
enum DataSourceValueKind : int
{
    Null = 0,
    Int = 1,
    Int64 = 2,
    UInt = 3,
    Real = 4,
    String = 5,
    Boolean = 6,
    Array = 7,
    Object = 8,
};

int Of(const Json::Value& value);
} // namespace DataSourceValueKind

// A data source's name and a walk into its JSON document, one member name or decimal array index
// per fragment. Written by screen authors as text: "@(Player).stats.0.score".
class DataSourcePath
{
public:
    DataSourcePath() = default;
    DataSourcePath(const AsciiString& sourceName, std::vector<std::string> fragments)
        : m_sourceName(sourceName), m_fragments(std::move(fragments))
    {
    }

    const AsciiString& GetSourceName() const { return m_sourceName; }
    void SetSourceName(const AsciiString& name) { m_sourceName = name; }
    const std::vector<std::string>& GetFragments() const { return m_fragments; }
    std::vector<std::string>& GetFragments() { return m_fragments; }
    bool IsEmpty() const { return m_sourceName.IsEmpty() && m_fragments.empty(); }

    // The value at the end of the walk, or the shared JSON null value; a reference into the root's
    // document, so nothing is copied or allocated.
    const Json::Value& Resolve(const Json::Value& root) const;

    // Appends the text with a backslash before each character the path reader treats specially.
    static void EscapeFragment(std::string& out, const char* text, size_t length);
    static void EscapeFragment(std::string& out, const std::string& text)
    {
        EscapeFragment(out, text.data(), text.size());
    }

    bool operator==(const DataSourcePath& other) const
    {
        return m_sourceName.GetLength() == other.m_sourceName.GetLength() &&
               m_sourceName.Equals(other.m_sourceName) && m_fragments == other.m_fragments;
    }

private:
    AsciiString m_sourceName;
    std::vector<std::string> m_fragments;
};

// The shape of JSON seen at one place of a data source, learned from examples, for editors' lists.
class DataSourceSchema
{
public:
    using Members = std::map<std::string, DataSourceSchema>;

    DataSourceSchema();
    DataSourceSchema(const DataSourceSchema& other);
    DataSourceSchema(DataSourceSchema&& other) noexcept;
    DataSourceSchema& operator=(const DataSourceSchema& other);
    DataSourceSchema& operator=(DataSourceSchema&& other) noexcept;
    ~DataSourceSchema();

    void AddType(int kind);
    void AddFromExample(const Json::Value& value);

    const std::set<int>& GetTypes() const { return m_types; }
    // Null until an object was seen here.
    const Members* GetMembers() const { return m_members.get(); }
    // Null until an array was seen here; one schema for every element.
    const DataSourceSchema* GetElement() const { return m_element.get(); }

private:
    std::set<int> m_types;
    std::unique_ptr<Members> m_members;
    std::unique_ptr<DataSourceSchema> m_element;
};
} // namespace Lattice

// Malformed text gives the empty path: no source, no fragments.
template <> Lattice::DataSourcePath Deserialize<Lattice::DataSourcePath>(const char* text);
AsciiString Serialize(const Lattice::DataSourcePath& path);
} // namespace Plinth
