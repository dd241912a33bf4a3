/*
 * Shows the elements of a JSON array as pages, each page seeing its own element under the data
 * source name "^". RecalculateFilteredDataSource filters and sorts the array into
 * m_filteredIndices, and a page's index goes through that list to reach its element. Pages receive
 * lightweight references that look the data up when asked, so a replaced document is met by moving
 * modify counts instead of copying values. OnDataSourceChanged reruns the filter and resizes the
 * pages, while Update only watches the source's count. On loading, older screens have path-like
 * source names rewritten to caret names.
 */
#include "engine/ui/widgets/component_generic_page.h"

#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/data_source.h"
#include "engine/ui/core/entity_system.h"

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <algorithm>
#include <exception>
#include <memory>
#include <string>

namespace Plinth
{
namespace
{
const UIPropertyMap::Name PageDataSourcePath_Property("pageDataSourcePath");
const UIPropertyMap::Name PageDataSourceFilterKey_Property("pageDataSourceFilterKey");
const UIPropertyMap::Name PageDataSourceFilterOperator_Property("pageDataSourceFilterOperator");
const UIPropertyMap::Name PageDataSourceFilterValue_Property("pageDataSourceFilterValue");
const UIPropertyMap::Name PageDataSourceSorter_Property("pageDataSourceSorter");
const UIPropertyMap::Name PageDataSourceSortKey_Property("pageDataSourceSortKey");
const UIPropertyMap::Name PageDataSourceSortDescending_Property("pageDataSourceSortDescending");

// Screens of this version or older (or without a recorded version) name sources by the path of
// the component that serves them.
const Version c_lastLegacyVersion(1, 4, 0, 1);

// One JSON value of any kind; false for text that is not exactly one value. The reader throws on
// nesting beyond its limit, which counts as not JSON.
bool ParseJson(const AsciiString& text, Json::Value& out)
{
    Json::CharReaderBuilder builder;
    builder["collectComments"] = false;
    // Text after the value makes the parse fail, so "1 2" is not taken as the number 1.
    builder["failIfExtra"] = true;
    builder["stackLimit"] = 256;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    const char* begin = text._GetPtr();
    try
    {
        return reader->parse(begin, begin + text.GetLength(), &out, nullptr);
    }
    catch (const std::exception&)
    {
        // The reader may have filled part of the value before it threw, so the value is reset to
        // null.
        out = Json::Value();
        return false;
    }
}

AsciiString ToAscii(const std::string& text)
{
    return AsciiString(text.data(), static_cast<unsigned int>(text.size()));
}

bool IsLegacyScreen(const Component* component)
{
    const ComponentScreen* screen = Component::TryCast<ComponentScreen>(component->GetParentScreen());
    return screen != nullptr && screen->GetVersion() <= c_lastLegacyVersion;
}

// The paths of the schema's members that were seen holding a plain value, depth first.
void CollectValueMembers(const Lattice::DataSourceSchema& schema, const std::string& prefix,
                         std::vector<AsciiString>& entries)
{
    const Lattice::DataSourceSchema::Members* members = schema.GetMembers();
    if (members == nullptr)
        return;
    for (const auto& member : *members)
    {
        // Each member starts from its own copy of the prefix, so siblings do not pile up: "stats"
        // with the members "wins" and "losses" gives "stats.wins" and "stats.losses".
        std::string path = prefix;
        if (!path.empty())
            path += '.';
        Lattice::DataSourcePath::EscapeFragment(path, member.first);
        const std::set<int>& types = member.second.GetTypes();
        // One plain kind among those seen is enough: a member seen as null and as a number is
        // listed, one seen only as null is not.
        const bool plain = std::any_of(types.begin(), types.end(), [](int kind) {
            return kind != Lattice::DataSourceValueKind::Null && kind != Lattice::DataSourceValueKind::Array &&
                   kind != Lattice::DataSourceValueKind::Object;
        });
        if (plain)
            entries.push_back(ToAscii(path));
        CollectValueMembers(member.second, path, entries);
    }
}

// The paths of the schema's members that were seen holding an array, depth first.
void CollectArrayMembers(const Lattice::DataSourceSchema& schema, const std::string& prefix,
                         std::vector<AsciiString>& entries)
{
    const Lattice::DataSourceSchema::Members* members = schema.GetMembers();
    if (members == nullptr)
        return;
    for (const auto& member : *members)
    {
        std::string path = prefix;
        // The caller's prefix already ends in a dot, as in "@(shop).", so a member "items" gives
        // "@(shop).items" without a doubled dot.
        if (!path.empty() && path.back() != '.')
            path += '.';
        Lattice::DataSourcePath::EscapeFragment(path, member.first);
        if (member.second.GetTypes().count(Lattice::DataSourceValueKind::Array) != 0)
            entries.push_back(ToAscii(path));
        CollectArrayMembers(member.second, path, entries);
    }
}
} // namespace

// --- Page ----------------------------------------------------------------------------------------

UIComponentTypeInfo ComponentGenericPage::TypeInfo(
    "ComponentGenericPage", GenerateCustomTypeId(), 1, &ComponentGenericPage::GetContracts,
    &ComponentVisual::TypeInfo,
    new GameCore::Entities::EntityBuilder<ComponentGenericPage>("ComponentGenericPage"));

void ComponentGenericPage::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentGenericPage::ComponentGenericPage()
{
    m_dataSourceIndex.Init(this, UIPropertyMap::Name("dataSourceIndex"), -1);
}

int ComponentGenericPage::ActiveCullingMode() const
{
    // Zero stands for no culling. It is returned unless the page is marked culled and its owner
    // exists with automatic culling on.
    const ComponentGenericPageArray* owner = m_owner.Get();
    if (!m_culled || owner == nullptr || !owner->IsAutoCullingEnabled())
        return 0;
    return owner->GetAutoCullingMode();
}

bool ComponentGenericPage::IsEnabled() const
{
    // Culling is applied when the flag is read and never written into it, so the page's own
    // setting counts again as soon as culling ends. IsVisible and IsUpdating work the same way.
    return CulledEnabled(ActiveCullingMode(), ComponentVisual::IsEnabled());
}

bool ComponentGenericPage::IsVisible() const
{
    return CulledVisible(ActiveCullingMode(), ComponentVisual::IsVisible());
}

bool ComponentGenericPage::IsUpdating() const
{
    return CulledUpdating(ActiveCullingMode(), ComponentVisual::IsUpdating());
}

const Lattice::IDataSourceReference* ComponentGenericPage::GetDataSource(const AsciiString& name)
{
    // All names are passed to the owning array together with this page's index, because only the
    // array can tell which element "^" means here. A page without an owner looks names up as any
    // other component does.
    ComponentGenericPageArray* owner = m_owner.Get();
    if (owner == nullptr)
        return ComponentVisual::GetDataSource(name);
    return owner->GetPageDataSource(name, m_pageIndex);
}

Lattice::DataSourceReferenceMap ComponentGenericPage::GetDataSources()
{
    ComponentGenericPageArray* owner = m_owner.Get();
    if (owner == nullptr)
        return ComponentVisual::GetDataSources();
    Lattice::DataSourceReferenceMap sources;
    for (const auto& source : ComponentVisual::GetDataSources())
    {
        // A caret source from further out gets one more caret, so an outer "^" is listed as "^^".
        // This mirrors GetPageDataSource, which takes one caret off.
        if (!source.first.IsEmpty() && source.first._GetPtr()[0] == '^')
        {
            AsciiString name("^");
            name.Append(source.first);
            sources[name] = source.second;
        }
        else
        {
            sources[source.first] = source.second;
        }
    }
    // The template stands for any page here: it offers the element schema but has no element of
    // its own.
    sources[AsciiString("^")] = owner->GetPageDataSourceTemplate();
    return sources;
}

// --- Page data reference -------------------------------------------------------------------------

ComponentGenericPageArray::ComponentGenericPageDataReference::ComponentGenericPageDataReference(
    ComponentGenericPageArray* owner, int32_t pageIndex)
    : Lattice::DataSourceReferenceComponentBase<ComponentGenericPageArray>(owner), m_pageIndex(pageIndex)
{
}

Lattice::DataSource* ComponentGenericPageArray::ComponentGenericPageDataReference::GetDataSource() const
{
    if (m_owner == nullptr)
        return nullptr;
    // The qualified call skips overrides in the array's class and asks for the source as the array
    // itself sees it.
    const Lattice::IDataSourceReference* reference =
        m_owner->Component::GetDataSource(m_owner->GetPageDataPath().GetSourceName());
    return reference ? reference->GetDataSource() : nullptr;
}

const Json::Value& ComponentGenericPageArray::ComponentGenericPageDataReference::GetData() const
{
    // The template carries index -1 and so reads as null. The shared null value lets a reference
    // be returned even when there is no data.
    if (m_owner == nullptr || m_pageIndex < 0)
        return Json::Value::nullSingleton();
    return m_owner->GetPageElement(m_pageIndex);
}

Lattice::DataSourceSchema ComponentGenericPageArray::ComponentGenericPageDataReference::GetSchema() const
{
    return m_owner ? m_owner->GetPageDataSourceSchema() : Lattice::DataSourceSchema();
}

// --- Page array ----------------------------------------------------------------------------------

// No builder: the type is abstract and only its concrete views are made by name.
UIComponentTypeInfo ComponentGenericPageArray::TypeInfo("ComponentGenericPageArray", GenerateCustomTypeId(), 1,
                                                        &ComponentGenericPageArray::GetContracts,
                                                        &ComponentGenericScrollingPane::TypeInfo, nullptr);

void ComponentGenericPageArray::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentGenericPageArray::ComponentGenericPageArray()
    : m_pageDataReference(new ComponentGenericPageDataReference(this, -1))
{
    m_pageDataSourcePath.Init(this, PageDataSourcePath_Property, AsciiString());
    m_pageDataSourceFilterKey.Init(this, PageDataSourceFilterKey_Property, AsciiString());
    m_pageDataSourceFilterOperator.Init(this, PageDataSourceFilterOperator_Property, AsciiString());
    m_pageDataSourceFilterValue.Init(this, PageDataSourceFilterValue_Property, AsciiString());
    m_pageDataSourceSorter.Init(this, PageDataSourceSorter_Property, AsciiString());
    m_pageDataSourceSortKey.Init(this, PageDataSourceSortKey_Property, AsciiString());
    m_pageDataSourceSortDescending.Init(this, PageDataSourceSortDescending_Property, false);
}

ComponentGenericPageArray::~ComponentGenericPageArray()
{
    // Bound components may still hold a page's reference: it forgets the array, and the moved
    // count sends them back to look their source up again.
    m_pageDataReference->ClearOwner();
    m_pageDataReference->IncrementModifyCount();
    for (const SmartPtr<ComponentGenericPageDataReference>& reference : m_pageReferences)
    {
        reference->ClearOwner();
        reference->IncrementModifyCount();
    }
}

void ComponentGenericPageArray::IncrementPageDataModifyCount()
{
    // The template and the page references move in step, which lets GetPageReference start a new
    // reference at the template's count.
    m_pageDataReference->IncrementModifyCount();
    for (const SmartPtr<ComponentGenericPageDataReference>& reference : m_pageReferences)
        reference->IncrementModifyCount();
}

const SmartPtr<ComponentGenericPageArray::ComponentGenericPageDataReference>&
ComponentGenericPageArray::GetPageReference(int32_t pageIndex)
{
    // The index must not be negative: cast to an unsigned type it would become huge and the loop
    // would keep making references. GetPageDataSource checks it before calling.
    const size_t index = static_cast<size_t>(pageIndex);
    // References are made in order up to the one asked for: with one present, index 3 adds 1, 2
    // and 3.
    while (m_pageReferences.size() <= index)
    {
        // A new reference starts at the template's count, so that a holder never sees the count
        // step backwards when it moves between pages.
        SmartPtr<ComponentGenericPageDataReference> made(
            new ComponentGenericPageDataReference(this, static_cast<int32_t>(m_pageReferences.size())));
        while (made->GetModifyCount() < m_pageDataReference->GetModifyCount())
            made->IncrementModifyCount();
        m_pageReferences.push_back(made);
    }
    return m_pageReferences[index];
}

const Json::Value* ComponentGenericPageArray::ResolvePageArray(const Lattice::IDataSourceReference*& reference)
{
    reference = nullptr;
    if (m_pageDataPath.GetSourceName().IsEmpty())
        return nullptr;
    reference = Component::GetDataSource(m_pageDataPath.GetSourceName());
    if (reference == nullptr)
        return nullptr;
    const Json::Value& resolved = m_pageDataPath.Resolve(reference->GetData());
    // A null value passes, so a path with nothing at its end yet differs from one that ends in the
    // wrong kind of value. Callers that index the result must still test isArray().
    if (!resolved.isArray() && !resolved.isNull())
        return nullptr;
    return &resolved;
}

const Json::Value& ComponentGenericPageArray::GetPageElement(int32_t pageIndex)
{
    // If the filter kept elements 1 and 4, m_filteredIndices is {1, 4}: page 1 reads element 4 and
    // page 2 gets the null value.
    if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= m_filteredIndices.size())
        return Json::Value::nullSingleton();
    const Lattice::IDataSourceReference* reference = nullptr;
    const Json::Value* array = ResolvePageArray(reference);
    const uint32_t element = m_filteredIndices[static_cast<size_t>(pageIndex)];
    // The document may have been replaced since the indices were worked out: an index it no
    // longer reaches reads as a missing element.
    if (array == nullptr || !array->isArray() || element >= array->size())
        return Json::Value::nullSingleton();
    return (*array)[static_cast<Json::ArrayIndex>(element)];
}

