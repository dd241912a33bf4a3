#pragma once

// What the modifier tests share: a running UI manager with one screen, a visual target under it,
// and frames of a chosen length through the manager's own update pass.
#include "engine/core/timing.h"
#include "engine/ui/animation/modifiers/ui_modifier.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/component_visual.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

namespace ModifierTest
{
using namespace Plinth;
using namespace Plinth::Lattice;

// Public, so the tables' cases can reach it.
class Fixture : public ::testing::Test
{
public:
    void SetUp() override
    {
        manager.Init(LatticeProjectConfiguration(), AsciiString("~base"));
        ASSERT_NE(manager.GetRootComponent(), nullptr);
        // The manager runs once per engine frame; the first frame count is the one it starts at.
        Timing::Update();
        screen = manager.CreateComponent<ComponentScreen>(manager.GetRootComponent(), AsciiString("Screen"));
        ASSERT_NE(screen, nullptr);
        target = manager.CreateComponent<ComponentVisual>(screen, AsciiString("Target"));
        ASSERT_NE(target, nullptr);
    }

    void Frame(float dt = 1.0f / 60.0f)
    {
        Timing::Update();
        manager.Update(dt);
    }
    void Frames(int count, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < count; ++i)
            Frame(dt);
    }

    template <typename T>
    T* Make(Component* parent, const char* id)
    {
        return manager.CreateComponent<T>(parent, AsciiString(id));
    }

    template <typename T>
    UIPropertyMapEntry<T>* Entry(Component* c, const char* name)
    {
        return c->GetPropertyMap().GetProperty<T>(AsciiString(name));
    }
    // What the property shows now (a modifier's value while one is active).
    template <typename T>
    T Shown(Component* c, const char* name)
    {
        UIPropertyMapEntry<T>* entry = Entry<T>(c, name);
        EXPECT_NE(entry, nullptr) << name;
        return entry ? entry->GetValue() : T();
    }
    template <typename T>
    T Stored(Component* c, const char* name)
    {
        UIPropertyMapEntry<T>* entry = Entry<T>(c, name);
        EXPECT_NE(entry, nullptr) << name;
        return entry ? entry->GetUnmodifiedValue() : T();
    }
    template <typename T>
    void Set(Component* c, const char* name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = Entry<T>(c, name);
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(value);
    }

    UserInterfaceManager manager;
    ComponentScreen* screen = nullptr;
    ComponentVisual* target = nullptr;
};
} // namespace ModifierTest
