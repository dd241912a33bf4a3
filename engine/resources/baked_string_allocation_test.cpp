// A box whose words change (a score counting up) bakes them again into the lines, layers, glyphs
// and meshes it keeps: once every digit has been shown, a change of value touches no heap. Every
// allocation of this program goes through the allocation counter's replaced operator new.

#include "engine/resources/baked_string_box.h"
#include "engine/resources/font_interface.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/testing/allocation_counter.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace Plinth;

namespace
{
constexpr unsigned c_fontMount = 0x7F05u;

// The styles of the run's counters: plain, outlined with a shadow, and a metallic body with an
// outline (its gradient splits every mesh).
struct Style
{
    const char* name;
    float stroke;
    float shadow;
    bool metallic;
};

TEST(BakedStringBoxAllocations, ACounterChangingValueAllocatesNothingOnceItsDigitsAreKnown)
{
    FileSystem_Direct* files = new FileSystem_Direct();
    files->Initialise("/usr/share/fonts/truetype/", true);
    FileManager::GetInstance()->AddSystem(files, c_fontMount, 5);
    auto fonts = std::make_unique<FontInterface>();
    ASSERT_TRUE(fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88));
    FontCacheObjectTTF* face = fonts->LoadFontCacheObject("dejavu/DejaVuSans.ttf");
    ASSERT_TRUE(face->IsLoaded());

    const Style styles[] = {
        {"plain", 0.0f, 0.0f, false},
        {"outlined with a shadow", 2.0f, 3.0f, false},
        {"metallic and outlined", 2.0f, 0.0f, true},
    };
    for (const Style& style : styles)
    {
        SCOPED_TRACE(style.name);
        BakedStringBoxSettings settings;
        settings.m_face = face;
        settings.m_pointSize = 24.0f;
        settings.m_width = 200;
        settings.m_height = 40;
        BakedStringBox box(settings);
        box.SetStroke(style.stroke, Colour::Black);
        box.SetShadow(style.shadow, Colour::Black, _Vector3<float>(2.0f, -2.0f, 0.0f), 0);
        if (style.metallic)
            box.SetMetallicGradient(Colour::White, Colour::Red, Colour::Green, Colour::Blue);
        // Cut by its owner's clip, as a counter scrolled under a panel is.
        box.SetClipRectangle(0, 0, 60, 40, true);
        char text[16];
        // The longest value first, then every digit: what the counter will need is made here.
        auto show = [&](int value)
        {
            std::snprintf(text, sizeof text, "%d", value);
            box.SetText(text);
            box.Update();
            box.RebuildClipping();
        };
        show(88888888);
        for (int digit = 0; digit < 10; ++digit)
            show(digit * 1111111);

        const uint64_t before = Testing::AllocationCount();
        for (int value = 0; value < 3000; value += 7)
            show(value);
        show(12345678);
        EXPECT_EQ(Testing::AllocationCount() - before, 0u);
        ASSERT_EQ(box.GetLines().size(), 1u);
        EXPECT_STREQ(box.GetLines()[0]->GetBody()->GetText(), "12345678");
    }
    fonts.reset();
    FileManager::GetInstance()->RemoveSystem(files);
}
} // namespace
