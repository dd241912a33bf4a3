#pragma once

// A shipped screen shown on its own over the shipped layout at one of the game's display sizes and
// compared with a golden image: the fixture the screens' golden tests without a game share.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/timing.h"
#include "engine/render/render_test_context.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/sprite_frame_source.h"
#include "game/screens/screens_interface_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace ScreensTest
{
struct DisplaySize
{
    int width, height;
    std::string Suffix() const { return "_" + std::to_string(width) + "x" + std::to_string(height); }
};

// The three sizes the game runs at.
inline constexpr DisplaySize c_displaySizes[] = {{480, 320}, {568, 320}, {1024, 768}};

inline SmartPtr<Lattice::DataSource>& Source(const char* name)
{
    return Lattice::DataSourceManager::GetInstance().GetSource(AsciiString(name));
}

class ShippedScreenGolden : public ::testing::Test
{
protected:
    static constexpr auto& Context = Testing::SharedContext<1024, 768>;

    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = Testing::MountBuiltContent(0xC9u);
        InstallInterface();
        UIComponentAnimation::InstallFactory();
        InstallScreenLoading();
    }
    void TearDown() override
    {
        Reset();
        Lattice::SetSpriteFrameSource(Lattice::SpriteFrameSource());
        FileManager::GetInstance()->RemoveSystem(m_content);
    }
    void Reset()
    {
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
    }
    // A fresh manager at that size with empty data sources, for the test to fill before it
    // displays its screen.
    ::testing::AssertionResult Start(const DisplaySize& size)
    {
        DisplayManager::GetInstance()->SetWindowSize(0, size.height, 0, size.width);
        Lattice::DataSourceManager::GetInstance().Destroy();
        return OpenManager(m_manager, size.width, size.height);
    }
    Component* Display(const char* screen)
    {
        if (m_manager->DisplayScreen(AsciiString(screen)) == nullptr)
            return nullptr;
        Frames(5);
        return m_manager->GetLoadedScreen(AsciiString(screen));
    }
    void Frames(int count)
    {
        for (int i = 0; i < count; ++i)
        {
            Timing::Update();
            m_manager->Update(1.0f / 60.0f);
        }
    }
    std::string Check(const std::string& name, const DisplaySize& size)
    {
        DrawLayers(*m_manager, Context().GetFrameBuffer(), size.width, size.height, 0.08f, 0.09f, 0.13f);
        const Testing::FrameCheck check{.width = size.width, .height = size.height, .tolerance = 3, .updatable = true};
        return Testing::CompareWithGolden(__FILE__, name, check);
    }

    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
};
} // namespace ScreensTest
