/*
 * Sums named integer figures into one JSON object per name during a frame, then passes each object
 * to SubmitData and starts over.
 */
#include "engine/render/rendering_statistic_data.h"

namespace Plinth
{
namespace Renderer
{
RenderingStatisticData& RenderingStatisticData::GetInstance()
{
    static RenderingStatisticData s_data;
    return s_data;
}

RenderingStatisticData::RenderingStatisticData() : Profiling::Reporter(AsciiString("RenderingStatistics")) {}

void RenderingStatisticData::Add(const AsciiString& name, const char* member, int64_t amount)
{
    Json::Value& entry = m_entries[name];
    const Json::Value& had = entry[member];
    // A missing or non-integer member counts as zero, so adding 5 and then 3 leaves 8.
    entry[member] = Json::Value(static_cast<Json::Int64>((had.isIntegral() ? had.asInt64() : 0) + amount));
}

void RenderingStatisticData::EndOfFrame()
{
    for (const auto& [name, entry] : m_entries)
        SubmitData(name, entry);
    m_entries.clear();
}
} // namespace Renderer
} // namespace Plinth
