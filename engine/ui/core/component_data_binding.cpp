// The data-source half of Component: finding sources up the tree, converting the JSON a binding's
// path reaches into its property, and noticing when a source read by the last bind has moved.
#include "engine/ui/core/component.h"

#include "engine/core/data_change_scope.h"
#include "engine/core/string_format.h"

#include <json/value.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace Plinth
{
namespace
{
bool IsIntegerKind(const Json::Value& v)
{
    return v.type() == Json::intValue || v.type() == Json::uintValue;
}

// The low 32 bits of an integer of either signedness, read without the library's range checks
// (which throw).
uint32_t LowBits(const Json::Value& v)
{
    if (v.type() == Json::uintValue)
        return static_cast<uint32_t>(v.asUInt64());
    return static_cast<uint32_t>(static_cast<uint64_t>(v.asInt64()));
}

float IntegerToFloat(const Json::Value& v)
{
    if (v.type() == Json::uintValue)
        return static_cast<float>(v.asUInt64());
    return static_cast<float>(v.asInt64());
}

// Out-of-range conversions from double are undefined; they are held at the type's limits instead,
// and NaN, which has no place between them, gives 0.
int TruncateToInt(double d)
{
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return std::numeric_limits<int>::max();
    if (d <= -2147483648.0)
        return std::numeric_limits<int>::min();
    return static_cast<int>(d);
}

unsigned int TruncateToUInt(double d)
{
    if (std::isnan(d) || d <= 0.0)
        return 0u;
    if (d >= 4294967295.0)
        return std::numeric_limits<unsigned int>::max();
    return static_cast<unsigned int>(d);
}

float NarrowToFloat(double d)
{
    constexpr double c_max = static_cast<double>(std::numeric_limits<float>::max());
    if (d > c_max)
        return std::numeric_limits<float>::infinity();
    if (d < -c_max)
        return -std::numeric_limits<float>::infinity();
    return static_cast<float>(d);
}

AsciiString StringOf(const Json::Value& v)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!v.getString(&begin, &end) || begin == nullptr)
        return AsciiString();
    return AsciiString(begin, static_cast<unsigned int>(end - begin));
}

// The text a string property shows and other properties parse; false for null, which has none.
bool JsonToText(const Json::Value& v, AsciiString& out)
{
    out = AsciiString();
    switch (v.type())
    {
    case Json::intValue:
        StringFormat(out, "{0}", static_cast<long long>(v.asInt64()));
        return true;
    case Json::uintValue:
        StringFormat(out, "{0}", static_cast<unsigned long>(v.asUInt64()));
        return true;
    case Json::realValue:
        StringFormat(out, "{0}", v.asDouble());
        return true;
    case Json::stringValue:
        out = StringOf(v);
        return true;
    case Json::booleanValue:
        out = AsciiString(v.asBool() ? "1" : "0");
        return true;
    case Json::arrayValue:
    case Json::objectValue:
    {
        const std::string styled = v.toStyledString();
        out = AsciiString(styled.data(), static_cast<unsigned int>(styled.size()));
        return true;
    }
    case Json::nullValue:
    default:
        return false;
    }
}

void SetFromText(UIPropertyMapEntryGeneric& entry, const Json::Value& v)
{
    AsciiString text;
    if (JsonToText(v, text))
        entry.FromSerializedString(text);
}

template <typename T>
void SetTyped(UIPropertyMapEntryGeneric& entry, const T& value)
{
    static_cast<UIPropertyMapEntry<T>&>(entry).SetValue(value);
}

