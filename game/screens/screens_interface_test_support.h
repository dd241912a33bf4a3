#pragma once

// The set-up the screens' tests over the shipped interface share: the interface's process-wide
// parts, the loaders and builders the shipped screens load through, a manager over the shipped
// layout, and a frame of its layers drawn for a golden image.

#include "engine/render/display_manager.h"
#include "engine/render/matrix_stack.h"
#include "engine/resources/font_interface.h"
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/ui_callback.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/component_definition_xml.h"
#include "engine/ui/definitions/component_loading.h"
#include "engine/ui/definitions/project_configuration_xml.h"
#include "engine/ui/widgets/builtin_components.h"
#include "game/core/sprite_frame_cache.h"
#include "game/run/actors/weapon.h"
#include "game/screens/game_screens.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <memory>

namespace ScreensTest
{
using namespace Plinth;

// The matrices, the display, the widgets with their sprite frames, and the fonts (which keep their
// faces for the process).
inline void InstallInterface()
{
    MatrixManager::m_instance.Init();
    DisplayManager::GetInstance()->Init(nullptr, "", false);
    Lattice::InstallWidgets();
    Kelm::InstallSpriteFrameSource();
    FontInterface* fonts = FontInterface::GetInstance();
    if (!fonts->IsInitialized())
        fonts->Initialize(1.0f, 1.0f, TextureAtlasTextureMode_AL88);
}

// The definitions, the project's configuration and the loading the shipped screens are read
// through, and the game's own components.
inline void InstallScreenLoading()
{
    ComponentDefinitionXml::Install();
    LatticeProjectConfigurationXml::Install();
    UILoading::Install();
    ScreensRegisterComponentBuilders();
}

// All the menu's screens need: the interface, the screens' loading, their animations, their
// buttons' callbacks, and the weapons the menu lists.
inline ::testing::AssertionResult InstallMenuInterface()
{
    InstallInterface();
    InstallScreenLoading();
    UIComponentAnimation::InstallFactory();
    Lattice::SetUICallbackTrigger(&Lattice::UICallbackRegistry::TriggerUICallback);
    if (!Weapon::LoadContent())
        return ::testing::AssertionFailure() << "the weapons do not load";
    return ::testing::AssertionSuccess();
}

// A manager over the shipped layout at that size, on the layout's SKU as the game picks it (the
// tablet's at 1024x768, the wide phone's past 480 units across), styled as the game styles it.
inline ::testing::AssertionResult OpenManager(std::unique_ptr<UserInterfaceManager>& manager, int width, int height)
{
    manager = std::make_unique<UserInterfaceManager>();
    manager->SetViewportSize(float(width), float(height));
    const bool tablet = width == 1024 && height == 768;
    const int status = manager->Init("SkuLayout.xml", AsciiString(Lattice::ChooseStartupSkuName(tablet, float(width))));
    if (status != 0)
        return ::testing::AssertionFailure() << "the shipped layout does not load: " << status;
    manager->LoadComponentStyleSet("ui/styles/Game.lss");
    return ::testing::AssertionSuccess();
}

// The manager's layers drawn into the frame buffer over a plain colour, finished for reading.
inline void DrawLayers(UserInterfaceManager& manager, GLuint frameBuffer, int width, int height, float red,
                       float green, float blue)
{
    glBindFramebuffer(GL_FRAMEBUFFER, frameBuffer);
    glViewport(0, 0, width, height);
    glClearColor(red, green, blue, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    for (int layer = 0; layer < 12; ++layer)
        manager.Draw(layer);
    glFinish();
}
} // namespace ScreensTest
