#include "engine/ui/core/invoke_job.h"

#include "engine/core/work_group.h"
#include "engine/ui/core/ui_deferred_work.h"

namespace Plinth
{
namespace Lattice
{
namespace Async
{
namespace
{
using Target = InvokeTarget1<InvokeJobEventParameters&, InvokeJobEventParameters>;
} // namespace

void InvokeJob::Begin()
{
    if (!m_work.IsEmpty())
        m_work();
    const SmartPtr<InvokeJob> self(this);
    const SmartPtr<Target> target(
        new Target(Delegate<void(InvokeJobEventParameters&)>(self, &InvokeJob::InvokeOnFinished),
                   InvokeJobEventParameters{self}));
    // After the manager has shut down the completion is dropped here, touching nothing of it.
    PostInvokeLater(Delegate<void()>(target, &Target::Invoke));
}

void InvokeJob::InvokeOnFinished(InvokeJobEventParameters& parameters)
{
    if (!m_onFinished.IsEmpty())
        m_onFinished(parameters);
}

SmartPtr<InvokeJob> InvokeAsync(const InvokeJob::Work& work, const InvokeJob::Finished& onFinished,
                                WorkGroup* group)
{
    SmartPtr<InvokeJob> job(new InvokeJob(work, onFinished));
    WorkGroup* target = group ? group : WorkGroup::GetInstance();
    target->QueueJob(SmartPtr<Job>(job));
    return job;
}
} // namespace Async
} // namespace Lattice
} // namespace Plinth
