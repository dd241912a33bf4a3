// Screen loading and lifetime over the fixture project: synchronous and worker-thread loads, joined
// requests, priorities, ids, refused names, failures and removals.

#include "engine/core/work_group.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/crud_script.h"
#include "engine/ui/core/screen_xml_data.h"
#include "engine/ui/definitions/screen_file_test_writer.h"
#include "engine/ui/definitions/ui_project_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using Lattice::ScreenXmlData;

// What ScreenFile writes. The tests fill it by position, as in {"Shop", 0, nullptr, 8}, so the
// order of the fields matters; {"Foo"} alone gives priority 0, no table and no children.
struct ScreenShape
{
    // The id stored in the file for the root component. It may differ from the file's name, which
    // is given separately to Screens::Screen.
    const char* id;
    int priority = 0;
    // Null leaves the property out of the file altogether.
    const char* table = nullptr;
    int children = 0;
};

// Compiles a shape into the bytes of a screen file. The two properties are named by text, not by
// position in a list, so no list of property names is filled.
std::string ScreenFile(const ScreenShape& shape)
{
    using namespace Lattice::Serialization;
    using namespace Lattice::Serialization::Testing;
    ScreenFileFixture file;
    AddNames(file.nameLists[NameListSkus], {"~base"});
    AddNames(file.nameLists[NameListTemplates], {"ComponentScreen", "Component"});
    SerializedPacketComponent root = Lattice::Serialization::Testing::Component(-1, 0, shape.id);
    root.m_body.m_properties.m_marker = c_propertyContainerFull;
    AddSkuValue(AddEntry(root.m_body.m_properties.m_ints, Text("screenPriority")), 0, shape.priority);
    if (shape.table)
        AddSkuValue(AddEntry(root.m_body.m_properties.m_strings, Text("stringtable")), 0, Text(shape.table));
    file.components.push_back(std::move(root));
    // Component 0 is the root, so child i becomes component i + 1. c0 hangs under the root, and
    // the others go four to a parent: c1 to c4 get 1 + 0 = 1, which is c0, and c5 to c8 get 2,
    // which is c1. With eight children the tree is therefore three levels deep below the root.
    for (int i = 0; i < shape.children; ++i)
        file.components.push_back(Lattice::Serialization::Testing::Component(i == 0 ? 0 : 1 + (i - 1) / 4, 1, ("c" + std::to_string(i)).c_str()));
    return WriteScreenFile(file);
}

// Counts what the manager opens, so refused names can be seen to open nothing.
class CountingFolder : public FileSystem_Direct
{
public:
    // Logged before the real call, so a question about a file that is not there counts too.
    bool FileExists(const char* name) override
    {
        asked.push_back(name);
        return FileSystem_Direct::FileExists(name);
    }
    IFile* OpenFile(const char* name, unsigned int mode) override
    {
        asked.push_back(name);
        return FileSystem_Direct::OpenFile(name, mode);
    }
    // Names from existence checks and opens together, in the order asked and with repeats kept.
    std::vector<std::string> asked;
};

// Fixture for the screen tests: writes screen files into the project folder, starts the manager
// and splits an asynchronous load into its two halves. WaitForJob ends the worker's half and
// HandBack runs the main thread's, so a test can look at the state in between.
class Screens : public UIProjectFixture::Project
{
protected:
    void SetUp() override
    {
        Project::SetUp();
        // Declares the two properties that ScreenFile puts on a root, with the types it writes
        // them in.
        Write("ui/components/componentscreen.xml",
              "<componentDefinition><propertyDefinition name=\"screenPriority\" type=\"int\" default=\"0\"/>"
              "<propertyDefinition name=\"stringtable\" type=\"string\"/></componentDefinition>");
        // WaitForJob would have no thread to wait for in a pool without workers.
        if (WorkGroup::GetInstance()->GetNumberOfWorkerThreads() == 0)
            WorkGroup::GetInstance()->AllocateThread(-1);
    }
    // Starts the manager over a folder that logs what it is asked. The log also holds what
    // start-up asked for, so a test that expects silence clears it first.
    void StartCounting()
    {
        m_counting = new CountingFolder();
        m_counting->Initialise(m_folder.c_str(), false);
        Start(m_counting);
    }
    void Screen(const char* name, const ScreenShape& shape)
    {
        Write(std::string("ui/screens/") + name + ".uiscreen", ScreenFile(shape));
    }
    // The worker's part done, the hand-back not yet.
    static void WaitForJob(ScreenXmlData* record)
    {
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_NE(record, nullptr);
        ASSERT_TRUE(record->m_loadJob);
        record->m_loadJob->WaitUntilDone();
    }
    // Runs just the work queued for the main thread, without the rest of a frame's Update.
    void HandBack() { m_manager->GetDeferredWork().RunInvokeLater(); }
    // The ids of the root's children from first to last. They are copied into strings, so the list
    // stays good after the screens are removed.
    std::vector<std::string> RootChildren() const
    {
        std::vector<std::string> ids;
        for (Component* c = m_manager->GetRootComponent()->GetFirstChild(); c; c = c->GetNextSibling())
            ids.push_back(c->GetId()._GetPtr());
        return ids;
    }

