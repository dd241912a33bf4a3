/*
 * Checks event delivery and keyed values through the public interface, using a recorder that logs
 * each call and can edit the listener lists while it is being called. The tests share the one
 * process-wide manager and register recorders that live on the stack. Each test therefore has to
 * end with its recorders unregistered, or a later trigger would call into a destroyed object.
 */
#include "engine/core/event.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Plinth::Event;
using Plinth::EventManager;

namespace
{
// Records what it receives and can change the listener lists from inside a dispatch.
struct Recorder
{
    std::vector<std::string> calls;
    const char* tag = "";
    Recorder* addOnCall = nullptr;
    bool removeSelfOnCall = false;
    const char* channel = "";

    // Logs first, then removes itself, then adds the other recorder, so the call counts even when
    // the recorder drops out during it. Clearing addOnCall limits the addition to one call.
    void OnEvent(const Event& event)
    {
        calls.push_back(std::string(tag) + ":" + event.GetName());
        if (removeSelfOnCall)
            EventManager::GetInstance()->RemoveListener(channel, Listener());
        if (addOnCall != nullptr)
        {
            EventManager::GetInstance()->AddListener(channel, addOnCall->Listener());
            addOnCall = nullptr;
        }
    }

    // Builds a new delegate each time. Removal passes a different delegate object than
    // registration did, so the tests rely on delegates matching by the object and method they
    // bind.
    EventManager::Listener Listener() { return EventManager::Listener(this, &Recorder::OnEvent); }
};
} // namespace

TEST(NamedEvents, NamesFoldCaseAndListenersRunInOrder)
{
    Recorder first{{}, "first"};
    Recorder second{{}, "second"};
    EventManager* manager = EventManager::GetInstance();
    manager->AddListener("SyncPoint", first.Listener());
    manager->AddListener("syncpoint", second.Listener());

    Event("SYNCPOINT").Trigger();
    // No listener has this name, so the one entry expected below must come from the first trigger.
    Event("somethingelse").Trigger();

    EXPECT_EQ(first.calls, (std::vector<std::string>{"first:SYNCPOINT"}));
    EXPECT_EQ(second.calls, (std::vector<std::string>{"second:SYNCPOINT"}));

    manager->RemoveListener("SYNCpoint", first.Listener());
    manager->RemoveListener("syncpoint", second.Listener());
    Event("syncpoint").Trigger();
    EXPECT_EQ(first.calls.size(), 1u);
    EXPECT_EQ(second.calls.size(), 1u);
}

TEST(NamedEvents, ChangesDuringDispatchTakeEffectAfterIt)
{
    Recorder late{{}, "late"};
    Recorder selfRemover{{}, "self"};
    selfRemover.removeSelfOnCall = true;
    selfRemover.channel = "update_progress";
    selfRemover.addOnCall = &late;
    Recorder after{{}, "after"};

    EventManager* manager = EventManager::GetInstance();
    manager->AddListener("update_progress", selfRemover.Listener());
    manager->AddListener("update_progress", after.Listener());

    Event("update_progress").Trigger();
    // The self-remover ran once, the listener it added was not called by this dispatch, and the
    // listener behind it still ran.
    EXPECT_EQ(selfRemover.calls.size(), 1u);
    EXPECT_TRUE(late.calls.empty());
    EXPECT_EQ(after.calls.size(), 1u);

    // The second dispatch sees the edited list: the self-remover stays at 1 call, the late
    // recorder gets its first and the last one reaches 2.
    Event("update_progress").Trigger();
    EXPECT_EQ(selfRemover.calls.size(), 1u);
    EXPECT_EQ(late.calls.size(), 1u);
    EXPECT_EQ(after.calls.size(), 2u);

    manager->RemoveListener("update_progress", late.Listener());
    manager->RemoveListener("update_progress", after.Listener());
}

TEST(NamedEvents, RemovingAnUnknownNameIsIgnored)
{
    Recorder nobody{{}, "nobody"};
    EventManager::GetInstance()->RemoveListener("never-registered", nobody.Listener());
    Event("never-registered").Trigger();
    EXPECT_TRUE(nobody.calls.empty());
}

TEST(NamedEvents, KeyedValues)
{
    Event event("PendingPurchase");
    event.SetValue("gems", 5);
    event.SetValue("Provider", "store");
    event.SetValue("negative", -42);
    // Null text still creates an entry: the key is present below, yet reads as "".
    event.SetValue("nulltext", static_cast<const char*>(nullptr));

    // Keys fold case; integers keep their decimal text but are not strings.
    EXPECT_TRUE(event.HasValue("GEMS"));
    EXPECT_TRUE(event.IsInt("gems"));
    EXPECT_EQ(event.GetInt("gems"), 5);
    EXPECT_STREQ(event.GetString("gems"), "");
    EXPECT_STREQ(event.AsString("gems")._GetPtr(), "5");
    EXPECT_EQ(event.GetInt("negative"), -42);

    EXPECT_FALSE(event.IsInt("provider"));
    EXPECT_STREQ(event.GetString("provider"), "store");
    EXPECT_EQ(event.GetInt("provider"), 0);
    EXPECT_STREQ(event.AsString("PROVIDER")._GetPtr(), "store");

    EXPECT_TRUE(event.HasValue("nulltext"));
    EXPECT_STREQ(event.GetString("nulltext"), "");

    EXPECT_FALSE(event.HasValue("missing"));
    EXPECT_STREQ(event.GetString("missing"), "");
    EXPECT_EQ(event.GetInt("missing"), 0);
    EXPECT_STREQ(event.AsString("missing")._GetPtr(), "");
    // Starts as a non-null pointer that is never dereferenced, so finding null afterwards proves
    // that a failed lookup writes its result.
    const Plinth::EventValue* value = reinterpret_cast<const Plinth::EventValue*>(&event);
    EXPECT_FALSE(event.GetValue("missing", &value));
    EXPECT_EQ(value, nullptr);

    // A later value of another kind replaces the earlier one under the same key.
    event.SetValue("gems", "many");
    EXPECT_FALSE(event.IsInt("gems"));
    EXPECT_STREQ(event.GetString("gems"), "many");

    // Asserts rather than expects, because the next line dereferences the pointer. The integer is
    // parsed back from "-42" and then converted to float.
    ASSERT_TRUE(event.GetValue("negative", &value));
    EXPECT_FLOAT_EQ(value->GetFloat(), -42.0f);

    Event copy("other");
    // Assignment replaces the name along with the values, so nothing of "other" remains.
    copy = event;
    EXPECT_STREQ(copy.GetName(), "PendingPurchase");
    EXPECT_STREQ(copy.GetString("gems"), "many");
}
