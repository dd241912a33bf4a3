#pragma once

namespace Aerie
{
namespace Testing
{
// Allocations made through operator new (every form) in this program so far, on any thread. A
// program linking aerie_allocation_counter has its operator new and delete replaced by counting
// ones; a benchmark reads the count before and after its loop to show a pass that must not
// allocate.
long long AllocationCount();
} // namespace Testing
} // namespace Aerie
