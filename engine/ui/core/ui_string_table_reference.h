#pragma once

namespace Plinth
{
class StringTable;

namespace Lattice
{
// A string table the user interface keeps by name: tables it loaded from files are its own to
// delete, tables the game handed it are not.
class UIStringTableReference
{
public:
    UIStringTableReference() = default;
    UIStringTableReference(StringTable* table, bool owned) : m_table(table), m_owned(owned) {}

    void Destroy();

    operator StringTable*() { return m_table; }
    operator const StringTable*() const { return m_table; }
    bool IsOwned() const { return m_owned; }

private:
    StringTable* m_table = nullptr;
    bool m_owned = false;
};
} // namespace Lattice
} // namespace Plinth
