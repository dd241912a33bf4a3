// Baking a 200-character line: on a cold glyph cache (every glyph rendered and packed) and on a
// warm one (every glyph an atlas hit), so the share of FreeType rendering shows; and a counter's box
// baked again with its next value.

#include "engine/resources/baked_string.h"
#include "engine/resources/baked_string_box.h"
#include "engine/resources/font_interface.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

namespace
{
using namespace Plinth;

constexpr unsigned c_fontMount = 0x7F04u;

struct Fonts
{
    Fonts()
    {
        files = new FileSystem_Direct();
        files->Initialise("/usr/share/fonts/truetype/", true);
        FileManager::GetInstance()->AddSystem(files, c_fontMount, 5);
        interface = std::make_unique<FontInterface>();
        interface->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88);
        face = interface->LoadFontCacheObject("dejavu/DejaVuSans.ttf");
    }
    ~Fonts()
    {
        interface.reset();
        FileManager::GetInstance()->RemoveSystem(files);
    }

    FileSystem_Direct* files = nullptr;
    std::unique_ptr<FontInterface> interface;
    FontCacheObjectTTF* face = nullptr;
};

// 200 characters of mixed-case text with digits and punctuation: about 70 distinct glyphs.
std::string Text200()
{
    const std::string sentence = "The Quick Brown Fox, 0123456789, Jumps Over The Lazy Dog! ";
    std::string text;
    while (text.size() < 200)
        text += sentence;
    text.resize(200);
    return text;
}

BakedStringTTF::BakedStringTTFDefinition Definition()
{
    BakedStringTTF::BakedStringTTFDefinition definition;
    definition.m_pointSize = 20.0f;
    return definition;
}

void BM_BakeColdCache(benchmark::State& state)
{
    Fonts fonts;
    const std::string text = Text200();
    const BakedStringTTF::BakedStringTTFDefinition definition = Definition();
    for (auto _ : state)
    {
        state.PauseTiming();
        fonts.interface->Refresh(0xFFFFFFFFu, -1.0f);
        state.ResumeTiming();
        BakedStringTTF string(fonts.face, text.c_str(), definition, 0, Delegate1<void, GlyphQuad&>());
        benchmark::DoNotOptimize(string.GetAdvanceWidth());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_BakeColdCache)->Unit(benchmark::kMillisecond);

void BM_BakeWarmCache(benchmark::State& state)
{
    Fonts fonts;
    const std::string text = Text200();
    const BakedStringTTF::BakedStringTTFDefinition definition = Definition();
    BakedStringTTF warmUp(fonts.face, text.c_str(), definition, 0, Delegate1<void, GlyphQuad&>());
    for (auto _ : state)
    {
        BakedStringTTF string(fonts.face, text.c_str(), definition, 0, Delegate1<void, GlyphQuad&>());
        benchmark::DoNotOptimize(string.GetAdvanceWidth());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_BakeWarmCache)->Unit(benchmark::kMillisecond);

// A stroked (outline) layer on a cold cache: the effect work a fancy string adds per layer.
void BM_BakeColdCacheStroke(benchmark::State& state)
{
    Fonts fonts;
    const std::string text = Text200();
    BakedStringTTF::BakedStringTTFDefinition definition = Definition();
    definition.m_effect = FontCacheObjectTTF::EffectSettings::Stroke(2.0f);
    for (auto _ : state)
    {
        state.PauseTiming();
        fonts.interface->Refresh(0xFFFFFFFFu, -1.0f);
        state.ResumeTiming();
        BakedStringTTF string(fonts.face, text.c_str(), definition, 0, Delegate1<void, GlyphQuad&>());
        benchmark::DoNotOptimize(string.GetAdvanceWidth());
    }
    state.SetItemsProcessed(state.iterations() * 200);
}
BENCHMARK(BM_BakeColdCacheStroke)->Unit(benchmark::kMillisecond);

// A HUD counter's box (outlined, with a shadow) given its next value and baked again, as a run's
// score is in most frames: the lines, layers and meshes it keeps are made again in place.
void BM_BoxCounterBakedAgain(benchmark::State& state)
{
    Fonts fonts;
    BakedStringBoxSettings settings;
    settings.m_face = fonts.face;
    settings.m_pointSize = 24.0f;
    settings.m_width = 200;
    settings.m_height = 40;
    BakedStringBox box(settings);
    box.SetStroke(2.0f, Colour::Black);
    box.SetShadow(3.0f, Colour::Black, _Vector3<float>(2.0f, -2.0f, 0.0f), 0);
    char text[16];
    int value = 0;
    for (auto _ : state)
    {
        std::snprintf(text, sizeof text, "%d", 100000 + value++ % 900000);
        box.SetText(text);
        box.Update();
        benchmark::DoNotOptimize(box.GetLines().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BoxCounterBakedAgain)->Unit(benchmark::kMicrosecond);
} // namespace
