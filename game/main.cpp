// Until the application shell exists, the program brings the engine's foundation up on its own:
// the frame clock, the worker group with its four workers, and a short run of clock frames with
// work queued to the workers, then reports what it saw.

#include "engine/core/job.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/string_hash.h"
#include "engine/core/thread.h"
#include "engine/core/timing.h"
#include "engine/core/work_group.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace
{
const unsigned c_workerCount = 4;

// Hashes a batch of asset-like paths, standing in for the loading work the workers will do.
class HashPathsJob : public Plinth::Job
{
public:
    explicit HashPathsJob(unsigned frame) : m_frame(frame) {}

    void Begin() override
    {
        char path[64];
        for (unsigned i = 0; i < 256; ++i)
        {
            std::snprintf(path, sizeof(path), "textures/frame%u/Sprite%u.tex", m_frame, i);
            m_result ^= FileStringHash(path);
        }
    }

    unsigned GetResult() const { return m_result; }

private:
    unsigned m_frame;
    unsigned m_result = 0;
};

unsigned ParseFrames(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
    {
        if (std::strcmp(argv[i], "--frames") == 0)
        {
            const long frames = std::strtol(argv[i + 1], nullptr, 10);
            if (frames > 0 && frames <= 100000)
                return static_cast<unsigned>(frames);
        }
    }
    return 60;
}
} // namespace

int main(int argc, char** argv)
{
    const unsigned frames = ParseFrames(argc, argv);

    Plinth::Timing::Init();
    Plinth::WorkGroup* group = Plinth::WorkGroup::GetInstance();
    while (group->GetNumberOfWorkerThreads() < c_workerCount)
        group->AllocateThread(0);

    unsigned jobsDone = 0;
    unsigned combined = 0;
    double longestDelta = 0.0;
    for (unsigned frame = 0; frame < frames; ++frame)
    {
        Plinth::Timing::Update();
        const double delta = Plinth::Timing::GetTimeDeltaSeconds();
        if (delta > longestDelta)
            longestDelta = delta;

        std::vector<Plinth::SmartPtr<HashPathsJob>> jobs;
        for (unsigned i = 0; i < c_workerCount; ++i)
        {
            jobs.emplace_back(new HashPathsJob(frame * c_workerCount + i));
            group->QueueJob(Plinth::SmartPtr<Plinth::Job>(jobs.back().GetPtr()));
        }
        for (const Plinth::SmartPtr<HashPathsJob>& job : jobs)
        {
            job->WaitUntilDone();
            if (job->GetState() == 2)
            {
                ++jobsDone;
                combined ^= job->GetResult();
            }
        }

        // Paced like the display's 60 frames a second.
        Plinth::PThreadGenericThread::Yield(0, 16666666);
    }

    std::printf("Grave Runner: engine foundation only (no shell or window yet)\n");
    std::printf("  frames run:          %u (clock frame count %llu)\n", frames,
                static_cast<unsigned long long>(Plinth::Timing::GetCurrentFrameCount()));
    std::printf("  elapsed:             %llu ms, longest frame %.3f ms\n",
                static_cast<unsigned long long>(Plinth::Timing::GetCurrentMilliseconds()),
                longestDelta * 1000.0);
    std::printf("  worker threads:      %u\n", group->GetNumberOfWorkerThreads());
    std::printf("  jobs completed:      %u of %u (combined hash 0x%08x)\n", jobsDone, frames * c_workerCount,
                combined);
    std::printf("  hash of \"fileZip\":   0x%08x\n", StringHash("fileZip", 7));
    return jobsDone == frames * c_workerCount ? 0 : 1;
}
