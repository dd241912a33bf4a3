#pragma once

// Kept free of includes so the most basic headers (delegates) can place watch scopes without pulling in
// the rest of the profiling layer.
namespace Plinth
{
namespace Internal
{
class ProfiledResourceInternalData;

// Marks a stretch of work (resource loading, a delegate call) for a profiler that attributes time and
// memory to resources. This build has no such profiler: the marker is empty and its construction and
// destruction are constant-evaluable no-ops, so a scope costs nothing.
class ProfiledResourceWatchStackItem
{
public:
    constexpr explicit ProfiledResourceWatchStackItem(ProfiledResourceInternalData* /*data*/) {}
    ProfiledResourceWatchStackItem(const ProfiledResourceWatchStackItem&) = delete;
    ProfiledResourceWatchStackItem& operator=(const ProfiledResourceWatchStackItem&) = delete;
};
} // namespace Internal
} // namespace Plinth
