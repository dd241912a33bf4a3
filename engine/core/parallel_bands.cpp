#include "engine/core/parallel_bands.h"

#include "engine/core/job.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/work_group.h"

#include <algorithm>
#include <vector>

namespace Plinth
{
namespace
{
class BandJob : public Job
{
public:
    BandJob(BandFunction body, void* context, unsigned first, unsigned end)
        : m_body(body), m_context(context), m_first(first), m_end(end)
    {
    }
    void Begin() override { m_body(m_context, m_first, m_end); }
    void RunHereIfNotDone()
    {
        WaitUntilDone();
        // Cancelled before it began (the group is closing): the band is still owed. A body cut
        // short cannot happen, as a running job always finishes its body, so running it again
        // after a late cancel writes the same values.
        if (GetState() != Done)
            m_body(m_context, m_first, m_end);
    }

private:
    BandFunction m_body;
    void* m_context;
    unsigned m_first;
    unsigned m_end;
};
} // namespace

void RunInBands(unsigned count, unsigned minimumPerBand, BandFunction body, void* context, WorkGroup* group)
{
    if (count == 0)
        return;
    const unsigned minimum = std::max(minimumPerBand, 1u);
    const unsigned workers = group != nullptr && !group->IsShuttingDown() ? group->GetNumberOfWorkerThreads() : 0u;
    const unsigned bands = std::min(workers + 1u, std::max(count / minimum, 1u));
    if (bands <= 1)
    {
        body(context, 0, count);
        return;
    }
    // Band 0 is the caller's; the others go to the workers in order.
    const auto bandStart = [count, bands](unsigned band) {
        return static_cast<unsigned>((static_cast<unsigned long long>(count) * band) / bands);
    };
    std::vector<SmartPtr<BandJob>> jobs;
    jobs.reserve(bands - 1);
    for (unsigned band = 1; band < bands; ++band)
    {
        jobs.push_back(SmartPtr<BandJob>(new BandJob(body, context, bandStart(band), bandStart(band + 1))));
        group->QueueJob(SmartPtr<Job>(jobs.back().GetPtr()));
    }
    body(context, 0, bandStart(1));
    for (const SmartPtr<BandJob>& job : jobs)
        job->RunHereIfNotDone();
}
} // namespace Plinth
