/*
 * Stores the values of a property list in one typed block, finds properties by name through a
 * chain of parents, and sends them to OpenGL ES uniforms. _InitPropertyList drops the definitions
 * the parents already answer, totals the elements per type, has ValueBuffer lay out and build the
 * block, and gives each property an index into its type's region. Later reads, writes and uploads
 * go through that index. Lookup needs the properties sorted by name, and each property points at
 * its list's values.
 */
#include "engine/render/effect_property.h"

#include "engine/render/shader_manager.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstring>
#include <new>

namespace Plinth
{
// ComputeLayout spaces the regions by ElementSize while the code indexes them by sizeof(T). These
// checks pin the C++ sizes, since a larger type would run into the next region.
static_assert(sizeof(int32_t) == 4 && sizeof(float) == 4 && sizeof(uint8_t) == 1);
static_assert(sizeof(_Matrix44<float>) == 64 && sizeof(_Vector2<float>) == 8);
static_assert(sizeof(_Vector3<float>) == 12 && sizeof(_Vector4<float>) == 16);
static_assert(sizeof(SmartPtr<Texture2D>) == 8 && sizeof(SmartPtr<Texture3D>) == 8 &&
              sizeof(SmartPtr<TextureCube>) == 8);

namespace
{
// Next multiple of 8, or the value itself when it is one already: 9 gives 16, and 16 stays 16.
uint64_t _RoundUp8(uint64_t value)
{
    return (value + 7u) & ~static_cast<uint64_t>(7u);
}

// Element constructors and destructors over one region of the block.
template <typename T>
void _Construct(const EffectPropertyValues::ValueBuffer::ArrayItem& item)
{
    // A region with count 0 has a null pointer, and the loop then never touches it.
    T* elements = static_cast<T*>(item.m_data);
    for (uint32_t i = 0; i < item.m_count; ++i)
        new (elements + i) T();
}

template <typename T>
void _Destroy(const EffectPropertyValues::ValueBuffer::ArrayItem& item)
{
    T* elements = static_cast<T*>(item.m_data);
    for (uint32_t i = 0; i < item.m_count; ++i)
        elements[i].~T();
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// Value block

EffectPropertyValues::ValueBuffer::ValueBuffer(const uint32_t counts[EffectDataTypes::TYPE_COUNT])
{
    Init(counts);
}

EffectPropertyValues::ValueBuffer::~ValueBuffer()
{
    DestroyAll();
}

// For one int, float, flag, matrix, 3-vector and 2D texture, the first three lie at 0, 4 and 8 and
// end at 9. The matrix moves up to 16 and ends at 80, the 3-vector takes 80 to 92, and the texture
// moves up to 96, for a size of 104. An empty region still gets an offset, which Init replaces
// with null.
void EffectPropertyValues::ValueBuffer::ComputeLayout(const uint32_t counts[EffectDataTypes::TYPE_COUNT],
                                                      uint64_t offsets[EffectDataTypes::TYPE_COUNT],
                                                      uint64_t& size)
{
    uint64_t at = 0;
    for (uint32_t type = 0; type < EffectDataTypes::TYPE_COUNT; ++type)
    {
        // Matrices, 3- and 4-vectors and the pointer regions start on 8; integers, floats, flags and
        // 2-vectors follow whatever came before.
        const bool aligned = type == EffectDataTypes::TYPE_MATRIX44 || type >= EffectDataTypes::TYPE_VECTOR3;
        if (aligned)
            at = _RoundUp8(at);
        offsets[type] = at;
        at += static_cast<uint64_t>(EffectDataTypes::ElementSize(type)) * counts[type];
    }
    size = at;
}

void EffectPropertyValues::ValueBuffer::Init(const uint32_t counts[EffectDataTypes::TYPE_COUNT])
{
    // The old texture references must be released before their block is replaced. This also resets
    // the records, so each early return below leaves an empty buffer: reads get the dummy element
    // and TrySetValue answers false.
    DestroyAll();
    uint64_t offsets[EffectDataTypes::TYPE_COUNT];
    uint64_t size = 0;
    ComputeLayout(counts, offsets, size);
    if (size == 0)
        return;
    // The size is computed in 64 bits; where size_t is narrower, the cast below would cut it and
    // allocate too little.
    if (size > static_cast<uint64_t>(SIZE_MAX))
        return;
    uint8_t* block = new (std::nothrow) uint8_t[static_cast<size_t>(size)];
    if (block == nullptr)
        return;
    std::memset(block, 0, static_cast<size_t>(size));
    m_block = block;
    m_size = size;
    for (uint32_t type = 0; type < EffectDataTypes::TYPE_COUNT; ++type)
    {
        m_items[type].m_count = counts[type];
        m_items[type].m_data = counts[type] > 0 ? block + offsets[type] : nullptr;
    }
    // Starts the lifetime of every element, in the same type order as the regions. A new type code
    // needs a line here, and one in DestroyAll if its type owns something.
    _Construct<int32_t>(m_items[EffectDataTypes::TYPE_INT]);
    _Construct<float>(m_items[EffectDataTypes::TYPE_FLOAT]);
    _Construct<uint8_t>(m_items[EffectDataTypes::TYPE_FLAG]);
    _Construct<_Matrix44<float>>(m_items[EffectDataTypes::TYPE_MATRIX44]);
    _Construct<_Vector2<float>>(m_items[EffectDataTypes::TYPE_VECTOR2]);
    _Construct<_Vector3<float>>(m_items[EffectDataTypes::TYPE_VECTOR3]);
    _Construct<_Vector4<float>>(m_items[EffectDataTypes::TYPE_VECTOR4]);
    _Construct<SmartPtr<Texture2D>>(m_items[EffectDataTypes::TYPE_TEXTURE2D]);
    _Construct<SmartPtr<Texture3D>>(m_items[EffectDataTypes::TYPE_TEXTURE3D]);
    _Construct<SmartPtr<TextureCube>>(m_items[EffectDataTypes::TYPE_TEXTURECUBE]);
}

void EffectPropertyValues::ValueBuffer::DestroyAll()
{
    // The plain number types own nothing, so forgetting their records is enough.
    for (uint32_t type = 0; type < EffectDataTypes::TYPE_TEXTURE2D; ++type)
        m_items[type] = ArrayItem();
    // The smart pointers live inside the block, so they have to be destroyed before it is freed.
    // Their records are reset afterwards, which keeps a second call from destroying them again; on
    // an empty buffer the counts are 0 and nothing happens.
    _Destroy<SmartPtr<Texture2D>>(m_items[EffectDataTypes::TYPE_TEXTURE2D]);
    _Destroy<SmartPtr<Texture3D>>(m_items[EffectDataTypes::TYPE_TEXTURE3D]);
    _Destroy<SmartPtr<TextureCube>>(m_items[EffectDataTypes::TYPE_TEXTURECUBE]);
    for (uint32_t type = EffectDataTypes::TYPE_TEXTURE2D; type < EffectDataTypes::TYPE_COUNT; ++type)
        m_items[type] = ArrayItem();
    delete[] m_block;
    m_block = nullptr;
    m_size = 0;
}

const EffectPropertyValues::ValueBuffer::ArrayItem& EffectPropertyValues::GetArray(uint32_t type) const
{
    // Static because the function returns a reference, which must outlive the call.
    static const ValueBuffer::ArrayItem s_none;
    return type < EffectDataTypes::TYPE_COUNT ? m_buffer.m_items[type] : s_none;
}

// ---------------------------------------------------------------------------------------------------
// Properties and lists

EffectProperty::EffectProperty(const EffectPropertyDefinition& definition, EffectPropertyValues* values,
                               uint32_t index)
    : m_name(definition.m_name), m_type(definition.m_type), m_count(definition.m_count),
      m_location(definition.m_location), m_stream(definition.m_stream), m_resolved(definition.m_resolved),
      m_values(values), m_index(index)
{
}

void EffectPropertyList::SortProperties()
{
    std::sort(m_properties.begin(), m_properties.end(),
              [](const EffectProperty& a, const EffectProperty& b)
              { return CompareNameBytes(a.m_name, b.m_name) < 0; });
}

const EffectProperty* EffectPropertyList::_FindOwn(const char* name) const
{
    const char* wanted = name ? name : "";
    const size_t wantedLength = std::strlen(wanted);
    const auto at = std::lower_bound(
        m_properties.begin(), m_properties.end(), wanted,
        [wantedLength](const EffectProperty& property, const char* text)
        {
            const std::string* own = property.m_name ? &property.m_name->Get() : nullptr;
            return CompareNameBytes(own ? own->data() : "", own ? own->size() : 0, text, wantedLength) < 0;
        });
    // lower_bound may stop at a later name when the wanted one is absent, so equality is checked
    // separately.
    if (at == m_properties.end() || CompareNameBytes(at->m_name, wanted) != 0)
        return nullptr;
    return &*at;
}

const EffectProperty* EffectPropertyList::GetProperty(const char* name) const
{
    // InitPropertyList refuses a parent whose chain comes back here, so the walk ends.
    for (const EffectPropertyList* list = this; list != nullptr;
         list = list->m_parent ? &list->m_parent->m_propertyList : nullptr)
    {
        // The list's own property wins over one of the same name further up.
        if (const EffectProperty* found = list->_FindOwn(name))
            return found;
    }
    return nullptr;
}

EffectProperty* EffectPropertyList::GetProperty(const char* name)
{
    // The result may belong to a parent, and a write through it is then seen by every list sharing
    // that parent.
    return const_cast<EffectProperty*>(static_cast<const EffectPropertyList*>(this)->GetProperty(name));
}

bool EffectPropertyList::Contains(const EffectPropertyDefinition& definition) const
{
    return GetProperty(definition.GetName()) != nullptr;
}

bool EffectPropertyList::_InitPropertyList(const std::vector<const EffectPropertyDefinition*>& definitions,
                                           const SmartPtr<SharedEffectProperties>& parent)
{
    m_properties.clear();
    m_values.m_buffer.DestroyAll();
    m_parent.Clear();

    // m_parent is already cleared, and the walk starts at the new parent. Meeting this list there
    // would close a loop and make GetProperty run forever for a name nobody has.
    for (const EffectPropertyList* list = parent ? &parent->m_propertyList : nullptr; list != nullptr;
         list = list->m_parent ? &list->m_parent->m_propertyList : nullptr)
    {
        if (list == this)
            return false;
    }
    m_parent = parent;

    std::vector<const EffectPropertyDefinition*> kept;
    kept.reserve(definitions.size());
    uint64_t totals[EffectDataTypes::TYPE_COUNT] = {};
    for (const EffectPropertyDefinition* definition : definitions)
    {
        if (definition->m_type >= EffectDataTypes::TYPE_COUNT)
            continue;
        // The parent chain is matched by name alone, so an inherited property gets no storage
        // here, even if its type or count differs.
        if (m_parent && m_parent->m_propertyList.Contains(*definition))
            continue;
        kept.push_back(definition);
        // A count of 0 or less still reserves one element. The loop that hands out indices below
        // applies the same rule; if the two differed, properties would overlap or run past their
        // region.
        totals[definition->m_type] +=
            definition->m_count > 0 ? static_cast<uint64_t>(definition->m_count) : 1u;
    }
    uint32_t counts[EffectDataTypes::TYPE_COUNT] = {};
    for (uint32_t type = 0; type < EffectDataTypes::TYPE_COUNT; ++type)
    {
        // Region counts are 32-bit. Three int properties of 2,000,000,000 elements each total
        // 6,000,000,000, above 4,294,967,295, and the list is refused instead of the total
        // wrapping.
        if (totals[type] > 0xFFFFFFFFu)
        {
            m_parent.Clear();
            return false;
        }
        counts[type] = static_cast<uint32_t>(totals[type]);
    }
    m_values.Init(counts);

    uint32_t next[EffectDataTypes::TYPE_COUNT] = {};
    m_properties.reserve(kept.size());
    for (const EffectPropertyDefinition* definition : kept)
    {
        // Each type has its own running index. An int array of 2, a float and an int array of 3
        // get indices 0, 0 and 2, in regions of 5 ints and 1 float. Sorting afterwards moves the
        // properties but not their values, because each carries its index.
        m_properties.emplace_back(*definition, &m_values, next[definition->m_type]);
        next[definition->m_type] += definition->m_count > 0 ? static_cast<uint32_t>(definition->m_count) : 1u;
    }
    SortProperties();
    return true;
}

// ---------------------------------------------------------------------------------------------------
// Bindings

void Geometry_GLES2::PropertyBindings::Bind(Effect_GLES2* effect, EffectPropertyList* list)
{
    std::vector<Binding> bindings;
    if (effect != nullptr)
    {
        bindings.reserve(effect->Properties().size());
        for (const EffectPropertyDefinition_GLES2& definition : effect->Properties())
        {
            // The lookup includes the parents, so a binding can point into a parent's properties,
            // and rebuilding that parent also calls for a new Bind. With a null list the effect is
            // remembered without bindings.
            EffectProperty* property = list ? list->GetProperty(definition.GetName()) : nullptr;
            if (property != nullptr)
                bindings.push_back(Binding{&definition, property});
        }
    }
    m_effect = effect;
    m_list = list;
    m_bindings = std::move(bindings);
}
// Walks the list's own properties only, not its parents'. The program is asked just for locations;
// the glUniform calls write to whichever program is current, so it must be bound beforehand.
unsigned UploadEffectProperties(GLES2Program* program, EffectPropertyList& list, bool substituteDiffuseMap,
                                Texture* diffuseMap)
{
    unsigned unit = 0;
    for (EffectProperty& property : list.GetProperties())
    {
        // A failed lookup is cached too: -1 is stored as resolved, and the name is not asked for
        // again.
        if (property.m_resolved == 0)
        {
            property.m_location = program->GetUniform(property.GetName());
            property.m_resolved = 1;
        }
        if (property.m_location < 0)
            continue;
        switch (property.m_type)
        {
        case EffectDataTypes::TYPE_FLOAT:
            glUniform1f(property.m_location, property.Value<float>());
            break;
        case EffectDataTypes::TYPE_VECTOR3:
        {
            const _Vector3<float>& value = property.Value<_Vector3<float>>();
            glUniform3f(property.m_location, value.x, value.y, value.z);
            break;
        }
        case EffectDataTypes::TYPE_VECTOR4:
        {
            const _Vector4<float>& value = property.Value<_Vector4<float>>();
            glUniform4f(property.m_location, value.x, value.y, value.z, value.w);
            break;
        }
        case EffectDataTypes::TYPE_TEXTURE2D:
        {
            Texture* texture = substituteDiffuseMap && std::strcmp(property.GetName(), "DiffuseMap") == 0
                                   ? diffuseMap
                                   : property.Value<SmartPtr<Texture2D>>().GetPtr();
            // A missing texture uses up no unit. With three 2D properties whose second is null,
            // the first and third take units 0 and 1, and the result is 2.
            if (texture == nullptr)
                break;
            // Unit 0 is not selected here, so it has to be the active one on entry; afterwards the
            // last unit used stays active.
            if (unit != 0)
                glActiveTexture(GL_TEXTURE0 + unit);
            glBindTexture(GL_TEXTURE_2D, texture->GetHandle());
            glUniform1i(property.m_location, static_cast<GLint>(unit));
            ++unit;
            break;
        }
        // The remaining types have their location cached but send nothing.
        default:
            break;
        }
    }
    return unit;
}
} // namespace Plinth