const Lattice::IDataSourceReference* ComponentGenericPageArray::GetPageDataSource(const AsciiString& name,
                                                                                 int32_t pageIndex)
{
    const char* text = name._GetPtr();
    // A name without a leading caret has nothing to do with pages and takes the ordinary lookup.
    if (name.IsEmpty() || text[0] != '^')
        return Component::GetDataSource(name);
    if (name.GetLength() == 1)
    {
        // A page past the filtered list gets no reference at all, so a leftover page is not bound
        // to an element that is gone.
        if (pageIndex < 0 || static_cast<size_t>(pageIndex) >= m_filteredIndices.size())
            return nullptr;
        const Lattice::IDataSourceReference* reference = nullptr;
        if (ResolvePageArray(reference) == nullptr)
            return nullptr;
        return GetPageReference(pageIndex).GetPtr();
    }
    // Two or more carets point outside this array: one is taken off and the rest looked up from
    // the array, so "^^" becomes "^". A single caret followed by other text matches nothing.
    if (text[1] == '^')
        return Component::GetDataSource(name.Substring(1, name.GetLength()));
    return nullptr;
}

const Lattice::IDataSourceReference* ComponentGenericPageArray::GetPageDataSourceTemplate()
{
    return m_pageDataReference.GetPtr();
}

