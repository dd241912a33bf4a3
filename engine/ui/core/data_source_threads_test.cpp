// A screen built on a loading worker binds its components to data sources while the main thread
// writes them: the worker's listeners come and go while the main thread announces.

#include "engine/ui/core/data_source.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using namespace Plinth;
using namespace Plinth::Lattice;

struct Listener
{
    std::atomic<int> heard{0};
    void OnModified(const DataSource&) { heard.fetch_add(1, std::memory_order_relaxed); }
    DataSource::ModifiedEvent::DelegateType Delegate() { return {this, &Listener::OnModified}; }
};

TEST(DataSourceThreads, AWorkersListenersComeAndGoWhileTheMainThreadAnnounces)
{
    SmartPtr<DataSource> source(new DataSource());
    Listener steady;
    source->AddModifiedListener(steady.Delegate());
    Listener worker[8];
    std::atomic<bool> done{false};
    std::thread binder(
        [&]
        {
            for (int round = 0; round < 2000; ++round)
            {
                for (Listener& listener : worker)
                    source->AddModifiedListener(listener.Delegate());
                for (Listener& listener : worker)
                    source->RemoveModifiedListener(listener.Delegate());
            }
            // The last binding stays, as a built screen's does.
            source->AddModifiedListener(worker[0].Delegate());
            done = true;
        });
    int writes = 0;
    while (!done)
    {
        source->GetModifier()["count"] = ++writes;
    }
    binder.join();
    const int before = worker[0].heard.load();
    source->GetModifier()["count"] = ++writes;
    // Every announcement reached the listener that stayed; the worker's last one hears the next.
    EXPECT_EQ(steady.heard.load(), writes);
    EXPECT_EQ(worker[0].heard.load(), before + 1);
    source->RemoveModifiedListener(steady.Delegate());
    source->RemoveModifiedListener(worker[0].Delegate());
}
} // namespace
