// Bundle loads against their targets: independent textures on four workers against one, the
// longest main-thread frame while many assets load, and a request among many assets of one kind.

#include "engine/bundles/bundle_manager.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/thread.h"
#include "engine/core/work_group.h"
#include "engine/platform/linux/frame_capture.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/ui_deferred_work.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <filesystem>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Bundle::BundleManager;

// Owns a fresh temporary directory for the life of the object and deletes it with everything
// inside on destruction.
struct Folder
{
    Folder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "plinth-bundle-bench-XXXXXX").string();
        // mkdtemp replaces the trailing X characters in the buffer itself, so the pattern is the
        // real directory name only after the call succeeds.
        if (mkdtemp(pattern.data()) != nullptr)
            path = pattern;
    }
    ~Folder()
    {
        // The error_code form of remove_all reports failure through its argument instead of
        // throwing, which a destructor must not do.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    const std::filesystem::path& Path() const { return path; }
    std::filesystem::path path;
};

void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::ofstream(path, std::ios::binary) << content;
}

// Builds a bundle named "b" on disk, mounts it and loads the manager from it. The destructor body
// runs before the members go, so the folder and the deferred queue both outlive the manager's
// teardown.
struct Pack
{
    Folder folder;
    FileSystem_Direct* files = nullptr;
    Lattice::UIDeferredWork work;

    explicit Pack(unsigned textures)
    {
        // The entity types have to be registered before LoadBundleManager below, because the
        // serializer creates them by type name.
        GameCore::RegisterEntityTypes();
        Bundle::RegisterBundleEntityTypes();
        Lattice::SetInvokeLaterTarget(&work);
        std::filesystem::create_directories(folder.Path() / "tex");
        std::filesystem::create_directories(folder.Path() / "bundles");
        std::vector<uint8_t> rgba(256 * 256 * 4);
        // The bytes repeat every 256, so each 1024-byte row holds the same 64-pixel pattern four
        // times.
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = static_cast<uint8_t>(i * 7);
        std::string body;
        for (unsigned i = 0; i < textures; ++i)
        {
            const std::string name = "tex/t" + std::to_string(i) + ".png";
            Linux::WritePngRGBA((folder.Path() / name).string(), rgba.data(), 256, 256);
            body += "<BundleTextureReference id=\"t" + std::to_string(i) +
                    "\"><property name=\"TextureName\" data=\"" + name + "\" type=\"string\" /></BundleTextureReference>";
        }
        WriteFile(folder.Path() / "bundles/bundlemanager.xml",
                           "<BundleManager><BundleEntity>b</BundleEntity></BundleManager>");
        WriteFile(folder.Path() / "bundles/b.xml", "<BundleEntity id=\"b\">" + body + "</BundleEntity>");
        files = new FileSystem_Direct();
        files->Initialise((folder.Path().string() + "/").c_str(), true);
        FileManager::GetInstance()->AddSystem(files, 0x62656E63u, 5);
        BundleManager::GetInstance().LoadBundleManager();
    }
    ~Pack()
    {
        // Destroy runs while the deferred target is still set, so work it queues there is run by
        // the next line. Only then is the target cleared, since the queue dies with this object.
        BundleManager::GetInstance().Destroy();
        work.RunInvokeLater();
        Lattice::SetInvokeLaterTarget(nullptr);
        FileManager::GetInstance()->RemoveSystem(files);
    }
    Bundle::BundleEntity* Root()
    {
        return GameCore::GameCoreEntity::TryCastTo<Bundle::BundleEntity>(
            BundleManager::GetInstance().FindEntity(AsciiString("$ROOT_BundleManager$.b")));
    }
    // Loads everything, runs frames until done; the longest frame in seconds.
    double LoadAll()
    {
        Bundle::BundleEntity* bundle = Root();
        // The bundle is unloaded again at the end, so that a benchmark can call this repeatedly
        // and ask for a load each time.
        bundle->LoadContent();
        double longest = 0;
        for (;;)
        {
            const auto start = std::chrono::steady_clock::now();
            work.RunInvokeLater();
            BundleManager::GetInstance().Update(0.016f);
            const Bundle::BundleStatusCounts counts = bundle->CountStatus();
            // The frame is measured before the completion test, so the finishing frame counts too,
            // while the pause between frames stays out of the longest time.
            longest = std::max(longest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            if (counts.complete == counts.total)
                break;
            PThreadGenericThread::Yield(0, 200000);
        }
        bundle->UnloadContent();
        work.RunInvokeLater();
        return longest;
    }
};

// The jobs run on the first `workers` threads: the rest are held busy for the whole run.
void BM_SixteenTextures(benchmark::State& state)
{
    Pack pack(16);
    WorkGroup* group = WorkGroup::GetInstance();
    const unsigned workers = static_cast<unsigned>(state.range(0));
    std::vector<SmartPtr<Job>> holds;
    // Occupies one worker thread until the shared flag becomes non-zero.
    struct Hold : public Job
    {
        volatile unsigned* release;
        void Begin() override
        {
            while (Interlocked::Load(release) == 0)
                PThreadGenericThread::Yield(0, 100000);
        }
    };
    volatile unsigned release = 0;
    // With eight threads and an argument of 4, i runs from 4 to 7 and four holds are queued,
    // leaving four threads for loading. A pool no larger than the argument gets no holds.
    for (unsigned i = workers; i < group->GetNumberOfWorkerThreads(); ++i)
    {
        Hold* hold = new Hold();
        hold->release = &release;
        holds.push_back(SmartPtr<Job>(hold));
        group->QueueJob(holds.back());
    }
    for (auto _ : state)
        pack.LoadAll();
    // The holds read a flag on this stack frame, so they must be released and waited for before
    // the function returns.
    Interlocked::Store(&release, 1u);
    for (const SmartPtr<Job>& hold : holds)
        hold->WaitUntilDone();
}
BENCHMARK(BM_SixteenTextures)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LongestFrameDuringA64AssetLoad(benchmark::State& state)
{
    Pack pack(64);
    double longest = 0;
    for (auto _ : state)
        longest = std::max(longest, pack.LoadAll());
    state.counters["longest_frame_ms"] = longest * 1000.0;
}
BENCHMARK(BM_LongestFrameDuringA64AssetLoad)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_RequestAmongAThousand(benchmark::State& state)
{
    Pack pack(0);
    for (unsigned i = 0; i < 1000; ++i)
        BundleManager::GetInstance().LoadSubAnimationInternal(AsciiString(("anims/a" + std::to_string(i) + ".animdata").c_str()),
                                                              false, {});
    // Names the last file requested above, differing only in capitals and slash direction.
    const AsciiString last("Anims\\A999.animdata");
    for (auto _ : state)
        benchmark::DoNotOptimize(BundleManager::GetInstance().LoadSubAnimationInternal(last, false, {}));
}
BENCHMARK(BM_RequestAmongAThousand)->Unit(benchmark::kMicrosecond);
} // namespace
