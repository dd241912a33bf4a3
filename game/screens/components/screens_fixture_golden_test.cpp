// The fixture screen of the game's own components drawn whole at the three display sizes the game
// runs at, against golden images: stone slabs of the UI sheet nine-sliced at several sizes (one
// with only its edges), push buttons at rest, held and disabled, arcs solid and wiped over a sheet
// icon, an outline, a score in the game's number face, and the anchor and emitter, which draw
// nothing themselves. How the score rolls is its own tests'; here it stands at its target. The
// shipped credits screen, loaded through the shipped project and caught mid-roll, is drawn the same
// way.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/platform/linux/heap_counter.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/core/singleton.h"
#include "game/core/sprite_frame_cache.h"
#include "game/screens/components/component_actor.h"
#include "game/screens/components/component_arc.h"
#include "game/screens/components/component_button_push.h"
#include "game/screens/components/component_capped_sprite.h"
#include "game/screens/components/component_mesh_outline.h"
#include "game/screens/components/component_particle_emitter.h"
#include "game/screens/components/component_rolling_text.h"
#include "engine/ui/widgets/component_credits.h"
#include "game/screens/credits_screen.h"
#include "game/screens/game_screens.h"
#include "engine/resources/font_interface.h"
#include "game/screens/screens_interface_test_support.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;

constexpr auto& Context = Testing::SharedContext<1024, 768>;
// The game's own face for numbers, as its style sheet gives the score.
constexpr const char* c_numerals = "fontstruetype/absenderNumerals.ttf";

template <typename T>
void Set(Component& component, const char* name, const T& value)
{
    UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
    ASSERT_NE(entry, nullptr) << name;
    entry->SetValue(value);
}

// Records nothing: the fixture's emitter must not start the particle kit.
class SilentParticles : public ParticleEmitterSink
{
public:
    void Add(const AsciiString&, const AsciiString&, int, const _Vector3<float>&, const _Vector2<float>&, float) override {}
    void StartEmitter(const AsciiString&) override {}
    void StopEmitter(const AsciiString&) override {}
    void SoftStopEmitter(const AsciiString&) override {}
    void ForceLooping(const AsciiString&, bool) override {}
    bool IsEmitterRunning(const AsciiString&, bool) override { return false; }
    void SetPositionEmitter(const AsciiString&, const _Vector3<float>&) override {}
    void SetScaleEmitter(const AsciiString&, float) override {}
    void SetOpacityEmitter(const AsciiString&, float) override {}
    void SetLayerEmitter(const AsciiString&, int) override {}
};