// One bound value into one property, by the property's type and the value's kind.
void SetEntryFromJson(UIPropertyMapEntryGeneric& entry, const Json::Value& v)
{
    const Json::ValueType kind = v.type();
    switch (entry.GetType())
    {
    case UIPropertyType::UIPT_bool:
        if (kind == Json::nullValue)
            entry.RestoreBackupValue();
        else if (IsIntegerKind(v))
            SetTyped<bool>(entry, kind == Json::uintValue ? v.asUInt64() != 0 : v.asInt64() != 0);
        else if (kind == Json::realValue)
            SetTyped<bool>(entry, v.asDouble() != 0.0);
        else if (kind == Json::stringValue)
            SetTyped<bool>(entry, Deserialize<bool>(StringOf(v)._GetPtr()));
        else if (kind == Json::booleanValue)
            SetTyped<bool>(entry, v.asBool());
        else
            SetTyped<bool>(entry, v.size() != 0);
        return;
    case UIPropertyType::UIPT_string:
        if (kind == Json::nullValue)
        {
            entry.RestoreBackupValue();
        }
        else
        {
            // A source written every frame sets every bound property again; a text the property
            // shows already is handed over as the property's own, so that a long one (a picture's
            // name) is not copied to the heap each time only to be found equal.
            UIPropertyMapEntry<AsciiString>& typed = static_cast<UIPropertyMapEntry<AsciiString>&>(entry);
            const AsciiString& current = typed.GetValue();
            const char* begin = nullptr;
            const char* end = nullptr;
            if (kind == Json::stringValue && v.getString(&begin, &end) && begin != nullptr &&
                static_cast<size_t>(end - begin) == current.GetLength() &&
                std::memcmp(begin, current._GetPtr(), current.GetLength()) == 0)
            {
                typed.SetValue(current);
                return;
            }
            AsciiString text;
            JsonToText(v, text);
            typed.SetValue(text);
        }
        return;
    case UIPropertyType::UIPT_float:
        if (kind == Json::nullValue)
            entry.RestoreBackupValue();
        else if (IsIntegerKind(v))
            SetTyped<float>(entry, IntegerToFloat(v));
        else if (kind == Json::realValue)
            SetTyped<float>(entry, NarrowToFloat(v.asDouble()));
        else if (kind == Json::booleanValue)
            SetTyped<float>(entry, v.asBool() ? 1.0f : 0.0f);
        else
            SetFromText(entry, v);
        return;
    case UIPropertyType::UIPT_int:
        if (kind == Json::nullValue)
            entry.RestoreBackupValue();
        else if (IsIntegerKind(v))
            SetTyped<int>(entry, static_cast<int>(LowBits(v)));
        else if (kind == Json::realValue)
            SetTyped<int>(entry, TruncateToInt(v.asDouble()));
        else if (kind == Json::booleanValue)
            SetTyped<int>(entry, v.asBool() ? 1 : 0);
        else
            SetFromText(entry, v);
        return;
    case UIPropertyType::UIPT_uint:
        if (kind == Json::nullValue)
            entry.RestoreBackupValue();
        else if (IsIntegerKind(v))
            SetTyped<unsigned int>(entry, LowBits(v));
        else if (kind == Json::realValue)
            SetTyped<unsigned int>(entry, TruncateToUInt(v.asDouble()));
        else if (kind == Json::booleanValue)
            SetTyped<unsigned int>(entry, v.asBool() ? 1u : 0u);
        else
            SetFromText(entry, v);
        return;
    case UIPropertyType::UIPT_rotation:
        if (kind == Json::nullValue)
            entry.RestoreBackupValue();
        else
            SetFromText(entry, v);
        return;
    default:
        // Vectors and colours keep what they show when the value is missing.
        SetFromText(entry, v);
        return;
    }
}
} // namespace

void Component::PostLoad()
{
    OnDataSourceChanged();
}

const Lattice::IDataSourceReference* Component::GetDataSource(const AsciiString& name)
{
    return m_parent ? m_parent->GetDataSource(name) : nullptr;
}

Lattice::DataSourceReferenceMap Component::GetDataSources()
{
    return m_parent ? m_parent->GetDataSources() : Lattice::DataSourceReferenceMap();
}

void Component::OnDataSourceChanged()
{
    if (!m_dataBindings)
        return;
    // What the bound properties do with new values (a sprite frame found by its name) is the
    // data change's.
    const DataChangeScope change;
    // Held for the walk: a property-changed handler may replace the component's bindings.
    const SmartPtr<Lattice::DataSourceComponentBinding> bindings = m_dataBindings;
    // Bindings name few sources, usually one, so the cache is a short list searched in place.
    struct CachedSource
    {
        const AsciiString* name;
        const Lattice::IDataSourceReference* reference;
    };
    CachedSource cache[4];
    unsigned int cached = 0;
    Lattice::DataSourceReferenceMap overflow;
    for (const auto& binding : bindings->GetBindings())
    {
        const AsciiString& sourceName = binding.second.GetSourceName();
        const Lattice::IDataSourceReference* reference = nullptr;
        bool found = false;
        for (unsigned int i = 0; i < cached && !found; ++i)
        {
            if (cache[i].name->GetLength() == sourceName.GetLength() && cache[i].name->Equals(sourceName))
            {
                reference = cache[i].reference;
                found = true;
            }
        }
        if (!found)
        {
            auto it = overflow.find(sourceName);
            if (it != overflow.end())
            {
                reference = it->second;
                found = true;
            }
        }
        if (!found)
        {
            reference = GetDataSource(sourceName);
            if (cached < 4)
                cache[cached++] = CachedSource{&sourceName, reference};
            else
                overflow.emplace(sourceName, reference);
            if (reference != nullptr)
                RegisterDependentDataSource(SmartPtr<const Lattice::IDataSourceReference>(reference));
        }
        const Json::Value& root = reference ? reference->GetData() : Json::Value::nullSingleton();
        SetPropertyFromDataSourcePath(root, binding.first, binding.second);
    }
}

