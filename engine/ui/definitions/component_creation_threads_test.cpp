// Screens are built on worker threads: trees made at once from several threads share one template
// per type and one copy of each style.

#include "engine/ui/definitions/component_instantiation_definition.h"
#include "engine/ui/definitions/ui_project_fixture.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Plinth;

// Builds a screen with ten children that all use the style "Panel". Even numbers are StyledBox and
// odd ones FancyBox, so "Child1" is a FancyBox. The caller deletes the result.
ComponentInstantiationDefinition* Tree()
{
    ComponentInstantiationDefinition* screen = ComponentInstantiationDefinition::New();
    screen->SetTypeName(AsciiString("ComponentScreen"));
    screen->m_id = AsciiString("Screen");
    for (int i = 0; i < 10; ++i)
    {
        ComponentInstantiationDefinition* child = ComponentInstantiationDefinition::New();
        child->SetTypeName(AsciiString(i % 2 ? "FancyBox" : "StyledBox"));
        child->m_id = AsciiString(("Child" + std::to_string(i)).c_str());
        child->m_style = AsciiString("Panel");
        screen->AttachChildToEnd(child);
    }
    return screen;
}

// Adds nothing to the base; it gives these tests a suite of their own, and each writes its files
// before calling Start.
class CreationThreads : public UIProjectFixture::Project
{
};

TEST_F(CreationThreads, TreesBuiltOnSeveralThreadsShareTemplatesAndStyles)
{
    Write("ui/components/styledbox.xml",
          "<componentDefinition><propertyDefinition name=\"shade\" type=\"int\" default=\"0\"/></componentDefinition>");
    Write("ui/components/fancybox.xml", "<componentDefinition baseDefinition=\"StyledBox\"/>");
    // Written for StyledBox but also used by the FancyBox children, so builds of both types ask
    // for the same style.
    Write("ui/styles/Panel.uistyle",
          "<component type=\"StyledBox\" Id=\"Panel\"><property name=\"shade\" value=\"11\"/></component>");
    Start();

    constexpr int c_threads = 4;
    constexpr int c_trees = 10;
    std::atomic<int> ready{0};
    // Sized before the threads start, so each thread writes only its own element and the outer
    // vectors never reallocate. That is why no lock is needed.
    std::vector<std::vector<Component*>> made(c_threads);
    std::vector<const Component*> templates(c_threads, nullptr);
    std::vector<const ComponentInstantiationDefinition*> styles(c_threads, nullptr);
    std::vector<std::thread> workers;
    for (int t = 0; t < c_threads; ++t)
    {
        // The index is captured by value because the loop changes it while threads are running.
        // The rest is captured by reference and outlives the threads, which are joined below.
        workers.emplace_back([&, t]() {
            // Each thread has its own definition tree, so what the threads share is the manager
            // with its templates and styles.
            ComponentInstantiationDefinition* tree = Tree();
            // Holds every thread until the last has arrived. The first builds, which create the
            // template and load the style, then compete instead of running one after another.
            ready.fetch_add(1);
            while (ready.load() < c_threads)
                std::this_thread::yield();
            for (int i = 0; i < c_trees; ++i)
                made[t].push_back(m_manager->CreateComponent_Internal(nullptr, tree));
            templates[t] = m_manager->GetCachedComponentTemplate(AsciiString("FancyBox"));
            styles[t] = m_manager->GetOrLoadStyle(AsciiString("Panel"));
            delete tree;
        });
    }
    // The results may be read only after the joins, which make the workers' writes visible here.
    for (std::thread& worker : workers)
        worker.join();

    for (int t = 0; t < c_threads; ++t)
    {
        // Without this check, four null templates would count as equal.
        EXPECT_NE(templates[t], nullptr);
        EXPECT_EQ(templates[t], templates[0]);
        EXPECT_EQ(styles[t], styles[0]);
        for (Component* screen : made[t])
        {
            ASSERT_NE(screen, nullptr);
            EXPECT_EQ(screen->GetChildren().size(), 10u);
            Component* fancy = screen->FindChildComponent(AsciiString("Child1"));
            ASSERT_NE(fancy, nullptr);
            EXPECT_STREQ(fancy->GetDefinition()->GetName().c_str(), "FancyBox");
            GameCore::DestroyEntity(screen);
        }
    }
}

// A type's template takes its children's styles while the definitions are locked, and reading a
// style reads its type's definition: both orders at once must not deadlock.
TEST_F(CreationThreads, TemplatesTakingStylesAndStylesReadingDefinitionsRunTogether)
{
    // A template and a style are prepared on first use, so one type would give the two threads a
    // single chance to meet; eight types give several.
    constexpr int c_types = 8;
    Write("ui/components/styledbox.xml",
          "<componentDefinition><propertyDefinition name=\"shade\" type=\"int\" default=\"0\"/></componentDefinition>");
    for (int i = 0; i < c_types; ++i)
    {
        const std::string n = std::to_string(i);
        // Making this type's template leads from a definition to a style: its child "Inner" asks
        // for the style with the same number.
        Write("ui/components/holder" + n + ".xml", "<componentDefinition baseDefinition=\"StyledBox\">"
                                                   "<component type=\"StyledBox\" Id=\"Inner\" style=\"Inner" + n +
                                                       "\"/></componentDefinition>");
        // Named only by the matching "Loose" style, so the reader of that style is the one that
        // needs this definition.
        Write("ui/components/kind" + n + ".xml", "<componentDefinition baseDefinition=\"StyledBox\"/>");
        Write("ui/styles/Inner" + n + ".uistyle", "<component type=\"StyledBox\" Id=\"Inner" + n +
                                                       "\"><property name=\"shade\" value=\"" + n + "\"/></component>");
        // Leads the other way, from a style to the definition of its type.
        Write("ui/styles/Loose" + n + ".uistyle", "<component type=\"Kind" + n + "\" Id=\"Loose" + n + "\"/>");
    }
    Start();

    std::atomic<int> ready{0};
    std::vector<Component*> holders(c_types, nullptr);
    std::vector<std::thread> workers;
    // Takes the route from definition to style. Both workers wait for each other first, so that
    // the two routes overlap.
    workers.emplace_back([&]() {
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int i = 0; i < c_types; ++i)
            holders[i] = m_manager->CreateComponent(AsciiString(("Holder" + std::to_string(i)).c_str()));
    });
    // Takes the route from style to definition, over names the other worker does not use.
    workers.emplace_back([&]() {
        ready.fetch_add(1);
        while (ready.load() < 2)
            std::this_thread::yield();
        for (int i = 0; i < c_types; ++i)
            EXPECT_NE(m_manager->GetOrLoadStyle(AsciiString(("Loose" + std::to_string(i)).c_str())), nullptr);
    });
    // A deadlock would show up here as a join that never returns, not as a failed check.
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < c_types; ++i)
    {
        ASSERT_NE(holders[i], nullptr);
        Component* inner = holders[i]->FindChildComponent(AsciiString("Inner"));
        ASSERT_NE(inner, nullptr);
        const UIPropertyMapEntry<int>* shade = inner->GetPropertyMap().GetProperty<int>(AsciiString("shade"));
        ASSERT_NE(shade, nullptr);
        // The value comes from the style with the same number. For holder 0 it equals the declared
        // default 0, so holders 1 to 7 are the ones that prove the style was applied.
        EXPECT_EQ(shade->GetValue(), i);
        GameCore::DestroyEntity(holders[i]);
    }
}
} // namespace
