#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/ui/core/data_source_path.h"
#include "engine/ui/core/data_source_reference.h"
#include "engine/ui/core/entity_weak_ptr.h"
#include "engine/ui/widgets/component_generic_scrolling_pane.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class ComponentGenericPageArray;

// One page of a page array. It knows its array and its index, and every data-source lookup made
// inside it goes through the array, which answers "^" with the page's own element.
class ComponentGenericPage : public ComponentVisual
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    ComponentGenericPage();
    ~ComponentGenericPage() override = default;

    bool IsEnabled() const override;
    bool IsVisible() const override;
    bool IsUpdating() const override;
    const Lattice::IDataSourceReference* GetDataSource(const AsciiString& name) override;
    Lattice::DataSourceReferenceMap GetDataSources() override;

    ComponentGenericPageArray* GetOwner() const { return m_owner.Get(); }
    int32_t GetPageIndex() const { return m_pageIndex; }
    bool GetCulled() const { return m_culled; }
    void SetCulled(bool culled) { m_culled = culled; }
    int GetDataSourceIndex() const { return m_dataSourceIndex.GetValue(); }

    // The answers of the culling table for a flag and a mode (1 "SetEnabled", 2 "SetUpdating",
    // 3 "SetVisible"); the Swipie page applies it with its own flag.
    static bool CulledEnabled(int mode, bool base) { return mode == 1 ? false : base; }
    static bool CulledVisible(int mode, bool base) { return (mode >= 1 && mode <= 3) ? false : base; }
    static bool CulledUpdating(int mode, bool base) { return (mode == 1 || mode == 2) ? false : base; }

private:
    friend class ComponentGenericPageArray;
    // The culling mode in force, or 0 when the page is not culled.
    int ActiveCullingMode() const;

    // Weak: a page may be detached from its array and outlive it.
    GameCore::GameCoreEntityWeakPtr<ComponentGenericPageArray> m_owner;
    int32_t m_pageIndex = -1;
    bool m_culled = false;
    UIProperty<int> m_dataSourceIndex;
};

// An abstract scrolling pane that owns an ordered set of pages, optionally one per element of a
// JSON array of a data source, filtered and sorted by its properties. The concrete views create
// and destroy the page components.
class ComponentGenericPageArray : public ComponentGenericScrollingPane
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    // What a page sees as "^": its own element of the array's data. Each page has its own, so a
    // holder keeps reading its page's element whichever page was asked last; the element is found
    // afresh on every read, so a document replaced under it is never read through a stale pointer.
    class ComponentGenericPageDataReference
        : public Lattice::DataSourceReferenceComponentBase<ComponentGenericPageArray>
    {
    public:
        // A page index of -1 stands for no page: the data is the null value.
        ComponentGenericPageDataReference(ComponentGenericPageArray* owner, int32_t pageIndex);
        Lattice::DataSource* GetDataSource() const override;
        const Json::Value& GetData() const override;
        Lattice::DataSourceSchema GetSchema() const override;
        int32_t GetPageIndex() const { return m_pageIndex; }

    private:
        int32_t m_pageIndex;
    };

    ComponentGenericPageArray();
    ~ComponentGenericPageArray() override;

    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;
    void Update(float dt) override;
    void OnDataSourceChanged() override;

    virtual int GetNumPages() const = 0;
    virtual ComponentGenericPage* GetGenericPage(int index) const = 0;
    virtual ComponentGenericPage* GetGenericPageAt(unsigned int index) const = 0;
    virtual void ResizePageArray(int count) = 0;
    virtual void RebuildNow() = 0;
    virtual bool IsAutoCullingEnabled() const { return false; }
    virtual int GetAutoCullingMode() const { return 0; }

    // The editor's property drop-downs: false for a source name this array does not fill.
    bool GetDropDownSourceEntries(Component* asking, const AsciiString& sourceName,
                                  std::vector<AsciiString>& entries);

    // The reference for a name as seen from inside the page of that index.
    const Lattice::IDataSourceReference* GetPageDataSource(const AsciiString& name, int32_t pageIndex);
    // The page reference with no element, for the names listed to editing tools.
    const Lattice::IDataSourceReference* GetPageDataSourceTemplate();
    Lattice::DataSourceSchema GetPageDataSourceSchema();
    void RecalculateFilteredDataSource();
    void SetPagesParentAndIndex(ComponentGenericPage* page, int32_t index);
    void SetPagesParent(ComponentGenericPage* page);

    const std::vector<uint32_t>& GetFilteredIndices() const { return m_filteredIndices; }
    const Lattice::DataSourcePath& GetPageDataPath() const { return m_pageDataPath; }
    // The element a page shows: the null value when the index or the document does not reach one.
    const Json::Value& GetPageElement(int32_t pageIndex);

protected:
    // Every page reference's count moves, so whatever is bound to page data refreshes.
    void IncrementPageDataModifyCount();

private:
    // The JSON array the path reaches, or null when it reaches none (the null value counts as an
    // empty array); the reference it came from is given back.
    const Json::Value* ResolvePageArray(const Lattice::IDataSourceReference*& reference);
    const SmartPtr<ComponentGenericPageDataReference>& GetPageReference(int32_t pageIndex);
    void ConvertLegacyDataSourceIds();

    UIProperty<AsciiString> m_pageDataSourcePath;
    UIProperty<AsciiString> m_pageDataSourceFilterKey;
    UIProperty<AsciiString> m_pageDataSourceFilterOperator;
    UIProperty<AsciiString> m_pageDataSourceFilterValue;
    UIProperty<AsciiString> m_pageDataSourceSorter;
    UIProperty<AsciiString> m_pageDataSourceSortKey;
    UIProperty<bool> m_pageDataSourceSortDescending;

    // Held, so that a reference freed and another made at its address is not taken for it.
    SmartPtr<const Lattice::IDataSourceReference> m_watchedSource;
    uint32_t m_watchedModifyCount = 0;
    Lattice::DataSourcePath m_pageDataPath;
    std::vector<uint32_t> m_filteredIndices;
    // The template (no page) reference, which also carries the array's own change requests.
    SmartPtr<ComponentGenericPageDataReference> m_pageDataReference;
    std::vector<SmartPtr<ComponentGenericPageDataReference>> m_pageReferences;
    // Kept between recalculations so that a repeated one reuses their storage.
    std::vector<const Json::Value*> m_elementScratch;
    std::vector<const Json::Value*> m_keyScratch;
};
} // namespace Plinth
