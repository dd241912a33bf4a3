// One screen drawn whole, at the three display sizes the game runs at, against golden images: the
// layout (anchors, docking, percentages) on the real screen's base transform, rotation and
// clipping, inherited colour and alpha, a render-target layer shown by a quad in a later layer,
// and the three interface effects.
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/draw_effect_container.h"
#include "engine/render/effect_property.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/core/component_render_target.h"
#include "engine/ui/core/visual_quad_fixture.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>
#include <string>

namespace
{
using namespace Plinth;
using DrawFixture::Quad;

constexpr auto& Context = Testing::SharedContext<1024, 768>;

// This folder's programs sit one level deeper than the render folder's.
FileSystem_Direct* MountContent(unsigned int mountId)
{
    FileSystem_Direct* content = new FileSystem_Direct();
    content->Initialise(Testing::BuiltContentFolder().c_str(), true);
    FileManager::GetInstance()->AddSystem(content, mountId, 1);
    return content;
}

template <typename T>
void Set(Component& component, const char* name, const T& value)
{
    UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
    ASSERT_NE(entry, nullptr) << name;
    entry->SetValue(value);
}

class ScreenDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = MountContent(0xC3u);
        MatrixManager::m_instance.Init();
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        Lattice::InstallWidgets();
    }
    void TearDown() override
    {
        ResetManager();
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    void ResetManager()
    {
        for (std::unique_ptr<DrawEffectContainer>& effect : m_effects)
            effect.reset();
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }

    Quad* MakeQuad(Component* parent, const char* id, float x, float y, float w, float h, uint32_t argb)
    {
        Quad* quad = m_manager->CreateComponent<Quad>(parent, AsciiString(id));
        quad->SetPosition(_Vector3<float>(x, y, 0.0f));
        quad->SetSize(_Vector2<float>(w, h));
        quad->SetColour(Colour(argb));
        return quad;
    }

    // The fixture screen in a 480 x 320 workspace, kept in proportion on wider or taller displays.
    void BuildScreen(int width, int height)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, height, 0, width);
        LatticeProjectConfiguration configuration;
        const auto addLayer = [&configuration](const char* name, int number, int renderTarget)
        {
            LayerDefinition layer;
            layer.name = AsciiString(name);
            layer.number = number;
            layer.renderTarget = renderTarget;
            configuration.m_layers[LatticeProjectConfiguration::SkuName(layer.name)] = layer;
        };
        // Layers draw in number order, so the target is filled before the quad that shows it.
        addLayer("offscreen", 0, 1);
        addLayer("main", 1, 0);
        m_manager = std::make_unique<UserInterfaceManager>();
        m_manager->SetViewportSize(float(width), float(height));
        m_manager->Init(configuration, AsciiString("~base"));

        Component* made =
            m_manager->CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("fixture"));
        ASSERT_NE(made, nullptr);
        ComponentScreenWidget* screen = static_cast<ComponentScreenWidget*>(made);
        screen->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        Set(*screen, "scaleToViewportMode", AsciiString("KeepAspect"));
        screen->SetDrawLayer(1);

        // The whole client area, whatever its shape: anchored on all four edges.
        Quad* background = MakeQuad(screen, "background", 0, 0, 480, 320, 0xFF202830u);
        Set(*background, "anchor", AsciiString("Top, Left, Right, Bottom"));

        // Corner quads keep their distance to their two edges.
        struct Corner
        {
            const char* id;
            float x, y;
            const char* anchor;
            _Vector4<float> values;
            uint32_t colour;
        };
        const Corner corners[] = {
            {"topLeft", 8, 8, "Top, Left", {8, 8, 0, 0}, 0xFFE03030u},
            {"topRight", 440, 8, "Top, Right", {0, 8, -8, 0}, 0xFF30E030u},
            {"bottomLeft", 8, 280, "Bottom, Left", {8, 0, 0, -8}, 0xFF3060F0u},
            {"bottomRight", 440, 280, "Bottom, Right", {0, 0, -8, -8}, 0xFFF0E030u},
        };
        for (const Corner& c : corners)
        {
            Quad* quad = MakeQuad(screen, c.id, c.x, c.y, 32, 32, c.colour);
            Set(*quad, "anchor", AsciiString(c.anchor));
            quad->SetAnchorValues(c.values);
        }

        // A column whose children stack from the top inside its margins.
        Quad* column = MakeQuad(screen, "column", 56, 48, 72, 224, 0xFFD8D8D8u);
        column->SetLayoutMargins(PlinthRectangleT<float>(4, 4, 4, 4));
        const uint32_t rows[] = {0xFFC04040u, 0xFF40C040u, 0xFF4040C0u};
        const float rowHeights[] = {40, 56, 32};
        for (int i = 0; i < 3; ++i)
        {
            Quad* row = MakeQuad(column, "row", 0, 0, 10, rowHeights[i], rows[i]);
            Set(*row, "dock", AsciiString("Top"));
        }

        // A quarter of the client area in each direction, placed by percentage.
        Quad* percent = MakeQuad(screen, "percent", 0, 0, 10, 10, 0xFF20A0A0u);
        Set(*percent, "percentageSizeEnabledX", true);
        Set(*percent, "percentageSizeEnabledY", true);
        Set(*percent, "percentageSize", _Vector2<float>(25, 25));
        Set(*percent, "percentagePositionEnabledX", true);
        Set(*percent, "percentagePositionEnabledY", true);
        Set(*percent, "percentagePosition", _Vector2<float>(30, 15));

        // A turned panel that clips a stripe running past its edges.
        Quad* turned = MakeQuad(screen, "turned", 310, 70, 100, 70, 0xFFA0A0A0u);
        turned->SetOriginFromCenter(true);
        turned->SetRotation(ComponentRotation(0, 0, 20));
        MakeQuad(turned, "stripe", -30, 25, 160, 20, 0xFFD020D0u);

        // Colour and alpha come down from the parent; without inheriting, only the alpha does.
        Quad* tint = MakeQuad(screen, "tint", 150, 200, 90, 60, 0xA0FF8000u);
        MakeQuad(tint, "tinted", 8, 8, 36, 44, 0xFFFFFFFFu);
        Quad* alphaOnly = MakeQuad(tint, "alphaOnly", 48, 8, 36, 44, 0xFFFFFFFFu);
        alphaOnly->SetInheritColour(false);

        // A checker and a turned square rendered into the target, shown by a quad beside it.
        SmartPtr<Texture> checker(m_manager->GetPlaceholderTexture(0).GetPtr());
        ComponentRenderTarget* target = m_manager->CreateComponent<ComponentRenderTarget>(screen, AsciiString("target"));
        target->SetPosition(_Vector3<float>(250, 200, 0));
        target->SetSize(_Vector2<float>(64, 64));
        target->SetRenderTargetLayerName(AsciiString("offscreen"));
        MakeQuad(target, "checker", 0, 0, 64, 64, 0xFFFFFFFFu)->SetTexture(checker);
        Quad* diamond = MakeQuad(target, "diamond", 32, 32, 30, 30, 0xFFFF3030u);
        diamond->SetOriginFromCenter(true);
        diamond->SetRotation(ComponentRotation(0, 0, 45));
        Quad* shown = MakeQuad(screen, "shown", 330, 200, 64, 64, 0xFFFFFFFFu);
        shown->SetLayerTexture(m_manager->GetComponentDrawLayer(0));

        // The three effects over the checker.
        m_effects[0].reset(m_manager->GetBoostColourEffect());
        m_effects[1].reset(m_manager->GetMultiplyAlphaEffect());
        m_effects[2].reset(m_manager->GetGrayScaleEffect());
        ASSERT_TRUE(m_effects[0] && m_effects[1] && m_effects[2]);
        m_effects[0]->m_propertyList.GetProperty("addColourValue_R")->Value<float>() = 0.4f;
        m_effects[0]->m_propertyList.GetProperty("addColourValue_B")->Value<float>() = 0.2f;
        const uint32_t effectColours[3] = {0xFFFFFFFFu, 0x80FF8080u, 0xFFFF8040u};
        for (int i = 0; i < 3; ++i)
        {
            Quad* quad = MakeQuad(screen, "effect", 150 + float(i) * 44, 150, 40, 40, effectColours[i]);
            quad->SetTexture(checker);
            quad->SetEffect(m_effects[i].get());
        }

        m_manager->GetRootComponent()->AddChild(screen, GameCore::HierarchyChangeReason::Detach);
        screen->FinishLoading(true);
    }

    void DrawFrame(int width, int height)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int layer = 0; layer < 12; ++layer)
            m_manager->Draw(layer);
        m_manager->DrawComponentBounds();
        glFinish();
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
    std::unique_ptr<DrawEffectContainer> m_effects[3];
};

TEST_F(ScreenDrawing, TheFixtureScreenAtEachDisplaySize)
{
    struct Size
    {
        int width, height;
    };
    const Size sizes[] = {{480, 320}, {568, 320}, {1024, 768}};
    for (const Size& size : sizes)
    {
        BuildScreen(size.width, size.height);
        if (HasFatalFailure())
            return;
        // Layout settles over the first frames: percentages and anchors, then the docks inside
        // what they placed; the render target takes its bounds in an update, its texture at a draw.
        for (int frame = 0; frame < 4; ++frame)
        {
            Timing::Update();
            m_manager->Update(0.016f);
            DrawFrame(size.width, size.height);
        }
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::string name = "screen_" + std::to_string(size.width) + "x" + std::to_string(size.height);
        const Testing::FrameCheck check{.width = size.width, .height = size.height, .tolerance = 3, .updatable = true};
        EXPECT_EQ(Testing::CompareWithGolden(__FILE__, name, check), "") << name;
        ResetManager();
    }
}
} // namespace