Lattice::DataSourceSchema ComponentGenericPageArray::GetPageDataSourceSchema()
{
    const Lattice::IDataSourceReference* reference = nullptr;
    const Json::Value* array = ResolvePageArray(reference);
    if (array == nullptr || !array->isArray())
        return Lattice::DataSourceSchema();
    Lattice::DataSourceSchema schema;
    // The schema is learnt from the whole array, not just the filtered elements, so the fields
    // offered do not depend on the present filter. An array that yields no element schema gives an
    // empty one.
    schema.AddFromExample(*array);
    return schema.GetElement() ? *schema.GetElement() : Lattice::DataSourceSchema();
}

void ComponentGenericPageArray::RecalculateFilteredDataSource()
{
    // Cleared first, so that each early return below up to the filter step leaves no pages instead
    // of stale indices.
    m_filteredIndices.clear();
    IncrementPageDataModifyCount();
    if (m_pageDataPath.GetSourceName().IsEmpty())
        return;
    const Lattice::IDataSourceReference* reference = Component::GetDataSource(m_pageDataPath.GetSourceName());
    if (reference == nullptr)
        return;
    // Registered before the value is looked at, so the dependency exists even if the path does not
    // lead to an array yet.
    RegisterDependentDataSource(SmartPtr<const Lattice::IDataSourceReference>(reference));
    const Json::Value& array = m_pageDataPath.Resolve(reference->GetData());
    if (!array.isArray())
        return;
    const Json::ArrayIndex count = array.size();
    // The library keeps an array's elements in a tree, so indexing costs a search: the elements are
    // gathered once, in order.
    std::vector<const Json::Value*>& elements = m_elementScratch;
    elements.clear();
    elements.reserve(count);
    for (Json::Value::const_iterator it = array.begin(); it != array.end(); ++it)
        elements.push_back(&*it);

    const Lattice::DataSourcePath filterKey =
        Deserialize<Lattice::DataSourcePath>(m_pageDataSourceFilterKey.GetValue()._GetPtr());
    // Without a filter value or key nothing is filtered, and every element is kept in document
    // order.
    if (m_pageDataSourceFilterValue.GetValue().IsEmpty() || filterKey.IsEmpty())
    {
        m_filteredIndices.reserve(count);
        for (Json::ArrayIndex i = 0; i < count; ++i)
            m_filteredIndices.push_back(i);
    }
    else
    {
        const Lattice::DataSource* source = reference->GetDataSource();
        const Lattice::DataSource::Filter filter =
            source ? source->GetFilter(m_pageDataSourceFilterOperator.GetValue()) : Lattice::DataSource::Filter();
        // A value and key with an operator the source does not know select nothing, so the array
        // ends up with no pages.
        if (filter.IsEmpty())
            return;
        Json::Value operand;
        // Text that is not JSON is compared as a string: 5 becomes a number, while gold becomes
        // the string "gold".
        if (!ParseJson(m_pageDataSourceFilterValue.GetValue(), operand))
        {
            const AsciiString& text = m_pageDataSourceFilterValue.GetValue();
            operand = Json::Value(text._GetPtr(), text._GetPtr() + text.GetLength());
        }
        for (Json::ArrayIndex i = 0; i < count; ++i)
        {
            if (filter(*elements[i], filterKey, operand))
                m_filteredIndices.push_back(i);
        }
    }

    const Lattice::DataSourcePath sortKey =
        Deserialize<Lattice::DataSourcePath>(m_pageDataSourceSortKey.GetValue()._GetPtr());
    // Without a sort key, or below without a known sorter, the filtered elements keep their
    // document order.
    if (sortKey.IsEmpty())
        return;
    const Lattice::DataSource* source = reference->GetDataSource();
    const Lattice::DataSource::Sorter sorter =
        source ? source->GetSorter(m_pageDataSourceSorter.GetValue()) : Lattice::DataSource::Sorter();
    if (sorter.IsEmpty())
        return;
    // Each element's key is found once, not at every comparison.
    std::vector<const Json::Value*>& keys = m_keyScratch;
    // The list is indexed by element number, not by place in the filtered list, because the
    // comparison receives element numbers. Entries of filtered-out elements stay null and are
    // never read.
    keys.assign(count, nullptr);
    for (uint32_t index : m_filteredIndices)
        keys[index] = &sortKey.Resolve(*elements[index]);
    // Stable, so elements with equal keys keep their document order.
    std::stable_sort(m_filteredIndices.begin(), m_filteredIndices.end(),
                     [&](uint32_t a, uint32_t b) { return sorter(*keys[a], *keys[b]); });
    // Turning the whole list round also turns ties: a, b and c with keys 1, 2 and 1 sort to a, c,
    // b and end as b, c, a.
    if (m_pageDataSourceSortDescending.GetValue())
        std::reverse(m_filteredIndices.begin(), m_filteredIndices.end());
}

