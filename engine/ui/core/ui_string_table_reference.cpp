/*
 * Lets go of a referenced table, deleting it only if owned; a repeated call finds null.
 */
#include "engine/ui/core/ui_string_table_reference.h"

#include "engine/core/string_table.h"

namespace Plinth
{
namespace Lattice
{
void UIStringTableReference::Destroy()
{
    if (m_owned)
        delete m_table;
    m_table = nullptr;
}
} // namespace Lattice
} // namespace Plinth