void Component::RegisterDependentDataSource(const SmartPtr<const Lattice::IDataSourceReference>& reference)
{
    if (!reference)
        return;
    const unsigned int count = reference->GetModifyCount();
    unsigned int& slot = m_dataSourceReferences.Slot(reference);
    // A new slot (0) always takes the count; an existing one keeps the smaller non-zero value.
    if (slot - 1u >= count)
        slot = count;
}

bool Component::DataSourcesOutOfDate() const
{
    if (m_dataChanged == 1)
        return true;
    for (const Lattice::DataSourceDependencies::Entry& entry : m_dataSourceReferences)
    {
        if (entry.first->GetModifyCount() != entry.second)
            return true;
    }
    return false;
}

void Component::UpdateDataSources()
{
    if (m_dataChanged == 1)
        m_dataChangeTag = AdvanceChangeTag(m_dataChangeTag);
    if (DataSourcesOutOfDate())
    {
        m_dataChanged = 0;
        m_dataSourceReferences.Clear();
        OnDataSourceChanged();
    }
    if (IsEnabled())
        UpdateDisabledChildrenDataSources();
}

void Component::UpdateDisabledChildrenDataSources()
{
    for (Component* child = GetFirstChild(); child; child = child->GetNextSibling())
    {
        if (!child->IsEnabled())
            child->UpdateDataSourcesWhileDisabled();
    }
}

void Component::UpdateDataSourcesWhileDisabled()
{
    if (!m_dataBindings || !DataSourcesOutOfDate())
        return;
    // Held, so that the path stays valid while the write below may replace the component's
    // bindings: copying the path instead allocated in every frame whose change reached here.
    const SmartPtr<Lattice::DataSourceComponentBinding> bindings = m_dataBindings;
    // Property names are interned without regard to case and keep the spelling first seen, so the
    // binding's own spelling of the name may differ from it.
    const AsciiString& enabledName = GetEnabledEntry()->GetName().GetValue();
    const Lattice::DataSourcePath* path = bindings->FindBinding(enabledName);
    if (path == nullptr)
    {
        for (const auto& binding : bindings->GetBindings())
        {
            if (binding.first.EqualsI(enabledName))
            {
                path = &binding.second;
                break;
            }
        }
    }
    if (path == nullptr)
        return;
    // A binding to false leaves the component disabled and writes nothing. A disabled component
    // keeps its old references, so this runs every frame its source changes; copying the path each time
    // would allocate in frames that change nothing.
    const Lattice::IDataSourceReference* reference = GetDataSource(path->GetSourceName());
    const Json::Value& value = path->Resolve(reference ? reference->GetData() : Json::Value::nullSingleton());
    if (value.isBool() && !value.asBool())
        return;
    const DataChangeScope change;
    SetPropertyFromDataSourcePath(enabledName, *path);
}

void Component::SetPropertyFromDataSourcePath(const AsciiString& name, const Lattice::DataSourcePath& path)
{
    const Lattice::IDataSourceReference* reference = GetDataSource(path.GetSourceName());
    const Json::Value& root = reference ? reference->GetData() : Json::Value::nullSingleton();
    SetPropertyFromDataSourcePath(root, name, path);
}

void Component::SetPropertyFromDataSourcePath(const Json::Value& root, const AsciiString& name,
                                              const Lattice::DataSourcePath& path)
{
    const Json::Value& value = path.Resolve(root);
    if (UIPropertyMapEntryGeneric* entry = GetPropertyMap().GetProperty(name))
        SetEntryFromJson(*entry, value);
}
} // namespace Plinth
