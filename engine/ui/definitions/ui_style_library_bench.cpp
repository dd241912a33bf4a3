// 500 look-ups of one style that has no file: nothing is cached for a missing style, so each look-up
// searches the set and the loaded styles and then asks the file layer again.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/ui_style_library.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>
#include <string>

namespace
{
using namespace Plinth;

void BM_FiveHundredMissingStyleLookUps(benchmark::State& state)
{
    char folder[] = "/tmp/plinth_style_bench_XXXXXX";
    if (mkdtemp(folder) == nullptr)
    {
        state.SkipWithError("no temporary folder");
        return;
    }
    FileSystem_Direct* files = new FileSystem_Direct();
    files->Initialise(folder, true);
    FileManager::GetInstance()->AddSystem(files, 0x7374796Cu, 5);
    LatticeProjectConfiguration configuration;
    configuration.m_rootPath = "ui";
    UserInterfaceManager manager;
    manager.Init(configuration, AsciiString("~default"));
    UIStyleLibrary styles;
    const AsciiString name("missing");
    for (auto _ : state)
    {
        for (int i = 0; i < 500; ++i)
            benchmark::DoNotOptimize(styles.GetOrLoadStyle(name));
    }
    manager.Destroy();
    FileManager::GetInstance()->RemoveSystem(files);
    rmdir(folder);
}
BENCHMARK(BM_FiveHundredMissingStyleLookUps)->Unit(benchmark::kMicrosecond);
} // namespace
