/*
 * Adds one batch's two statistics to the running totals, so a second call for the same draw counts
 * twice.
 */
#include "engine/ui/core/lattice_statistics.h"

#include "engine/render/vertex_batch_layer.h"

namespace Plinth
{
void LatticeStatistics::AddVertBatchStatistics(const VertBatchBase& batch)
{
    batchDrawCalls += batch.GetStatistic(VertBatchBase::STAT_DRAW_CALLS);
    batchTriangles += batch.GetStatistic(VertBatchBase::STAT_TRIANGLES);
}
} // namespace Plinth