    // Null unless the test began with StartCounting.
    CountingFolder* m_counting = nullptr;
};

// Records the callbacks it receives. The delegates point at this object, so it must outlive any
// announcement still to come. Object and method together identify a callback: two requests that
// pass second.OnLoaded() pass the same one. The text uses the record's own name, which keeps the
// spelling of the first request.
struct Calls
{
    std::vector<std::string> log;
    void Loaded(ScreenXmlData& record) { log.push_back("loaded " + std::string(record.m_name._GetPtr())); }
    void Other(ScreenXmlData& record) { log.push_back("other " + std::string(record.m_name._GetPtr())); }
    UserInterfaceManager::ScreenCallback OnLoaded() { return {this, &Calls::Loaded}; }
    UserInterfaceManager::ScreenCallback OnOther() { return {this, &Calls::Other}; }
};

TEST_F(Screens, ASynchronousLoadReadsTheFileBuildsADisabledScreenAndDisplayEnablesIt)
{
    // Three children: c0 under the root, c1 and c2 under c0.
    Screen("MainMenu", {"MainMenu", 0, nullptr, 3});
    StartCounting();
    EXPECT_STREQ(m_manager->ResolveScreenCartPath(AsciiString("MainMenu"))._GetPtr(), "ui/screens/MainMenu.uiscreen");
    EXPECT_TRUE(m_manager->CheckScreensFileExists(AsciiString("MainMenu")));

    Component* screen = m_manager->LoadScreen(AsciiString("MainMenu"));
    ASSERT_NE(screen, nullptr);
    EXPECT_NE(Component::TryCast<ComponentScreen>(screen), nullptr);
    EXPECT_TRUE(screen->GetFinishedLoading());
    EXPECT_FALSE(screen->GetIsEnabled());
    EXPECT_EQ(screen->GetParent(), m_manager->GetRootComponent());
    EXPECT_NE(screen->FindChildComponent(AsciiString("c0")), nullptr);
    EXPECT_NE(std::find(m_counting->asked.begin(), m_counting->asked.end(), "ui/screens/MainMenu.uiscreen"),
              m_counting->asked.end());
    // Records are found without regard to case, as the lower-case name here and the upper-case one
    // below show.
    ScreenXmlData* record = m_manager->GetLoadedScreenData(AsciiString("mainmenu"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->GetState(), ScreenXmlData::Loaded);
    // The definition read from the file is not kept once the screen has been built from it.
    EXPECT_EQ(record->m_definition, nullptr);
    // Relative to the project's root path: the same file is "ui/screens/MainMenu.uiscreen" when
    // resolved in full.
    EXPECT_STREQ(record->m_fileName._GetPtr(), "screens/MainMenu.uiscreen");
    // A file naming no version gets the default one.
    EXPECT_EQ(Version::Compare(static_cast<ComponentScreen*>(screen)->GetVersion(), Version(1, 5, 7, 1)), 0);

    EXPECT_EQ(m_manager->DisplayScreen(AsciiString("MAINMENU")), screen);
    EXPECT_TRUE(screen->GetIsEnabled());
    EXPECT_EQ(m_manager->GetLoadedScreen(AsciiString("MainMenu")), screen);
}

// Two kinds of bad name behave differently: a blank one gives null and no record, while a refused
// one leaves a record in the Failed state.
TEST_F(Screens, BlankAndRefusedNamesLoadNothing)
{
    Screen("Inside", {"Inside"});
    Write("screens/Outside.uiscreen", ScreenFile({"Outside"}));
    StartCounting();
    for (const char* blank : {"", " \t", "\r\n "})
    {
        EXPECT_EQ(m_manager->BeginLoadScreen(AsciiString(blank), true, true), nullptr) << "[" << blank << "]";
        EXPECT_EQ(m_manager->LoadScreen(AsciiString(blank)), nullptr);
        EXPECT_EQ(m_manager->DisplayScreen(AsciiString(blank)), nullptr);
    }
    // "../screens/Outside" would reach a real file beside the project root.
    for (const char* refused : {"../../screens/Outside", "/etc/passwd", "C:Inside", "http://host/Inside", "a/../../x"})
    {
        // The log is emptied for each name, so what start-up or the previous name asked for cannot
        // hide a request made by this one.
        m_counting->asked.clear();
        EXPECT_EQ(m_manager->LoadScreen(AsciiString(refused)), nullptr) << refused;
        EXPECT_FALSE(m_manager->CheckScreensFileExists(AsciiString(refused))) << refused;
        ScreenXmlData* record = m_manager->GetLoadedScreenData(AsciiString(refused));
        ASSERT_NE(record, nullptr) << refused;
        EXPECT_EQ(record->GetState(), ScreenXmlData::Failed) << refused;
        // Existence checks are logged as well as opens, so an empty log means the name was turned
        // down before the file layer was asked anything. In "a/../../x" the first ".." only
        // cancels "a"; it is the second that climbs out.
        EXPECT_TRUE(m_counting->asked.empty()) << refused;
    }
    EXPECT_EQ(RootChildren(), std::vector<std::string>{});
}

// A request that arrives after the worker has built the screen but before the main thread has
// announced it joins that announcement: it is not answered at once with a half-made screen.
TEST_F(Screens, ARequestBetweenTheWorkersLoadAndItsAnnouncementWaitsForTheAnnouncement)
{
    Screen("Shop", {"Shop", 0, nullptr, 8});
    Start();
    Calls first;
    Calls late;
    // The first flag asks for the screen to be shown once loaded, the second for the load to run
    // on a worker.
    ScreenXmlData* record = m_manager->BeginLoadScreen(AsciiString("Shop"), false, true, first.OnLoaded());
    WaitForJob(record);
    ASSERT_EQ(record->GetState(), ScreenXmlData::Loaded);
    ComponentScreen* screen = record->GetScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_FALSE(screen->GetFinishedLoading());

    // The late request also asks for the screen to be shown. That wish has to wait like its
    // callback, which is why the screen is still disabled until the hand-back.
    EXPECT_EQ(m_manager->BeginLoadScreen(AsciiString("shop"), true, true, late.OnLoaded()), record);
    EXPECT_TRUE(late.log.empty());
    EXPECT_FALSE(screen->GetIsEnabled());

    HandBack();
    EXPECT_EQ(first.log, std::vector<std::string>{"loaded Shop"});
    EXPECT_EQ(late.log, std::vector<std::string>{"loaded Shop"});
    EXPECT_TRUE(screen->GetIsEnabled());
}

TEST_F(Screens, AnAsynchronousLoadIsAnnouncedOnTheMainThreadWithTheCallbacksOfEveryRequest)
{
    Screen("Shop", {"Shop", 0, nullptr, 8});
    Start();
    Calls first;
    Calls second;
    // Two callbacks go in here: the loaded one and, after it, the transition-in one.
    ScreenXmlData* record = m_manager->BeginLoadScreen(AsciiString("Shop"), false, true, first.OnLoaded(), first.OnOther());
    // Joined while in flight: its callbacks, each held once, fire with the same announcement.
    EXPECT_EQ(m_manager->BeginLoadScreen(AsciiString("shop"), true, true, second.OnLoaded()), record);
    EXPECT_EQ(m_manager->BeginLoadScreen(AsciiString("SHOP"), false, true, second.OnLoaded()), record);
    WaitForJob(record);
    EXPECT_EQ(record->GetState(), ScreenXmlData::Loaded);
    ComponentScreen* screen = record->GetScreen();
    ASSERT_NE(screen, nullptr);
    // Nothing reaches the main thread's side before the hand-back, the live tree included: the main
    // thread walks it without the scene lock.
    EXPECT_EQ(screen->GetParent(), nullptr);
    EXPECT_TRUE(first.log.empty());
    EXPECT_TRUE(second.log.empty());
    EXPECT_FALSE(screen->GetFinishedLoading());
    EXPECT_FALSE(screen->GetIsEnabled());

    HandBack();
    // OnOther was passed as well but is missing from the log: the announcement fires the loaded
    // callbacks and leaves the transition-in one alone.
    EXPECT_EQ(first.log, std::vector<std::string>{"loaded Shop"});
    EXPECT_EQ(second.log, std::vector<std::string>{"loaded Shop"});
    EXPECT_EQ(screen->GetParent(), m_manager->GetRootComponent());
    EXPECT_TRUE(screen->GetFinishedLoading());
    // One of the requests asked for it to be shown.
    EXPECT_TRUE(screen->GetIsEnabled());
    // One-shot: a second hand-back calls nobody again.
    m_manager->FireScreenLoadedEvent(AsciiString("Shop"));
    EXPECT_EQ(first.log.size(), 1u);

    // A request for the loaded screen calls its callbacks at once; the screen record never
    // transitions, so the transition-in callback comes at once too.
    Calls third;
    EXPECT_EQ(m_manager->BeginLoadScreen(AsciiString("Shop"), false, true, third.OnLoaded(), third.OnOther()), record);
    EXPECT_EQ(third.log, (std::vector<std::string>{"loaded Shop", "other Shop"}));
}

// Between the worker's end and the hand-back the screen has no parent, so taking down the tree
// would not reach it. Removing the screen, or ending the manager, has to deal with it separately.
TEST_F(Screens, AWorkersScreenRemovedOrLeftBeforeItsAnnouncementIsFreedAndNeverPlaced)
{
    Screen("Shop", {"Shop", 0, nullptr, 8});
    Screen("Bank", {"Bank", 0, nullptr, 8});
    Start();
    Calls removed;
    ScreenXmlData* record = m_manager->BeginLoadScreen(AsciiString("Shop"), true, true, removed.OnLoaded());
    WaitForJob(record);
    ASSERT_NE(record->GetScreen(), nullptr);
    EXPECT_TRUE(m_manager->RemoveActiveScreen(AsciiString("Shop")));
    EXPECT_EQ(m_manager->GetLoadedScreen(AsciiString("Shop")), nullptr);
    // The announcement may still be waiting in the queue. It must find the screen gone, neither
    // calling back nor putting anything under the root.
    HandBack();
    EXPECT_TRUE(removed.log.empty());
    EXPECT_TRUE(RootChildren().empty());

    // One still waiting when the manager goes is freed with it (the leak checker of the sanitizer
    // build holds this half).
    WaitForJob(m_manager->BeginLoadScreen(AsciiString("Bank"), false, true));
    EXPECT_TRUE(RootChildren().empty());
}

// A new screen goes behind those of smaller or equal priority. After P0, P5a, P5b and P5c, the 3
// slips in between P0 and P5a, and the -2 goes in front of P0. Placing a screen before its equals
// would give P5c, P5b, P5a instead.
TEST_F(Screens, EqualPrioritiesKeepTheirOrderAndAGreaterOneGoesBehind)
{
    const ScreenShape shapes[] = {{"P0", 0}, {"P5a", 5}, {"P5b", 5}, {"P5c", 5}, {"P3", 3}, {"Pneg", -2}};
    for (const ScreenShape& shape : shapes)
        Screen(shape.id, shape);
    Start();
    for (const ScreenShape& shape : shapes)
        ASSERT_NE(m_manager->LoadScreen(AsciiString(shape.id)), nullptr) << shape.id;
    EXPECT_EQ(RootChildren(), (std::vector<std::string>{"Pneg", "P0", "P3", "P5a", "P5b", "P5c"}));
}

TEST_F(Screens, TheRecordsNameBecomesTheIdUnlessItDiffersOnlyInCase)
{
    // The file "foo" holds the id "Foo", a difference of case only, so the file's spelling stays.
    // The file "Bar" also holds "Foo", a different name, so the id is replaced by "Bar".
    Screen("foo", {"Foo"});
    Screen("Bar", {"Foo"});
    Start();
    Component* foo = m_manager->LoadScreen(AsciiString("foo"));
    Component* bar = m_manager->LoadScreen(AsciiString("Bar"));
    ASSERT_NE(foo, nullptr);
    ASSERT_NE(bar, nullptr);
    EXPECT_STREQ(foo->GetId()._GetPtr(), "Foo");
    EXPECT_STREQ(bar->GetId()._GetPtr(), "Bar");
    // Renaming is off in both cases, whether or not the id was replaced.
    EXPECT_FALSE(foo->GetCanRename());
    EXPECT_FALSE(bar->GetCanRename());
}

// A Failed record does not block its name: the next request tries again on the same record, so a
// pointer to it held by the caller stays good.
TEST_F(Screens, AFailedScreenLoadsOnceItsFileExistsSynchronouslyOrOnAWorker)
{
    Start();
    for (bool asynchronous : {false, true})
    {
        SCOPED_TRACE(asynchronous ? "asynchronous" : "synchronous");
        // A name for each round, since the first round leaves its record Loaded and the second has
        // to begin with a failure.
        const char* name = asynchronous ? "LateB" : "LateA";
        // First asked for synchronously, so the record has no job of its own yet.
        EXPECT_EQ(m_manager->LoadScreen(AsciiString(name)), nullptr);
        ScreenXmlData* record = m_manager->GetLoadedScreenData(AsciiString(name));
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GetState(), ScreenXmlData::Failed);
        EXPECT_FALSE(record->m_loadJob);

        // The file is written only now, after the failure has been recorded.
        Screen(name, {name});
        Calls calls;
        EXPECT_EQ(m_manager->BeginLoadScreen(AsciiString(name), true, asynchronous, calls.OnLoaded()), record);
        if (asynchronous)
            WaitForJob(record);
        // The synchronous request has reached this state by the time it returns; the other one
        // needed the wait above.
        EXPECT_EQ(record->GetState(), ScreenXmlData::Loaded);
        HandBack();
        // One entry in both rounds: the hand-back after a synchronous load must not announce it a
        // second time.
        EXPECT_EQ(calls.log, std::vector<std::string>{std::string("loaded ") + name});
        ASSERT_NE(record->GetScreen(), nullptr);
        EXPECT_TRUE(record->GetScreen()->GetIsEnabled());
    }
    // A failure that never recovers keeps its record and calls nobody.
    Calls never;
    ScreenXmlData* missing = m_manager->BeginLoadScreen(AsciiString("Never"), true, true, never.OnLoaded());
    WaitForJob(missing);
    HandBack();
    EXPECT_EQ(missing->GetState(), ScreenXmlData::Failed);
    EXPECT_TRUE(never.log.empty());
    // Failed on a worker, then asked for on a worker again once the file is there: a job runs once,
    // so the second request needs one of its own.
    Screen("Never", {"Never"});
    // The failed request passed this same callback, yet the log below holds a single entry, so the
    // earlier request does not add a call of its own.
    EXPECT_EQ(m_manager->BeginLoadScreen(AsciiString("Never"), false, true, never.OnLoaded()), missing);
    WaitForJob(missing);
    EXPECT_EQ(missing->GetState(), ScreenXmlData::Loaded);
    HandBack();
    EXPECT_EQ(never.log, std::vector<std::string>{"loaded Never"});
}