void ComponentGenericPageArray::SetPagesParentAndIndex(ComponentGenericPage* page, int32_t index)
{
    if (page == nullptr)
        return;
    page->m_owner.Set(this);
    page->m_pageIndex = index;
}

void ComponentGenericPageArray::SetPagesParent(ComponentGenericPage* page)
{
    // Sets only the owner; the page keeps the index it has.
    if (page != nullptr)
        page->m_owner.Set(this);
}

void ComponentGenericPageArray::OnDataSourceChanged()
{
    ComponentGenericScrollingPane::OnDataSourceChanged();
    // Without a path the number of pages is not driven by data, so the present pages are left
    // alone.
    if (m_pageDataSourcePath.GetValue().IsEmpty())
        return;
    // The filter has to run first, because the new page count is the length of its result.
    RecalculateFilteredDataSource();
    ResizePageArray(static_cast<int>(m_filteredIndices.size()));
}

void ComponentGenericPageArray::Update(float dt)
{
    ComponentGenericScrollingPane::Update(dt);
    if (!GetFinishedLoading())
        return;
    const Lattice::IDataSourceReference* reference = Component::GetDataSource(m_pageDataPath.GetSourceName());
    // The same reference with the same count means nothing has changed. Another reference, or none
    // where there was one, counts as a change whatever its number says.
    if (reference == m_watchedSource.GetPtr())
    {
        if (reference == nullptr || reference->GetModifyCount() == m_watchedModifyCount)
            return;
        m_watchedModifyCount = reference->GetModifyCount();
    }
    else
    {
        m_watchedModifyCount = reference ? reference->GetModifyCount() : 0u;
    }
    // The reference is held and not just its address, so the comparison in a later update is made
    // against an object that still exists.
    m_watchedSource = SmartPtr<const Lattice::IDataSourceReference>(reference);
    // Only the counts move here, which tells holders of a page reference to read again; filtering
    // and resizing are left to OnDataSourceChanged.
    IncrementPageDataModifyCount();
}

