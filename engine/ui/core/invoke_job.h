#pragma once

#include "engine/core/critical_section.h"
#include "engine/core/delegate.h"
#include "engine/core/job.h"
#include "engine/core/smart_ptr.h"

namespace Plinth
{
class WorkGroup;

namespace Lattice
{
// A one-argument call made later: the delegate, the value it will be given, and a lock around the
// call.
template <typename Arg, typename Value>
class InvokeTarget1 : public virtual ReferenceCounter
{
public:
    InvokeTarget1(const Delegate<void(Arg)>& call, const Value& value) : m_call(call), m_value(value) {}

    void Invoke()
    {
        ScopedLock scoped(m_lock);
        if (!m_call.IsEmpty())
            m_call(m_value);
    }

private:
    CriticalSection m_lock;
    Delegate<void(Arg)> m_call;
    Value m_value;
};

namespace Async
{
class InvokeJob;

struct InvokeJobEventParameters
{
    SmartPtr<InvokeJob> job;
};

// Work for a worker thread whose completion is reported on the main thread, through the manager's
// invoke-later queue. The queued completion holds the job, so the caller may drop it at once.
class InvokeJob : public Job
{
public:
    using Work = Delegate<void()>;
    using Finished = Delegate<void(InvokeJobEventParameters&)>;

    InvokeJob(const Work& work, const Finished& onFinished) : m_work(work), m_onFinished(onFinished) {}

    void Begin() override;
    void InvokeOnFinished(InvokeJobEventParameters& parameters);

private:
    Work m_work;
    Finished m_onFinished;
};

// Queues the job on the group (the process's workers when null) and returns it.
SmartPtr<InvokeJob> InvokeAsync(const InvokeJob::Work& work, const InvokeJob::Finished& onFinished,
                                WorkGroup* group = nullptr);
} // namespace Async
} // namespace Lattice
} // namespace Plinth
