#include "engine/core/data_change_scope.h"

namespace Plinth
{
namespace
{
// Plain and zero-initialised: read from operator new, which must not need the heap to read it.
thread_local int t_dataChangeDepth = 0;
} // namespace

DataChangeScope::DataChangeScope(bool active) : m_active(active)
{
    if (m_active)
        ++t_dataChangeDepth;
}

DataChangeScope::~DataChangeScope()
{
    if (m_active)
        --t_dataChangeDepth;
}

bool DataChangeScope::IsActive()
{
    return t_dataChangeDepth > 0;
}
} // namespace Plinth