void ComponentGenericPageArray::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentGenericScrollingPane::OnPropertyChanged(entry);
    if (entry == nullptr)
        return;
    if (entry == m_pageDataSourcePath.GetEntry())
    {
        // Parsed ahead of the loading test below, so that m_pageDataPath follows the property
        // during loading too.
        m_pageDataPath = Deserialize<Lattice::DataSourcePath>(m_pageDataSourcePath.GetValue()._GetPtr());
        SetEditorHeaderDirty();
    }
    if (!GetFinishedLoading())
        return;
    if (entry == m_pageDataSourceFilterValue.GetEntry())
    {
        const AsciiString text = m_pageDataSourceFilterValue.GetValue();
        Json::Value parsed;
        // A typed gold is stored as "gold" with its quotes, while 42 or true already parses and
        // stays as typed.
        if (!text.IsEmpty() && !ParseJson(text, parsed))
        {
            // Stored back as the JSON string of the text; that write comes through here again.
            m_pageDataSourceFilterValue.SetValue(
                ToAscii(Json::valueToQuotedString(std::string(text._GetPtr(), text.GetLength()).c_str())));
            return;
        }
    }
    if (entry == m_pageDataSourcePath.GetEntry() || entry == m_pageDataSourceFilterKey.GetEntry() ||
        entry == m_pageDataSourceFilterOperator.GetEntry() || entry == m_pageDataSourceFilterValue.GetEntry() ||
        entry == m_pageDataSourceSorter.GetEntry() || entry == m_pageDataSourceSortKey.GetEntry() ||
        entry == m_pageDataSourceSortDescending.GetEntry())
    {
        // The filter is not rerun here. The array registers its own template as a source it
        // depends on and then moves that template's count; the rerun itself sits in
        // OnDataSourceChanged.
        RegisterDependentDataSource(SmartPtr<const Lattice::IDataSourceReference>(m_pageDataReference.GetPtr()));
        IncrementPageDataModifyCount();
    }
}