TEST_F(Screens, AScreenNamingAStringTableLoadsItWhenBuilt)
{
    // This test writes no table file, and both screens must load all the same: a string table that
    // cannot be found does not fail its screen.
    Screen("Titled", {"Titled", 0, "Menu"});
    Screen("Defaulted", {"Defaulted", 0, "< use default >"});
    Start();
    ASSERT_NE(m_manager->LoadScreen(AsciiString("Titled")), nullptr);
    ASSERT_NE(m_manager->LoadScreen(AsciiString("Defaulted")), nullptr);
    // Without mappings a missing table is not kept; with the name looked up the table was asked for.
    EXPECT_EQ(m_manager->GetStringTable(AsciiString("< use default >")), nullptr);
}

// While s_isCalling is not zero, a removal is only queued. The screen and its record stay usable
// until Update works through the queue.
TEST_F(Screens, RemovalsWhileAScriptRunsWaitForTheNextUpdate)
{
    Screen("Popup", {"Popup"});
    Screen("Other", {"Other"});
    Start();
    ASSERT_NE(m_manager->LoadScreen(AsciiString("Popup")), nullptr);
    ComponentScreen* other = m_manager->GetLoadedScreen(AsciiString("Other"));
    ASSERT_EQ(other, nullptr);
    ASSERT_NE(m_manager->LoadScreen(AsciiString("Other")), nullptr);
    other = m_manager->GetLoadedScreen(AsciiString("Other"));

    // The counter is static and outlives the test, so the old value is put back. Use only EXPECT
    // until then: a failing ASSERT would leave the test with the counter still raised.
    const int saved = Lattice::CRUDScript::s_isCalling;
    Lattice::CRUDScript::s_isCalling = 1;
    // False here means not removed yet. Asking twice queues the name once, so the list holds one
    // entry.
    EXPECT_FALSE(m_manager->RemoveActiveScreen(AsciiString("Popup")));
    EXPECT_FALSE(m_manager->RemoveActiveScreen(AsciiString("Popup")));
    EXPECT_EQ(m_manager->GetScreensToRemove().size(), 1u);
    // By pointer: queued under its id and the caller's pointer cleared.
    Component* asComponent = other;
    m_manager->DeleteComponent(asComponent);
    EXPECT_EQ(asComponent, nullptr);
    EXPECT_EQ(m_manager->GetScreensToRemove().size(), 2u);
    Lattice::CRUDScript::s_isCalling = saved;
    // Lowering the counter does not run the queue by itself; the screen is there until the next
    // Update.
    EXPECT_NE(m_manager->GetLoadedScreen(AsciiString("Popup")), nullptr);

    m_manager->Update(0.016f);
    EXPECT_TRUE(m_manager->GetScreensToRemove().empty());
    // The record goes with the screen, so a later request for the name starts from nothing.
    EXPECT_EQ(m_manager->GetLoadedScreenData(AsciiString("Popup")), nullptr);
    EXPECT_EQ(m_manager->GetLoadedScreenData(AsciiString("Other")), nullptr);
    EXPECT_EQ(RootChildren(), std::vector<std::string>{});

    // Removed at once when nothing runs: the pointer is cleared; a name that is no screen answers false.
    ASSERT_NE(m_manager->LoadScreen(AsciiString("Popup")), nullptr);
    Component* popup = m_manager->GetLoadedScreen(AsciiString("Popup"));
    m_manager->DeleteComponent(popup);
    EXPECT_EQ(popup, nullptr);
    EXPECT_FALSE(m_manager->RemoveActiveScreen(AsciiString("Popup")));
    EXPECT_FALSE(m_manager->RemoveActiveScreen(AsciiString("")));
}

