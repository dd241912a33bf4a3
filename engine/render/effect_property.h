#pragma once

#include "engine/core/matrix.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/render/effect.h"
#include "engine/render/immutable_string.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
// Volume and cube textures have no platform implementation yet; property values can already hold
// references to them.
class Texture3D : public Texture
{
protected:
    explicit Texture3D(int32_t extraDelayedAdds) : Texture(extraDelayedAdds) {}
};
class TextureCube : public Texture
{
protected:
    explicit TextureCube(int32_t extraDelayedAdds) : Texture(extraDelayedAdds) {}
};

// The C++ type that holds one element of each property type code.
template <typename T>
struct EffectValueType;
#define PLINTH_EFFECT_VALUE_TYPE(CppType, Code)                                                              \
    template <>                                                                                              \
    struct EffectValueType<CppType>                                                                          \
    {                                                                                                        \
        static constexpr EffectDataTypes::Type c_type = Code;                                                \
    };
PLINTH_EFFECT_VALUE_TYPE(int32_t, EffectDataTypes::TYPE_INT)
PLINTH_EFFECT_VALUE_TYPE(float, EffectDataTypes::TYPE_FLOAT)
PLINTH_EFFECT_VALUE_TYPE(uint8_t, EffectDataTypes::TYPE_FLAG)
PLINTH_EFFECT_VALUE_TYPE(_Matrix44<float>, EffectDataTypes::TYPE_MATRIX44)
PLINTH_EFFECT_VALUE_TYPE(_Vector2<float>, EffectDataTypes::TYPE_VECTOR2)
PLINTH_EFFECT_VALUE_TYPE(_Vector3<float>, EffectDataTypes::TYPE_VECTOR3)
PLINTH_EFFECT_VALUE_TYPE(_Vector4<float>, EffectDataTypes::TYPE_VECTOR4)
PLINTH_EFFECT_VALUE_TYPE(SmartPtr<Texture2D>, EffectDataTypes::TYPE_TEXTURE2D)
PLINTH_EFFECT_VALUE_TYPE(SmartPtr<Texture3D>, EffectDataTypes::TYPE_TEXTURE3D)
PLINTH_EFFECT_VALUE_TYPE(SmartPtr<TextureCube>, EffectDataTypes::TYPE_TEXTURECUBE)
#undef PLINTH_EFFECT_VALUE_TYPE

// The values of one property list in one allocation with a region per type code, so drawing one
// effect touches one block.
class EffectPropertyValues
{
public:
    class ValueBuffer
    {
    public:
        struct ArrayItem
        {
            // First element of the code's region; null when its count is 0.
            void* m_data = nullptr;
            uint32_t m_count = 0;

            // The element at index, or a zero element shared by all callers of that type when index
            // is not below the count (a write to it is lost at the next out-of-range call). T must be
            // the region's own type: ValueBuffer does not know which item it is asked through.
            template <typename T>
            T& Value(uint32_t index) const
            {
                if (m_data != nullptr && index < m_count)
                    return static_cast<T*>(m_data)[index];
                static T s_dummy{};
                s_dummy = T{};
                return s_dummy;
            }
        };

        ValueBuffer() = default;
        explicit ValueBuffer(const uint32_t counts[EffectDataTypes::TYPE_COUNT]);
        ~ValueBuffer();
        ValueBuffer(const ValueBuffer&) = delete;
        ValueBuffer& operator=(const ValueBuffer&) = delete;

        // Replaces the block with a new zero-filled one laid out for the counts. When the block
        // cannot be allocated the buffer stays empty (every region null).
        void Init(const uint32_t counts[EffectDataTypes::TYPE_COUNT]);
        // Clears every record, releases every texture reference and frees the block.
        void DestroyAll();

        // Byte offsets of every region from the block start and the block size for the counts:
        // codes 0-2 packed from the start, code 3 on 8, code 4 after it, codes 5 and 6 on 8, codes
        // 7-9 (pointers) each on 8.
        static void ComputeLayout(const uint32_t counts[EffectDataTypes::TYPE_COUNT],
                                  uint64_t offsets[EffectDataTypes::TYPE_COUNT], uint64_t& size);

        ArrayItem m_items[EffectDataTypes::TYPE_COUNT];
        uint64_t m_size = 0;
        uint8_t* m_block = nullptr;
    };

    EffectPropertyValues() = default;
    explicit EffectPropertyValues(const uint32_t counts[EffectDataTypes::TYPE_COUNT]) : m_buffer(counts) {}
    EffectPropertyValues(const EffectPropertyValues&) = delete;
    EffectPropertyValues& operator=(const EffectPropertyValues&) = delete;

    void Init(const uint32_t counts[EffectDataTypes::TYPE_COUNT]) { m_buffer.Init(counts); }

    // An empty record for a code outside 0 to 9.
    const ValueBuffer::ArrayItem& GetArray(uint32_t type) const;
    uint64_t GetSize() const { return m_buffer.m_size; }
    const uint8_t* GetBlock() const { return m_buffer.m_block; }

    // Like ArrayItem::Value, and also the dummy when T is not the type of `type`.
    template <typename T>
    T& Value(uint32_t type, uint32_t index) const
    {
        static const ValueBuffer::ArrayItem s_none;
        const bool matches = type == EffectValueType<T>::c_type;
        return (matches ? GetArray(type) : s_none).template Value<T>(index);
    }

