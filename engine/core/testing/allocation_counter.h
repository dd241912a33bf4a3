#pragma once

#include <cstdint>

namespace Plinth
{
namespace Testing
{
// Allocations made through operator new (the plain, array and non-throwing forms) in this program
// so far, on any thread. A program linking plinth_allocation_counter has its operator new and
// delete replaced by counting ones; a test or benchmark reads the count before and after the
// frames it measures to show a pass that must not allocate. The replacements are strong, so the
// platform's weak heap counter stays out of such a program.
uint64_t AllocationCount();
} // namespace Testing
} // namespace Plinth