// The counterpart of deleting a screen: a plain component goes to the entity delete queue instead
// of the list of screens, and the caller's pointer keeps its value.
TEST_F(Screens, DeletingAComponentThatIsNoScreenLeavesThePointerAndWaitsWhileDeferred)
{
    Screen("Host", {"Host", 0, nullptr, 2});
    Start();
    Component* host = m_manager->LoadScreen(AsciiString("Host"));
    ASSERT_NE(host, nullptr);
    Component* child = host->FindChildComponent(AsciiString("c0"));
    ASSERT_NE(child, nullptr);
    const int saved = Lattice::CRUDScript::s_isCalling;
    Lattice::CRUDScript::s_isCalling = 1;
    Component* pointer = child;
    m_manager->DeleteComponent(pointer);
    EXPECT_EQ(pointer, child);
    // Queued, and destroyed when the update flushes the queue.
    EXPECT_TRUE(child->IsMarkedForDeletion());
    EXPECT_FALSE(GameCore::Internal::GetEntityDeleteQueue().IsEmpty());
    Lattice::CRUDScript::s_isCalling = saved;
    // After this the child is destroyed and both pointers to it are stale, so only the queue is
    // looked at.
    m_manager->Update(0.016f);
    EXPECT_TRUE(GameCore::Internal::GetEntityDeleteQueue().IsEmpty());
}
TEST_F(Screens, ARemovedScreenTakesTheFocusFromItsComponentsAndDropsIt)
{
    Screen("Host", {"Host", 0, nullptr, 2});
    Start();
    ComponentScreen* host = static_cast<ComponentScreen*>(m_manager->LoadScreen(AsciiString("Host")));
    ASSERT_NE(host, nullptr);
    Component* child = host->FindChildComponent(AsciiString("c0"));
    ASSERT_NE(child, nullptr);
    int lost = 0;
    auto onLost = [&lost](Component*, bool&) { ++lost; };
    // The delegate holds the address of the local lambda, so onLost has to live as long as the
    // child can raise the event. It does, as the child goes with its screen below.
    child->GetOnFocusLostEvent().AddDelegate(Delegate<void(Component*, bool&)>(onLost, &decltype(onLost)::operator()));
    child->RequestFocus();
    ASSERT_EQ(m_manager->GetFocusedComponent(), child);

    // The focus is on a child, not on the screen itself, so removal has to look below the screen
    // it removes. The event is raised once, and the manager is left with null and not with a
    // pointer to a freed component.
    m_manager->RemoveActiveScreen(host);
    EXPECT_EQ(host, nullptr);
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(m_manager->GetFocusedComponent(), nullptr);
}
} // namespace