    // Stores the value and answers true when `type` is the code of T and index lies in its region;
    // otherwise false and nothing changes.
    template <typename T>
    bool TrySetValue(uint32_t type, uint32_t index, const T& value)
    {
        if (type != EffectValueType<T>::c_type)
            return false;
        const ValueBuffer::ArrayItem& item = GetArray(type);
        if (item.m_data == nullptr || index >= item.m_count)
            return false;
        static_cast<T*>(item.m_data)[index] = value;
        return true;
    }

    ValueBuffer m_buffer;
};

// One property of a list: the definition's fields, and where its values lie.
class EffectProperty
{
public:
    EffectProperty(const EffectPropertyDefinition& definition, EffectPropertyValues* values, uint32_t index);

    const char* GetName() const { return m_name ? m_name->Get().c_str() : ""; }

    // This property's first element (the dummy when T is not its type).
    template <typename T>
    T& Value() const
    {
        static const EffectPropertyValues s_none;
        return (m_values ? *m_values : s_none).template Value<T>(m_type, m_index);
    }
    template <typename T>
    bool TrySetValue(const T& value)
    {
        return m_values != nullptr && m_values->TrySetValue<T>(m_type, m_index, value);
    }

    SmartPtr<ImmutableString> m_name;
    EffectDataTypes::Type m_type;
    int32_t m_count;
    // Drawers cache the looked-up uniform location here and set m_resolved.
    int32_t m_location;
    int32_t m_stream;
    uint8_t m_resolved;
    // Not owned: the values of the list the property belongs to.
    EffectPropertyValues* m_values;
    // Index of the first element within its type's region.
    uint32_t m_index;
};

class SharedEffectProperties;

// The property values of one user of an effect group, optionally over a shared parent whose
// properties it does not repeat. Its properties point into its own value block, so a list is never
// copied or moved.
class EffectPropertyList
{
public:
    EffectPropertyList() = default;
    EffectPropertyList(const EffectPropertyList&) = delete;
    EffectPropertyList& operator=(const EffectPropertyList&) = delete;

    // Rebuilds the list for the definitions of [first, last) that the parent chain does not already
    // hold, each with its own value storage in one new block; values held before are dropped.
    // False (and the list left empty, without parent) when the parent's chain leads back to this
    // list or the element counts do not fit a block.
    template <typename Iterator>
    bool InitPropertyList(Iterator first, Iterator last, const SmartPtr<SharedEffectProperties>& parent)
    {
        std::vector<const EffectPropertyDefinition*> definitions;
        for (Iterator it = first; it != last; ++it)
            definitions.push_back(&static_cast<const EffectPropertyDefinition&>(*it));
        return _InitPropertyList(definitions, parent);
    }

    // Sorted by name.
    void SortProperties();
    // The property of that name here, else up the parent chain; null when none has it.
    EffectProperty* GetProperty(const char* name);
    const EffectProperty* GetProperty(const char* name) const;
    bool Contains(const EffectPropertyDefinition& definition) const;

    std::vector<EffectProperty>& GetProperties() { return m_properties; }
    const std::vector<EffectProperty>& GetProperties() const { return m_properties; }
    EffectPropertyValues& GetValues() { return m_values; }
    const EffectPropertyValues& GetValues() const { return m_values; }
    const SmartPtr<SharedEffectProperties>& GetParent() const { return m_parent; }

private:
    bool _InitPropertyList(const std::vector<const EffectPropertyDefinition*>& definitions,
                           const SmartPtr<SharedEffectProperties>& parent);
    const EffectProperty* _FindOwn(const char* name) const;

    SmartPtr<SharedEffectProperties> m_parent;
    EffectPropertyValues m_values;
    std::vector<EffectProperty> m_properties;
};

// Property values several lists share, carried as their parent.
class SharedEffectProperties : public virtual ReferenceCounter
{
public:
    EffectPropertyList m_propertyList;
};

class Geometry_GLES2
{
public:
    // Which property of a list feeds each property definition of an effect. The pointers are into
    // the effect's definitions and the list's properties: rebind after either changes.
    class PropertyBindings
    {
    public:
        struct Binding
        {
            const EffectPropertyDefinition_GLES2* m_definition;
            EffectProperty* m_property;
        };

        // Definitions the list (with its parents) has no property for get no binding.
        void Bind(Effect_GLES2* effect, EffectPropertyList* list);

        Effect_GLES2* GetEffect() const { return m_effect; }
        EffectPropertyList* GetList() const { return m_list; }
        const std::vector<Binding>& GetBindings() const { return m_bindings; }

    private:
        Effect_GLES2* m_effect = nullptr;
        EffectPropertyList* m_list = nullptr;
        std::vector<Binding> m_bindings;
    };
};
// Uploads a property list's uniforms to the bound program: floats, 3- and 4-vectors, and 2D
// textures on successive texture units from unit 0. Each location is looked up once and cached in
// the property; properties without a location (vertex properties included) are skipped. With
// substituteDiffuseMap a 2D property named "DiffuseMap" takes diffuseMap instead of its own value.
// Answers how many texture units it used.
unsigned UploadEffectProperties(GLES2Program* program, EffectPropertyList& list, bool substituteDiffuseMap,
                                Texture* diffuseMap);

} // namespace Plinth
