#include "engine/resources/font_interface.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
using namespace Plinth;
using Effect = FontCacheObjectTTF::EffectSettings;

constexpr unsigned c_fontMount = 0x7F02u;
constexpr unsigned c_glyphs = 2000;

struct Fonts
{
    Fonts()
    {
        files = new FileSystem_Direct();
        files->Initialise("/usr/share/fonts/truetype/", true);
        FileManager::GetInstance()->AddSystem(files, c_fontMount, 5);
        fonts.Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88);
        // Big pages so that 2000 glyphs pack into a few of them.
        fonts.Refresh(2048, -1.0f);
        face = fonts.LoadFontCacheObject("dejavu/DejaVuSans.ttf");
    }
    ~Fonts()
    {
        fonts.Shutdown();
        FileManager::GetInstance()->RemoveSystem(files);
    }

    // 2000 distinct keys: 500 code points (ASCII, then Latin extensions and IPA) at four sizes.
    void FetchAll(const Effect& effect)
    {
        for (unsigned i = 0; i < c_glyphs; ++i)
        {
            const unsigned codePoint = 0x21 + (i % 500) + ((i % 500) >= 94 ? 0x100 : 0);
            delete face->FetchGlyph(codePoint, 12.0f + float(i / 500) * 2.0f, effect);
        }
    }

    FileSystem_Direct* files = nullptr;
    FontInterface fonts;
    FontCacheObjectTTF* face = nullptr;
};

// Cold: every fetch renders through FreeType and packs into a fresh atlas.
void BM_Pack2000GlyphsCold(benchmark::State& state)
{
    Fonts fonts;
    const Effect effect = state.range(0) == 0 ? Effect() : Effect::Stroke(2);
    for (auto _ : state)
    {
        state.PauseTiming();
        fonts.fonts.Refresh(0xFFFFFFFFu, -1.0f);
        state.ResumeTiming();
        fonts.FetchAll(effect);
    }
    state.counters["pages"] = fonts.fonts.GetAtlas()->GetPageCount();
    state.SetItemsProcessed(int64_t(state.iterations()) * c_glyphs);
}
BENCHMARK(BM_Pack2000GlyphsCold)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Warm: the same 2000 requests found in the atlas.
void BM_Fetch2000GlyphsWarm(benchmark::State& state)
{
    Fonts fonts;
    const Effect effect = state.range(0) == 0 ? Effect() : Effect::Stroke(2);
    fonts.FetchAll(effect);
    for (auto _ : state)
        fonts.FetchAll(effect);
    state.SetItemsProcessed(int64_t(state.iterations()) * c_glyphs);
}
BENCHMARK(BM_Fetch2000GlyphsWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
