/*
 * Keeps a list of page components in step with a requested count by adding and dropping pages at
 * its end, and feeds such pages from a source the test controls. Types are registered before an
 * array is created by name, and a label binding is set before the pages exist, since it is read
 * only while a page is being made. Resizing works through the current manager and the array's
 * scrollable space, and leaves the pages alone when either is absent.
 */
#pragma once

// For the page array's tests and fuzzer: the smallest concrete page array (one generic page per
// element, each holding a "label" visual), and a screen publishing a data source the test fills.

#include "engine/ui/core/component_data_source.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_generic_page.h"

#include <json/value.h>

#include <string>
#include <vector>

namespace Plinth
{
namespace PageArrayTest
{
class PlainPageArray : public ComponentGenericPageArray
{
public:
    static UIComponentTypeInfo TypeInfo;

    int GetNumPages() const override { return static_cast<int>(m_pages.size()); }
    ComponentGenericPage* GetGenericPage(int index) const override
    {
        // Negative and too large indices both give null, so callers can probe past the ends.
        return index >= 0 && index < GetNumPages() ? m_pages[static_cast<size_t>(index)] : nullptr;
    }
    ComponentGenericPage* GetGenericPageAt(unsigned int index) const override
    {
        // An index beyond the int range turns negative in the cast, as 4294967295 becomes -1, and
        // so ends as null.
        return GetGenericPage(static_cast<int>(index));
    }
    void ResizePageArray(int count) override
    {
        // Counts calls, including those that return early below; one RebuildNow adds two.
        ++resizes;
        UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
        if (manager == nullptr || GetScrollableSpace() == nullptr)
            return;
        // The test for count >= 0 keeps a negative count from emptying the list and then popping
        // from nothing; such a call changes no pages.
        while (GetNumPages() > count && count >= 0)
        {
            Component* page = m_pages.back();
            // The page leaves the list before it is detached, so a call back into the array no
            // longer finds it.
            m_pages.pop_back();
            page->DetachFromParent(GameCore::HierarchyChangeReason::Detach);
            manager->MarkComponentForDelete(page);
        }
        while (GetNumPages() < count)
        {
            std::string id = "page" + std::to_string(m_pages.size());
            auto* page = manager->CreateComponent<ComponentGenericPage>(GetScrollableSpace(),
                                                                        AsciiString(id.c_str()));
            // Pages made so far stay, so the array can end up shorter than asked.
            if (page == nullptr)
                return;
            // The page is not in the list yet, so the current size is the index it is about to
            // take. It is set before the label's binding is resolved.
            SetPagesParentAndIndex(page, GetNumPages());
            Component* label = manager->CreateComponent<ComponentVisual>(page, AsciiString("label"));
            if (label != nullptr && !labelBinding.IsEmpty())
            {
                label->GetModifiableDataBindings()->SetBinding(
                    AsciiString("width"), Deserialize<Lattice::DataSourcePath>(labelBinding._GetPtr()));
                // The binding was added after the label was created, so the label is told to look
                // at its data again.
                label->OnDataSourceChanged();
            }
            m_pages.push_back(page);
        }
    }
    void RebuildNow() override
    {
        // Saved first, because GetNumPages reads the live list and would give 0 after the first
        // resize.
        const int count = GetNumPages();
        ResizePageArray(0);
        ResizePageArray(count);
    }
    bool IsAutoCullingEnabled() const override { return cullingMode != 0; }
    int GetAutoCullingMode() const override { return cullingMode; }

    // What each page's label binds its width to, when set before the pages are made.
    AsciiString labelBinding;
    int cullingMode = 0;
    int resizes = 0;

private:
    std::vector<ComponentGenericPage*> m_pages;
};

// Inline lets several source files include this header and still share one definition.
inline UIComponentTypeInfo PlainPageArray::TypeInfo(
    "PageArrayTestPlain", GenerateCustomTypeId(), 1, &ComponentGenericPageArray::GetContracts,
    &ComponentGenericPageArray::TypeInfo,
    new GameCore::Entities::EntityBuilder<PlainPageArray>("PageArrayTestPlain"));

inline void RegisterTypes()
{
    PlainPageArray::TypeInfo.GetBuilder()->Register();
}

// A data-source component of that id under the screen, serving the given source.
inline Lattice::ComponentDataSource* Publish(UserInterfaceManager& manager, Component* screen, const char* id,
                                             const SmartPtr<Lattice::DataSource>& source)
{
    auto* published = manager.CreateComponent<Lattice::ComponentDataSource>(screen, AsciiString(id));
    // A failed creation is passed on as null, with the source left unserved.
    if (published != nullptr)
        published->SetDataSource(source);
    return published;
}
} // namespace PageArrayTest
} // namespace Plinth
