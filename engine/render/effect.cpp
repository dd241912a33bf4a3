/*
 * Builds an effect's property list from the variables its shader program declares, and orders
 * effects and property definitions by name. Load finds the program by the path without its
 * extension, translates each variable's type name through a table and passes the known ones to
 * AddProperty. The program must load before any member changes, so a failed reload leaves the
 * effect as it was.
 */
#include "engine/render/effect.h"

#include "engine/render/shader_manager.h"

namespace Plinth
{
namespace
{
struct ShaderTypeName
{
    const char* m_name;
    EffectDataTypes::Type m_type;
};

// Several names may share a type, as matrix and mat4 do. A name not listed here makes
// FromShaderTypeName fail, and Load then leaves that variable out of the properties.
const ShaderTypeName c_shaderTypes[] = {
    {"float", EffectDataTypes::TYPE_FLOAT},         {"vec2", EffectDataTypes::TYPE_VECTOR2},
    {"vec3", EffectDataTypes::TYPE_VECTOR3},        {"vec4", EffectDataTypes::TYPE_VECTOR4},
    {"sampler2D", EffectDataTypes::TYPE_TEXTURE2D}, {"sampler2DShadow", EffectDataTypes::TYPE_TEXTURE2D},
    {"sampler3D", EffectDataTypes::TYPE_TEXTURE3D}, {"samplerCube", EffectDataTypes::TYPE_TEXTURECUBE},
    {"matrix", EffectDataTypes::TYPE_MATRIX44},     {"mat4", EffectDataTypes::TYPE_MATRIX44},
};

// Indexed by the value of the Type, so the entries must follow the enum's order. The last three
// are pointer sized: 8 bytes in a 64-bit build, 4 in a 32-bit one.
const uint32_t c_elementSizes[EffectDataTypes::TYPE_COUNT] = {
    4, 4, 1, 64, 8, 12, 16, sizeof(void*), sizeof(void*), sizeof(void*)};
} // namespace

// An unknown type has size 0, which callers must allow for before dividing by it.
uint32_t EffectDataTypes::ElementSize(uint32_t type)
{
    return type < TYPE_COUNT ? c_elementSizes[type] : 0;
}

// Matches the whole name, case included. On false, type is left unwritten, so read it only after
// true.
bool EffectDataTypes::FromShaderTypeName(const std::string& typeName, Type& type)
{
    for (const ShaderTypeName& entry : c_shaderTypes)
    {
        if (typeName == entry.m_name)
        {
            type = entry.m_type;
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------------
// Effect_GLES2

Effect_GLES2::~Effect_GLES2() = default;

const AsciiString& Effect_GLES2::Name() const
{
    static const AsciiString s_empty;
    return s_empty;
}

// Appends without looking for an existing property of that name. A null name becomes an empty one
// and a count of 0 or less becomes 1. The stream of -1 sets it apart from a vertex property.
void Effect_GLES2::AddProperty(const char* name, int32_t count, EffectDataTypes::Type type, int32_t location)
{
    EffectPropertyDefinition_GLES2 definition;
    definition.m_name = MakeImmutableString(name ? name : "");
    definition.m_type = type;
    definition.m_count = count <= 0 ? 1 : count;
    definition.m_location = location;
    definition.m_stream = -1;
    definition.m_resolved = 1;
    m_properties.push_back(definition);
}

// The counterpart of AddProperty: here the stream is given and the location is -1.
void Effect_GLES2::AddVertexProperty(const char* name, int32_t count, EffectDataTypes::Type type,
                                     int32_t stream)
{
    EffectPropertyDefinition_GLES2 definition;
    definition.m_name = MakeImmutableString(name ? name : "");
    definition.m_type = type;
    definition.m_count = count <= 0 ? 1 : count;
    definition.m_location = -1;
    definition.m_stream = stream;
    definition.m_resolved = 1;
    m_properties.push_back(definition);
}

// ---------------------------------------------------------------------------------------------------
// Effect

Effect::~Effect() = default;

AsciiString Effect::RemoveExtension(const AsciiString& path)
{
    const char* text = path._GetPtr();
    const int length = static_cast<int>(path.GetLength());
    int lastSeparator = -1;
    int lastDot = -1;
    for (int i = 0; i < length; ++i)
    {
        if (text[i] == '/' || text[i] == '\\')
            lastSeparator = i;
        else if (text[i] == '.')
            lastDot = i;
    }
    // A dot counts only after the last separator: "fx/a.b.fx" becomes "fx/a.b", while
    // "fx.v2/basic" is returned whole. With neither dot nor separator both are -1, which also
    // returns the path.
    if (lastDot <= lastSeparator)
        return path;
    return AsciiString(text, static_cast<unsigned int>(lastDot));
}

bool Effect::Load(const AsciiString& path, const std::vector<VertexElement>* /*vertexElements*/,
                  const DefineList* defines)
{
    const AsciiString programName = RemoveExtension(path);
    const DefineList noDefines;
    GLES2Program* program = GLES2ShaderManager::GetInstance()->LoadProgram(programName._GetPtr(), 6,
                                                                           defines ? defines : &noDefines);
    // Without a program the effect could only ever draw nothing; the caller learns of it here
    // rather than at the first draw, and an effect being reloaded keeps its working program.
    if (program == nullptr)
        return false;

    // The name keeps the extension that the program lookup dropped.
    m_name = path;
    m_programIndex = program->GetIndex();
    // Without this a reload would list every property twice. It also removes those added through
    // AddVertexProperty, so they have to be added again after a load.
    m_properties.clear();
    for (const auto& [name, variable] : program->GetDeclaredVariables())
    {
        // Attributes are fed from vertex streams and have no uniform location to set.
        if (variable.m_isAttribute)
            continue;
        EffectDataTypes::Type type;
        if (!EffectDataTypes::FromShaderTypeName(variable.m_type, type))
            continue;
        AddProperty(name._GetPtr(), 1, type, variable.m_location);
    }
    return true;
}

// A null effect sorts as one with an empty name, so an ordered container treats the two as the
// same key, as it does any two effects of equal name.
bool EffectLessThanCompare::operator()(const SmartPtr<Effect>& a, const SmartPtr<Effect>& b) const
{
    static const AsciiString s_empty;
    const AsciiString& aName = a ? a->Name() : s_empty;
    const AsciiString& bName = b ? b->Name() : s_empty;
    return CompareNameBytes(aName._GetPtr(), aName.GetLength(), bName._GetPtr(), bName.GetLength()) < 0;
}

// Looks at the name alone: definitions that differ in type, count or location are still
// equivalent.
bool PropertyDefLessThanCompare::operator()(const EffectPropertyDefinition& a,
                                            const EffectPropertyDefinition& b) const
{
    return CompareNameBytes(a.m_name, b.m_name) < 0;
}
} // namespace Plinth
