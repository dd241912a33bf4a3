#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reporting_manager.h"

#include <json/value.h>
#include <map>

namespace Plinth
{
namespace Renderer
{
// The rendering figures of the frame, one entry per drawing layer's profiling name. Nothing is
// gathered while it is disabled, so the draws pay one flag test; at the end of a frame the entries
// gathered go to the channel's viewers and the next frame starts empty.
class RenderingStatisticData : public Profiling::Reporter
{
public:
    static RenderingStatisticData& GetInstance();

    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // Adds to the integer member of the entry under that name.
    void Add(const AsciiString& name, const char* member, int64_t amount);
    const std::map<AsciiString, Json::Value>& GetEntries() const { return m_entries; }

    void EndOfFrame() override;

private:
    RenderingStatisticData();

    bool m_enabled = false;
    std::map<AsciiString, Json::Value> m_entries;
};
} // namespace Renderer
} // namespace Plinth
