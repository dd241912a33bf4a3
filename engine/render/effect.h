#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/render/immutable_string.h"
#include "engine/render/shader_manager.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Plinth
{
class VertexElement;

// Property type codes. A value block keeps one region per code, in code order, so the numbers are
// part of the block layout.
struct EffectDataTypes
{
    enum Type : uint32_t
    {
        TYPE_INT = 0,         // 4-byte integer
        TYPE_FLOAT = 1,       // float
        TYPE_FLAG = 2,        // 1-byte flag
        TYPE_MATRIX44 = 3,    // 4x4 float matrix
        TYPE_VECTOR2 = 4,     // 2 floats
        TYPE_VECTOR3 = 5,     // 3 floats
        TYPE_VECTOR4 = 6,     // 4 floats
        TYPE_TEXTURE2D = 7,   // SmartPtr<Texture2D>
        TYPE_TEXTURE3D = 8,   // SmartPtr<Texture3D>
        TYPE_TEXTURECUBE = 9, // SmartPtr<TextureCube>
        TYPE_COUNT = 10
    };

    // Bytes per element of a code's region; 0 for a code outside 0 to 9.
    static uint32_t ElementSize(uint32_t type);
    // The code of a GLSL uniform type, matched exactly; false for types that get no property
    // ("int", "bool", "mat3" ...).
    static bool FromShaderTypeName(const std::string& typeName, Type& type);
};

struct EffectPropertyDefinition
{
    SmartPtr<ImmutableString> m_name;
    EffectDataTypes::Type m_type = EffectDataTypes::TYPE_INT;
    // Array length, at least 1.
    int32_t m_count = 1;
    // Uniform location, -1 when none.
    int32_t m_location = -1;
    // Vertex stream the batcher writes the value into, -1 for a uniform.
    int32_t m_stream = -1;
    // 1 once m_location holds a looked-up value.
    uint8_t m_resolved = 0;

    // The name's text, "" without a name.
    const char* GetName() const { return m_name ? m_name->Get().c_str() : ""; }
};

// The GL ES 2 effect's own definitions: the same fields in the same order, so a group can copy them
// into its platform-neutral table as they are.
struct EffectPropertyDefinition_GLES2 : EffectPropertyDefinition
{
};

// A shader program of the shader manager and the named, typed properties read from its uniforms.
class Effect_GLES2 : public virtual ReferenceCounter
{
public:
    Effect_GLES2() = default;
    ~Effect_GLES2() override;

    virtual const AsciiString& Name() const;

    // A count of 0 or less becomes 1.
    void AddProperty(const char* name, int32_t count, EffectDataTypes::Type type, int32_t location);
    // A per-vertex value the batcher writes into vertex stream `stream` instead of a uniform.
    void AddVertexProperty(const char* name, int32_t count, EffectDataTypes::Type type, int32_t stream);

    PROGRAM_INDEX GetProgramIndex() const { return m_programIndex; }
    const std::vector<EffectPropertyDefinition_GLES2>& Properties() const { return m_properties; }
    std::vector<EffectPropertyDefinition_GLES2>& Properties() { return m_properties; }

protected:
    // -1 until a program has been loaded: binding it binds nothing.
    PROGRAM_INDEX m_programIndex = -1;
    // In the order the program's declared-variable table lists the uniforms.
    std::vector<EffectPropertyDefinition_GLES2> m_properties;
};

// An effect loaded by name: the shader pair "<name>.vs"/"<name>.fs" found by the shader manager.
class Effect : public Effect_GLES2
{
public:
    Effect() = default;
    ~Effect() override;

    // The text given to Load, unchanged.
    const AsciiString& Name() const override { return m_name; }

    // (Re)loads in place: the program of `path` without its extension, shared with every other
    // caller of the same name and defines, and one property per uniform of a known type. False when
    // the shader manager builds no program; the effect then keeps what it had. vertexElements is
    // accepted and not used; defines may be null.
    bool Load(const AsciiString& path, const std::vector<VertexElement>* vertexElements,
              const DefineList* defines);

    uint32_t GetNameHash() const { return m_nameHash; }
    void SetNameHash(uint32_t hash) { m_nameHash = hash; }

    // "dir/name.ext" -> "dir/name"; a "." inside a folder name is not an extension.
    static AsciiString RemoveExtension(const AsciiString& path);

private:
    AsciiString m_name;
    uint32_t m_nameHash = 0;
};

// Orders by Name() as byte strings.
struct EffectLessThanCompare
{
    bool operator()(const SmartPtr<Effect>& a, const SmartPtr<Effect>& b) const;
};

// Orders definitions by name as byte strings.
struct PropertyDefLessThanCompare
{
    bool operator()(const EffectPropertyDefinition& a, const EffectPropertyDefinition& b) const;
};
} // namespace Plinth