bool ComponentGenericPageArray::GetDropDownSourceEntries(Component*, const AsciiString& sourceName,
                                                         std::vector<AsciiString>& entries)
{
    // Names are matched without regard to case. A known name returns true even when it adds no
    // entries, and false is kept for names this class does not handle.
    if (sourceName.EqualsI(AsciiString("SubPageDataSourceKey")))
    {
        if (!m_pageDataSourcePath.GetValue().IsEmpty())
            CollectValueMembers(GetPageDataSourceSchema(), std::string(), entries);
        return true;
    }
    if (sourceName.EqualsI(AsciiString("SubPageDataSourceArray")))
    {
        for (const auto& source : GetDataSources())
        {
            if (source.second == nullptr)
                continue;
            // The source name is escaped and wrapped, so each entry is a full path beginning with
            // its source, such as "@(shop).items".
            std::string prefix("@(");
            Lattice::DataSourcePath::EscapeFragment(prefix, source.first._GetPtr(), source.first.GetLength());
            prefix += ").";
            CollectArrayMembers(source.second->GetSchema(), prefix, entries);
        }
        return true;
    }
    const bool filters = sourceName.EqualsI(AsciiString("SubPageDataSourceFilterOperator"));
    if (filters || sourceName.EqualsI(AsciiString("SubPageDataSourceSorter")))
    {
        // Operators and sorters belong to the data source, so the list stays empty until the page
        // path names one that exists.
        const Lattice::IDataSourceReference* reference = Component::GetDataSource(m_pageDataPath.GetSourceName());
        const Lattice::DataSource* source = reference ? reference->GetDataSource() : nullptr;
        if (source != nullptr)
        {
            if (filters)
            {
                for (const auto& filter : source->GetAllFilters())
                    entries.push_back(filter.first);
            }
            else
            {
                for (const auto& sorter : source->GetAllSorters())
                    entries.push_back(sorter.first);
            }
        }
        return true;
    }
    return false;
}

