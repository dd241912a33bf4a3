#include "engine/shell/engine_interfaces.h"

#include "engine/core/string_table.h"
#include "engine/image/texture_loader.h"
#include "engine/platform/keyboard.h"
#include "engine/platform/ui_input_hooks.h"
#include "engine/resources/arabic_string_shaper.h"
#include "engine/resources/vector_image_texture.h"
#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/ui_animation.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/ui_builtin_callbacks.h"

#include <gtest/gtest.h>

#include <string>

TEST(EngineInterfaces, StartUpFillsEveryInterfaceAndNamesTheOnesLeftEmpty)
{
    Plinth::StringTable::SetRightToLeftShaper(nullptr);
    Plinth::StringTable::SetDeviceLanguageSource(nullptr);
    Plinth::TextureLoader::SetVectorImageReader(nullptr);
    Plinth::SetUserInterfaceInputHooks(Plinth::UserInterfaceInputHooks());
    Plinth::ComponentDefinition::SetXmlReader(nullptr);
    Plinth::Lattice::SetUIAnimationFactory(nullptr);

    testing::internal::CaptureStderr();
    Plinth::RegisterEngineInterfaces();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(Plinth::StringTable::GetRightToLeftShaper(), Plinth::ArabicStringShaper::GetInstance());
    EXPECT_NE(Plinth::StringTable::GetDeviceLanguageSource(), nullptr);
    EXPECT_EQ(Plinth::TextureLoader::GetVectorImageReader(), &Plinth::TextureFileFormat::SVGFormat::Read);
    // Input reaches the user interface through the running manager.
    const Plinth::UserInterfaceInputHooks& hooks = Plinth::GetUserInterfaceInputHooks();
    EXPECT_NE(hooks.BeginHandleInput, nullptr);
    EXPECT_NE(hooks.HandleInput, nullptr);
    EXPECT_NE(hooks.EndHandleInput, nullptr);
    EXPECT_EQ(log.find("user-interface input"), std::string::npos) << log;
    EXPECT_EQ(log.find("shaper"), std::string::npos) << log;
    EXPECT_EQ(log.find("vector-image"), std::string::npos) << log;
    EXPECT_NE(Plinth::ComponentDefinition::GetXmlReader(), nullptr);
    EXPECT_EQ(log.find("component definition"), std::string::npos) << log;
    // Components get their animations from the animation library.
    EXPECT_NE(Plinth::Lattice::GetUIAnimationFactory(), nullptr);
    EXPECT_EQ(log.find("UI animation factory"), std::string::npos) << log;

    // Scripts' built-in callbacks come with the widgets, and their sound cues go to the game.
    EXPECT_NE(Plinth::UserInterfaceManager::GetBuiltInCallbackRegistration(), nullptr);
    EXPECT_NE(Plinth::Lattice::GetSoundCuePlayer(), nullptr);
    EXPECT_EQ(log.find("UI built-in script callbacks"), std::string::npos) << log;
    EXPECT_EQ(log.find("UI script sound cues"), std::string::npos) << log;

    // The text widgets tell the keyboard where a field is; until they exist, start-up says so too.
    EXPECT_NE(log.find("Engine interface left empty: text-input field rectangle"), std::string::npos) << log;

    Plinth::TextInputFieldHooks fields;
    fields.GetRect = [](Plinth::TextInputField*) { return Plinth::TextInputFieldRect(); };
    Plinth::SetTextInputFieldHooks(fields);
    testing::internal::CaptureStderr();
    Plinth::RegisterEngineInterfaces();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    Plinth::SetUserInterfaceInputHooks(Plinth::UserInterfaceInputHooks());
    Plinth::SetTextInputFieldHooks(Plinth::TextInputFieldHooks());
}
