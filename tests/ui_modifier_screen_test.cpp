// Modifiers from a screen's source to the frame: the screen compiler types their properties through
// the shipped component definitions, the loaded screen's modifiers start by themselves at their
// first update, and what they write shows over values that stay stored as loaded.

#include "engine/core/file.h"
#include "engine/core/timing.h"
#include "engine/ui/animation/modifiers/ui_modifier_periodic.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/serialized_screen_file.h"
#include "engine/ui/definitions/ui_project_fixture.h"
#include "tools/screen_compiler/screen_compiler.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace
{
using namespace Plinth;

// The three modifiers cover three cases: Spin and Wave leave enabled alone and should start
// unaided, while Idle sets it to false and must stay still. The numbers are chosen for a check at
// 0.5 s: a turn lasting 2 s is then a quarter done, and a wave of 3.1415927 radians a second
// stands at sin(pi / 2) = 1.
const char* const c_spinner = R"(<screen Id="Spinner" version="1.0">
  <component type="ComponentVisual" Id="Wheel">
    <property name="position" value="10,20,0"/>
    <property name="rotation" value="0,0,5"/>
    <component type="UIModifierRotate" Id="Spin"><property name="animationTime" value="2"/></component>
    <component type="UIModifierSineWave" Id="Wave">
      <property name="axis" value="Y"/>
      <property name="frequency" value="3.1415927"/>
    </component>
    <component type="UIModifierShake" Id="Idle"><property name="enabled" value="false"/></component>
  </component>
</screen>)";

// Cuts this source's own path at its last "tests/" and goes on from there, so an earlier folder of
// that name higher up does not mislead it. The path is the one the compiler was given, so a
// relative one only works from the folder the build ran in.
std::string ContentComponents()
{
    std::string path = __FILE__;
    return path.substr(0, path.rfind("tests/")) + "content/ui/components";
}

class ModifierScreen : public UIProjectFixture::Project
{
protected:
    // The definitions must be written before the compiler's manager starts, as the property types
    // come from them. That manager lives in a scope of its own and is destroyed before Start, so
    // the test's manager meets only the compiled bytes.
    void SetUp() override
    {
        Project::SetUp();
        for (const auto& file : std::filesystem::directory_iterator(ContentComponents()))
        {
            std::ifstream in(file.path(), std::ios::binary);
            std::stringstream text;
            text << in.rdbuf();
            Write("ui/components/" + file.path().filename().string(), text.str());
        }
        Mount();
        {
            UserInterfaceManager compiler;
            ASSERT_EQ(compiler.Init("ui/SkuLayout.xml", AsciiString("~base")), 0);
            std::string bytes;
            std::string message;
            ASSERT_TRUE(ScreenCompiler::Compile(c_spinner, bytes, message)) << message;
            Write("ui/screens/Spinner.uiscreen", bytes);
            compiler.Destroy();
        }
        Start();
        Timing::Update();
    }
    void TearDown() override
    {
        delete m_definition;
        Project::TearDown();
    }

    // Answers null when the file, its data or the made component's type is not as expected, which
    // the test asserts on. The fixture keeps a single definition, so a test calls this once.
    ComponentScreen* Build()
    {
        File file("ui/screens/Spinner.uiscreen", FileOpenMode::Read, 0);
        if (!file.Load())
            return nullptr;
        Lattice::Serialization::SerializedScreenFileReader reader(file.Data(), file.Size());
        // Stored in the fixture before loading, so TearDown deletes it even when the load fails.
        m_definition = ComponentInstantiationDefinition::NewScreen();
        if (!m_definition->LoadFromSerializedData(reader))
            return nullptr;
        Component* made = m_manager->CreateComponent_Internal(m_manager->GetRootComponent(), m_definition);
        return Component::TryCast<ComponentScreen>(made);
    }

    ComponentInstantiationDefinition* m_definition = nullptr;
};

TEST_F(ModifierScreen, ALoadedScreensModifiersStartByThemselvesAndWriteOverTheStoredValues)
{
    ComponentScreen* screen = Build();
    ASSERT_NE(screen, nullptr);
    Component* wheel = screen->GetComponent(AsciiString("Wheel"));
    ASSERT_NE(wheel, nullptr);
    auto* spin = Component::TryCast<Lattice::UIModifierRotate>(wheel->GetComponent(AsciiString("Spin")));
    auto* wave = Component::TryCast<Lattice::UIModifierSineWave>(wheel->GetComponent(AsciiString("Wave")));
    auto* idle = Component::TryCast<Lattice::UIModifierShake>(wheel->GetComponent(AsciiString("Idle")));
    ASSERT_NE(spin, nullptr);
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(idle, nullptr);
    EXPECT_EQ(wave->GetAxis(), Lattice::UIModifierSineWave::Axis::Y);

    // Half a second: a quarter turn, and the wave at its crest.
    for (int i = 0; i < 4; ++i)
    {
        Timing::Update();
        // Four steps of 0.125 s make exactly 0.5 s, as both numbers are exact in binary.
        m_manager->Update(0.125f);
    }
    EXPECT_TRUE(spin->IsActive());
    EXPECT_TRUE(wave->IsActive());
    EXPECT_FALSE(idle->IsActive());
    const UIPropertyMapEntry<ComponentRotation>* rotation =
        wheel->GetPropertyMap().GetProperty<ComponentRotation>(AsciiString("rotation"));
    const UIPropertyMapEntry<_Vector3<float>>* position =
        wheel->GetPropertyMap().GetProperty<_Vector3<float>>(AsciiString("position"));
    ASSERT_NE(rotation, nullptr);
    ASSERT_NE(position, nullptr);
    // The stored 5 degrees plus 360 * 0.5 / 2 = 90 make 95: the modifier adds to the loaded value
    // instead of replacing it.
    EXPECT_NEAR(rotation->GetValue().z, 95.0f, 1e-3f);
    // The stored 20 plus the crest's 10. The screen names no amplitude, so the 10 comes from the
    // modifier's defaults.
    EXPECT_NEAR(position->GetValue().y, 30.0f, 1e-3f);
    // The wave runs along Y alone, so x still shows what the screen loaded.
    EXPECT_FLOAT_EQ(position->GetValue().x, 10.0f);
    EXPECT_FLOAT_EQ(rotation->GetUnmodifiedValue().z, 5.0f);
    EXPECT_FLOAT_EQ(position->GetUnmodifiedValue().y, 20.0f);
}
} // namespace