class FixtureScreen : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC7u);
        ScreensTest::InstallInterface();
        ParticleEmitterSink::Set(&m_particles);
        ASSERT_TRUE(FontInterface::GetInstance()->GetFontExists(AsciiString(c_numerals)));
    }
    void TearDown() override
    {
        ResetManager();
        ParticleEmitterSink::Set(nullptr);
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    void ResetManager()
    {
        m_credits.reset();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }

    template <typename T>
    T* Make(Component* parent, const char* type, const char* id, float x, float y, float w, float h)
    {
        auto* made = static_cast<T*>(m_manager->CreateComponent(parent, AsciiString(type), AsciiString(id)));
        EXPECT_NE(made, nullptr) << type;
        made->SetPosition(_Vector3<float>(x, y, 0.0f));
        made->SetSize(_Vector2<float>(w, h));
        return made;
    }
    void Stone(Component& sprite)
    {
        Set(sprite, "SpriteSheet", AsciiString("spritesheets/ui.plist"));
        Set(sprite, "SpriteFrameName", AsciiString("btn_stone_rounded_01.png"));
        Set(sprite, "topLeft", _Vector2<float>(24.0f, 24.0f));
        Set(sprite, "bottomRight", _Vector2<float>(104.0f, 104.0f));
    }

    // The fixture in a 480 x 320 workspace, kept in proportion on wider or taller displays.
    void BuildScreen(int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        LatticeProjectConfiguration configuration;
        LayerDefinition layer;
        layer.name = AsciiString("main");
        layer.number = 1;
        layer.renderTarget = 0;
        configuration.m_layers[LatticeProjectConfiguration::SkuName(layer.name)] = layer;
        m_manager = std::make_unique<UserInterfaceManager>();
        m_manager->SetViewportSize(float(width), float(height));
        m_manager->Init(configuration, AsciiString("~base"));

        auto* screen = static_cast<ComponentScreenWidget*>(
            m_manager->CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("InGame")));
        ASSERT_NE(screen, nullptr);
        screen->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        Set(*screen, "scaleToViewportMode", AsciiString("KeepAspect"));
        screen->SetDrawLayer(1);

        // Capped stone slabs: wide, tall, smaller than the caps, and edges only.
        const struct
        {
            const char* id;
            float x, y, w, h;
            bool edges;
        } slabs[] = {{"wide", 16, 16, 200, 56, false}, {"tall", 16, 88, 56, 140, false},
                     {"small", 88, 88, 20, 20, false}, {"frame", 88, 120, 128, 96, true}};
        for (const auto& s : slabs)
        {
            auto* sprite = Make<Kelm::ComponentCappedSprite>(screen, "ComponentCappedSprite", s.id, s.x, s.y, s.w, s.h);
            Stone(*sprite);
            Set(*sprite, "drawOnlyEdges", s.edges);
        }

        // Push buttons: one at rest, one held down (shrunk towards its centre and darkened), one
        // disabled.
        const char* buttons[] = {"Play", "Held", "Locked"};
        for (int i = 0; i < 3; ++i)
        {
            auto* button = Make<ComponentButtonPush>(screen, "ComponentButtonPush", buttons[i], 240, 16 + 64.0f * i, 120, 48);
            Stone(*button);
            Set(*button, "holdsInput", true);
            Set(*button, "scaleChangeWhenPush", true);
            Set(*button, "scalePush", 0.9f);
            Set(*button, "centerXWhenPush", true);
            Set(*button, "centerYWhenPush", true);
            Set(*button, "colourChangeWhenPush", true);
            Set(*button, "colourPush", Colour(0xFFC8C4BCu));
            if (i == 1)
                m_held = button;
            if (i == 2)
            {
                Set(*button, "colourDisabled", Colour(0xC8787878u));
                Set(*button, "colourChangeWhenDisabled", true);
            }
        }

        // Arcs: a solid quarter and three quarters, and a sheet icon wiped a third of the way.
        auto* quarter = Make<ComponentArc>(screen, "ComponentArc", "quarter", 400, 48, 28, 28);
        quarter->SetColour(Colour(0xFFE89630u));
        Set(*quarter, "drawnSegments", 90);
        auto* most = Make<ComponentArc>(screen, "ComponentArc", "most", 400, 120, 28, 28);
        most->SetColour(Colour(0xFF6CE05Au));
        Set(*most, "drawnSegments", -90);
        auto* wiped = Make<ComponentArc>(screen, "ComponentArc", "wiped", 400, 192, 24, 24);
        Set(*wiped, "spriteFrameName", AsciiString("icon_coin.png"));
        Set(*wiped, "drawnSegments", 120);

        // An outline round a panel, its texture a stripe, fading at its start.
        auto* outline = Make<ComponentMeshOutline>(screen, "ComponentMeshOutline", "highlight", 16, 244, 200, 60);
        Set(*outline, "texture", AsciiString("textures/ui/stripes.tex"));
        Set(*outline, "thickness", 6.0f);
        Set(*outline, "uvscale", 1.0f);
        Set(*outline, "fadeAtStart", true);
        outline->SetColour(Colour(0xFFE89630u));

        // A score rolling up from nothing, caught part of the way there.
        auto* score = Make<ComponentRollingText>(screen, "ComponentRollingText", "Score", 240, 220, 120, 40);
        Set(*score, "fontName", AsciiString(c_numerals));
        Set(*score, "fontSize", 28.0f);
        Set(*score, "prefix", AsciiString("x"));
        Set(*score, "targetValue", 4000);

        // The two components that draw nothing.
        Make<ComponentActor>(screen, "ComponentActor", "Combo1", 380, 260, 10, 10);
        Make<ComponentParticleEmitter>(screen, "ComponentParticleEmitter", "Sparks", 380, 290, 10, 10);

        m_manager->GetRootComponent()->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
        screen->FinishLoading(true);
        screen->SetEnabled(true);
        if (Component* locked = screen->FindChildComponent(AsciiString("Locked")))
            locked->SetEnabled(true);
    }

    // The shipped project over a display of this size, its style set, and the credits screen
    // loaded and shown through its handle.
    void LoadCreditsScreen(int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        ScreensTest::InstallScreenLoading();
        ASSERT_TRUE(ScreensTest::OpenManager(m_manager, width, height));
        m_credits = std::make_unique<CreditsScreen>();
        m_manager->LoadScreen(AsciiString(CreditsScreen::c_screenName));
        m_credits->Display();
        ASSERT_TRUE(m_credits->IsLoaded());
        ASSERT_NE(m_credits->GetCreditsComponent(), nullptr);
        ASSERT_EQ(m_credits->GetCreditsComponent()->GetNumPages(), NumberOfCreditCategories());
    }

    void DrawFrame(int width, int height)
    {
        ScreensTest::DrawLayers(*m_manager, Context().GetFrameBuffer(), width, height, 0.08f, 0.09f, 0.13f);
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    SilentParticles m_particles;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<CreditsScreen> m_credits;
    ComponentButtonPush* m_held = nullptr;
};