// --- Legacy data-source ids ----------------------------------------------------------------------

namespace
{
// The caret name a legacy id stands for as seen from the component, or false when it is none.
bool ConvertLegacyName(const Component* component, const AsciiString& name, AsciiString& out)
{
    // Legacy ids are component paths with at least one dot, so a plain name or a caret name is not
    // converted.
    if (name.IsEmpty() || name.IndexOf('.') < 0)
        return false;
    AsciiString absolute;
    if (name._GetPtr()[0] == '$')
    {
        absolute = name;
    }
    else
    {
        // A relative name is counted from the screen's parent: with the parent id "Root",
        // "Shop.List" becomes "Root.Shop.List". Without such a parent it cannot be resolved.
        const Component* screen = component->GetParentScreen();
        const Component* screenParent = screen ? screen->GetParent() : nullptr;
        if (screenParent == nullptr)
            return false;
        absolute = screenParent->GetId();
        absolute.Append('.');
        absolute.Append(name);
    }
    int carets = 0;
    // The walk begins at the component itself and counts the pages it passes. From inside a page
    // nested in another array's page, the inner array's path gives "^" and the outer one's gives
    // "^^".
    for (const Component* up = component; up != nullptr; up = up->GetParent())
    {
        const ComponentGenericPage* page = Component::TryCast<ComponentGenericPage>(const_cast<Component*>(up));
        if (page == nullptr)
            continue;
        ++carets;
        const ComponentGenericPageArray* owner = page->GetOwner();
        if (owner != nullptr && owner->GetPathFromRoot().EqualsI(absolute))
        {
            out = AsciiString();
            for (int i = 0; i < carets; ++i)
                out.Append('^');
            return true;
        }
    }
    return false;
}
} // namespace

void ComponentGenericPageArray::ConvertLegacyDataSourceIds()
{
    if (IsLegacyScreen(this) && !m_pageDataPath.GetSourceName().IsEmpty())
    {
        AsciiString converted;
        if (ConvertLegacyName(this, m_pageDataPath.GetSourceName(), converted))
        {
            // Only the source name is exchanged, in a copy, and the rest of the path stays. The
            // result goes through the property, so the stored text and the parsed path both
            // change.
            Lattice::DataSourcePath path = m_pageDataPath;
            path.SetSourceName(converted);
            m_pageDataSourcePath.SetValue(Serialize(path));
        }
    }
    for (Component* child = GetFirstChild(); child != nullptr; child = child->GetIterateNext(this))
    {
        const SmartPtr<Lattice::DataSourceComponentBinding>& bindings = child->GetDataBindings();
        // A binding set owned by another component is skipped, since the number of carets depends
        // on where the owner sits. The version is tested for each child, as its screen may differ
        // from the array's.
        if (!bindings || bindings->GetOwner() != child || !IsLegacyScreen(child))
            continue;
        for (auto& binding : bindings->GetBindings())
        {
            AsciiString converted;
            if (ConvertLegacyName(child, binding.second.GetSourceName(), converted))
                binding.second.SetSourceName(converted);
        }
    }
}

void ComponentGenericPageArray::OnFinishedLoading()
{
    ComponentGenericScrollingPane::OnFinishedLoading();
    // Values loaded before the component was wired may not have come through OnPropertyChanged.
    m_pageDataPath = Deserialize<Lattice::DataSourcePath>(m_pageDataSourcePath.GetValue()._GetPtr());
    // Runs after the path has been parsed, because the conversion starts from m_pageDataPath.
    ConvertLegacyDataSourceIds();
}
} // namespace Plinth
