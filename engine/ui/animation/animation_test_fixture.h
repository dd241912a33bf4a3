#pragma once

// What the animation tests share: a running UI manager for the queues, components with typed
// properties, and a script trigger that logs the lines it is asked to run.
#include "engine/ui/animation/ui_component_animation.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace AnimationTest
{
using namespace Plinth;

inline std::vector<std::string>*& ScriptLog()
{
    static std::vector<std::string>* s_log = nullptr;
    return s_log;
}

// Each line logs "caller:name" plus its parameters after colons, and lets the script go on.
inline unsigned int LogLine(Component* caller, const UIEventCommand::Name& name, const UIEventCommand::Params& params)
{
    std::string line = caller ? caller->GetId()._GetPtr() : "(none)";
    line += ":";
    line += name.GetValue()._GetPtr();
    for (const UIEventCommand::Param& param : params)
    {
        line += ":";
        line += param.GetValue()._GetPtr();
    }
    if (ScriptLog())
        ScriptLog()->push_back(line);
    return 0;
}

class Fixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        UIComponentAnimation::InstallFactory();
        ScriptLog() = &log;
        Lattice::SetUICallbackTrigger(&LogLine);
        manager = MakeManager();
    }
    // A test of what the interface tells a connected editor makes a manager that reports one.
    virtual UserInterfaceManager* MakeManager() { return new UserInterfaceManager(); }
    void TearDown() override
    {
        for (Component* root : roots)
            GameCore::DestroyEntity(root);
        roots.clear();
        delete manager;
        manager = nullptr;
        Lattice::SetUICallbackTrigger(nullptr);
        ScriptLog() = nullptr;
    }

    Component* Make(const char* id, Component* parent = nullptr)
    {
        Component* c = GameCore::CreateEntity<Component>();
        c->SetId(AsciiString(id));
        if (parent)
            parent->AddChild(c, GameCore::HierarchyChangeReason::Insert);
        else
            roots.push_back(c);
        return c;
    }
    template <typename T>
    UIPropertyMapEntry<T>* Property(Component* c, const char* name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = nullptr;
        c->GetPropertyMap().SetProperty<T>(UIPropertyMap::Name(name), value, &entry);
        return entry;
    }
    template <typename T>
    T Value(Component* c, const char* name)
    {
        return c->GetPropertyMap().GetProperty<T>(AsciiString(name))->GetValue();
    }
    UIComponentAnimation* Add(Component* c, const char* name, int loop = 0, const char* next = "")
    {
        return UIComponentAnimation::FromAnimation(
            c->AddAnimation(Component::AnimationName(name), loop, AsciiString(next)));
    }
    // A float track of keyframes (millis, value), linear.
    static UIAnimationTrack<float>& FloatTrack(UIComponentAnimation& animation, const char* property,
                                              std::initializer_list<std::pair<uint32_t, float>> keys)
    {
        UIAnimationTrack<float>& track = animation.GetOrCreateAnimationTrack<float>(AsciiString(property));
        for (const auto& key : keys)
        {
            track.GetData().AddKeyFrame(UIValueKeyFrame<float>(key.first, key.second, UIAnimationLerp::Linear));
            animation.GetData().KeyframeAdded(key.first);
        }
        return track;
    }
    static void Event(UIComponentAnimation& animation, float seconds, const char* command)
    {
        animation.GetData().AddKeyframeEvent(seconds, {UIEventCommand(AsciiString(command), {})});
    }
    void RunQueues() { manager->GetDeferredWork().RunScenePasses(); }

    UserInterfaceManager* manager = nullptr;
    std::vector<Component*> roots;
    std::vector<std::string> log;
};
} // namespace AnimationTest