TEST_F(FixtureScreen, TheGamesComponentsAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        BuildScreen(size.width, size.height);
        if (HasFatalFailure())
            return;
        ASSERT_NE(m_held, nullptr);
        m_held->pushButton();
        // Layout settles over the first frames and the sheet's frames arrive.
        for (int frame = 0; frame < 4; ++frame)
        {
            Timing::Update();
            m_manager->Update(0.016f);
            DrawFrame(size.width, size.height);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::string name = "fixture_" + std::to_string(size.width) + "x" + std::to_string(size.height);
        const Testing::FrameCheck check{.width = size.width, .height = size.height, .tolerance = 3, .updatable = true};
        EXPECT_EQ(Testing::CompareWithGolden(__FILE__, name, check), "") << name;
        ResetManager();
    }
}
// Five and a half seconds in, past its opening, with the first heading and its names risen into the
// panel, at each display size.
TEST_F(FixtureScreen, TheCreditsMidRollAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    for (const Size& size : {Size{480, 320}, Size{568, 320}, Size{1024, 768}})
    {
        LoadCreditsScreen(size.width, size.height);
        if (HasFatalFailure())
            return;
        for (int frame = 0; frame < 330; ++frame)
        {
            Timing::Update();
            m_manager->Update(1.0f / 60.0f);
        }
        DrawFrame(size.width, size.height);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::string name = "credits_" + std::to_string(size.width) + "x" + std::to_string(size.height);
        const Testing::FrameCheck check{.width = size.width, .height = size.height, .tolerance = 3, .updatable = true};
        EXPECT_EQ(Testing::CompareWithGolden(__FILE__, name, check), "") << name;
        ResetManager();
    }
}

// Once the screen has settled, a frame in which nothing changes updates and draws every one of the
// game's components without touching the heap on the game's thread (what the driver allocates
// inside its calls is counted apart).
TEST_F(FixtureScreen, ASettledFrameAllocatesNothing)
{
    BuildScreen(1024, 768);
    if (HasFatalFailure())
        return;
    for (int frame = 0; frame < 8; ++frame)
    {
        Timing::Update();
        m_manager->Update(0.016f);
        DrawFrame(1024, 768);
    }
    const uint64_t before = Linux::GetThreadHeapAllocationCount();
    for (int frame = 0; frame < 60; ++frame)
    {
        Timing::Update();
        m_manager->Update(0.016f);
        DrawFrame(1024, 768);
    }
    EXPECT_EQ(Linux::GetThreadHeapAllocationCount() - before, 0u);
}
} // namespace
