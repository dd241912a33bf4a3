#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/profiling_watch.h"
#include "engine/core/reference_counter.h"

#include <json/value.h>
#include <new>

namespace Plinth
{
namespace Internal
{
// What a profiling build would record per resource. Never created in this build.
class ProfiledResourceInternalData;

// Mixed into textures, effects, models and other resources so a profiling build can follow them. Every
// hook here is an empty inline body, so resources pay nothing for them; only the one null pointer stays,
// keeping the object layout the same as in a profiling build.
class ProfiledResourceInternal : public virtual ReferenceCounter
{
public:
    explicit ProfiledResourceInternal(const char* /*name*/) {}
    ~ProfiledResourceInternal() override = default;

    void AdjustMemoryPressure(ProfiledResourceInternalData* /*data*/, int /*bytes*/, int /*count*/) {}
    void Debug_FinishedConstructing(unsigned int /*flags*/) {}
    void Debug_SetDisplayName(const char* /*name*/) {}
    void Debug_SetDisplayName(const AsciiString& /*name*/) {}
    void Debug_SetExtraData(Json::StaticString /*key*/, const Json::Value& /*value*/) {}
    void Debug_SetLoadTime(float /*seconds*/) {}
    void Debug_SetActiveResource() {}

    ProfiledResourceInternalData* GetProfilingData() const { return m_profilingData; }

    // Resources are allocated through the class so a profiling build can account for them.
    static void* operator new(size_t size) { return ::operator new(size); }
    static void operator delete(void* memory) { ::operator delete(memory); }

private:
    ProfiledResourceInternalData* m_profilingData = nullptr;
};
} // namespace Internal
} // namespace Plinth
