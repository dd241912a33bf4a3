// A frame's worth of the game's batch: Begin, 800 quads over 15 layers and 32 textures, and the
// flush that groups them by texture into the engine's 2D system; the 2D system's own end of frame
// is not measured. And the look-up of a stored sprite frame by name, the way actors find theirs
// every frame.

#include "game/core/batch.h"
#include "game/core/sprite_frame_cache.h"
#include "game/core/sprite_sheet_test_file.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_memory.h"
#include "engine/render/counting_test_texture.h"
#include "engine/render/render_test_context.h"
#include "engine/render/simple2d_system.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using Plinth::SmartPtr;
using Plinth::Texture2D;

constexpr auto& Context = Plinth::Testing::SharedContext<64, 64>;

// Context, 2D system and textures are set up before the timed loop, so an iteration measures the
// 2D system's frame start, the batch's reset, the 800 adds and the flush.
void BatchFrame(benchmark::State& state)
{
    if (!Context().IsValid())
    {
        state.SkipWithError("no headless GL context");
        return;
    }
    Plinth::Simple2DSystem* system = Plinth::Simple2DSystem::GetInstance();
    const int sizes[] = {2000, 2000};
    system->_Init(2, sizes);
    std::vector<SmartPtr<Texture2D>> textures;
    for (int i = 0; i < 32; ++i)
        textures.emplace_back(new Plinth::Testing::CountingTexture(1, 1, {{uint8_t(i), 0, 0, 255}}, 1));
    Batch batch;
    const _Vector2<float> position(10.0f, 20.0f);
    for (auto _ : state)
    {
        system->_StartFrame();
        batch.Begin();
        // Quads of one layer are 15 apart in i, so their texture index moves by 105 % 32 = 9 and
        // takes all 32 values before repeating. Layer 0 gets 54 quads: 22 textures come twice and
        // 10 once, which gives the grouping real work and stays below the limit of 128 textures.
        for (int i = 0; i < Batch::c_poolSize; ++i)
            batch.Add(i % Batch::c_layerCount, textures[(i * 7) % 32], position, Colour(0xFFFFFFFFu), 16, 16,
                      0, 1, 0, 1, 0, Plinth::DisplayManager::BLEND_SRC_ALPHA,
                      Plinth::DisplayManager::BLEND_INV_SRC_ALPHA);
        batch.Draw();
        batch.End();
        benchmark::DoNotOptimize(system->m_quadPoolUsed);
    }
    // Begin resets the dropped count, so this checks the last iteration; the second test also
    // notices quads the 2D system did not take.
    if (batch.GetDroppedCount() != 0 || system->m_quadPoolUsed != Batch::c_poolSize)
        state.SkipWithError("quads were dropped");
    state.counters["quads"] = double(system->m_quadPoolUsed);
    system->_Destroy();
}
BENCHMARK(BatchFrame)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

class BareTexture : public Texture2D
{
public:
    // ProfiledResourceInternal is a virtual base, so the most derived class has to construct it
    // itself.
    BareTexture() : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Texture2D(0) {}
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0; }
    uint32_t GetHandle() override { return 0; }
};

void FrameByName(benchmark::State& state)
{
    // A sheet of 300 frames, about what the game's largest sheets hold.
    std::vector<SpriteSheetTestFile::Frame> frames;
    for (int i = 0; i < 300; ++i)
        frames.push_back(
            SpriteSheetTestFile::Square("actors/frame_" + std::to_string(i) + ".png", 0, 0, 8, 8));
    const SpriteSheetTestFile::Bytes sheet = SpriteSheetTestFile::Sheet("t.png", 64, 64, frames);
    auto* files = new Plinth::FileSystem_BasicMemFS();
    std::memcpy(files->CreateFile("binaries/bench.bin", int(sheet.size())), sheet.data(), sheet.size());
    FileManager::GetInstance()->AddSystem(files, 0xBE7Cu, 1);
    SmartPtr<Texture2D> texture(new BareTexture());
    Kelm::SpriteFrameCache cache;
    // No return is needed here: after SkipWithError the timed loop runs no iterations, and the
    // file system is still removed below.
    if (cache.addSpriteFramesWithFile("bench.plist", texture.GetPtr()) == 0)
        state.SkipWithError("the sheet did not load");
    const std::string name = "actors/frame_150.png";
    for (auto _ : state)
    {
        SmartPtr<Kelm::SpriteFrame> frame = cache.spriteFrameByName(name);
        benchmark::DoNotOptimize(frame.GetPtr());
    }
    // The library may call this function several times while it settles the iteration count, so
    // each call takes its file system out of the shared manager again.
    FileManager::GetInstance()->RemoveSystem(files);
}
BENCHMARK(FrameByName)->Unit(benchmark::kNanosecond);
} // namespace
