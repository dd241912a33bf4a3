/*
 * Tests the path from shader source to bound values. A loaded effect turns its uniforms into typed
 * definitions, an effect group merges the definitions of several effects, a property list turns
 * definitions into slots in one value block, and bindings pair an effect's definitions with those
 * slots. The tests that load shaders share the process-wide effect cache and shader manager, so
 * their fixture empties both before and after each run. The remaining tests build effects, groups
 * and lists by hand and never ask for the GL context.
 */
#include "engine/render/effect.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/render/draw_effect_container.h"
#include "engine/render/effect_group.h"
#include "engine/render/effect_manager.h"
#include "engine/render/effect_property.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/vertex_element.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace
{
using Plinth::AsciiString;
using Plinth::EffectDataTypes;
using Plinth::SmartPtr;

// One context for the whole program: the shader manager is process-wide and its GL names belong to
// the context it was first used in.
Plinth::RenderTestContext& Context()
{
    return Plinth::Testing::ProgramContext(16, 16);
}

Plinth::GLES2ShaderManager* Shaders()
{
    return Plinth::GLES2ShaderManager::GetInstance();
}

Plinth::EffectManager& Effects()
{
    return Plinth::EffectManager::m_instance;
}

using Plinth::Testing::BuiltContentFolder;

// name -> type code, in the order the effect lists them.
std::vector<std::pair<std::string, uint32_t>> Typed(const Plinth::Effect& effect)
{
    // Keeps the listing order and would show a name listed twice, so a comparison against this
    // result also checks order.
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const auto& definition : effect.Properties())
        out.emplace_back(definition.GetName(), definition.m_type);
    return out;
}

// Indexes the properties by name for tests where order does not matter. A name listed twice would
// collapse into one entry holding the later type, so use Typed where duplicates count.
std::map<std::string, uint32_t> TypedByName(const Plinth::Effect& effect)
{
    std::map<std::string, uint32_t> out;
    for (const auto& definition : effect.Properties())
        out[definition.GetName()] = definition.m_type;
    return out;
}

// Fixture for tests that compile real shaders. It mounts the built content next to an in-memory
// file system, so a test can load stock effects and also shaders it writes itself through Put.
class Effects_GL : public ::testing::Test
{
protected:
    static constexpr unsigned c_contentMount = 0xEFC0u;
    static constexpr unsigned c_fixtureMount = 0xEFC1u;

    // A failed context assertion returns before any manager is touched, and GoogleTest then skips
    // the test body but still runs TearDown.
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid());
        // Effects refer to their program by index, so the cached effects go before the programs.
        // The other order would leave cached effects holding indices into an emptied table for a
        // while.
        Effects().ReleaseAll();
        Shaders()->ClearPrograms();
        m_content = Plinth::Testing::MountBuiltContent(c_contentMount);
        m_fixtures = new Plinth::FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_fixtures, c_fixtureMount, 5);
    }

    // Repeats the clean-up of SetUp so nothing leaks into the next test, then takes the file
    // systems away in the reverse order of mounting, once no cached effect is left.
    void TearDown() override
    {
        Effects().ReleaseAll();
        Shaders()->ClearPrograms();
        FileManager::GetInstance()->RemoveSystem(m_fixtures);
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    // Creates an in-memory file of exactly the text's length and copies the bytes in, without a
    // terminating zero. The assertion returns from this helper only; the calling test carries on
    // after a failure here.
    void Put(const std::string& name, const std::string& text)
    {
        void* buffer = m_fixtures->CreateFile(name.c_str(), static_cast<int>(text.size()));
        ASSERT_NE(buffer, nullptr);
        std::memcpy(buffer, text.data(), text.size());
    }

    // Both pointers start as null because TearDown also runs when SetUp stopped early, and it must
    // not read indeterminate values.
    Plinth::FileSystem_Direct* m_content = nullptr;
    Plinth::FileSystem_BasicMemFS* m_fixtures = nullptr;
};

// Every uniform type the loader meets. The volume and shadow samplers need extensions GL ES 2.0 does
// not promise, so they sit in a block the compiler never sees but the declaration scan still reads.
const char* const c_probeVertex = "attribute vec4 IN_position;\n"
                                  "attribute vec3 IN_normal;\n"
                                  "attribute float IN_extra;\n"
                                  "uniform mat4 worldmatrix;\n"
                                  "uniform mat3 normalmatrix;\n"
                                  "uniform vec2 offset;\n"
                                  "uniform highp vec3 lightdir;\n"
                                  "varying vec4 v_value;\n"
                                  "void main()\n{\n"
                                  "    vec3 n = normalmatrix * IN_normal;\n"
                                  "    v_value = vec4(n * lightdir, IN_extra);\n"
                                  "    gl_Position = worldmatrix * IN_position + vec4(offset, 0.0, 0.0);\n"
                                  "}\n";
// The int and bool uniforms take part in the output through the branch, so they are missing from
// the properties because of their type and not because the compiler dropped them. The default
// float precision is needed because GLSL ES gives fragment shaders none.
const char* const c_probeFragment = "precision mediump float;\n"
                                    "uniform int mode;\n"
                                    "uniform bool enabled;\n"
                                    "uniform float strength;\n"
                                    "uniform vec4 tint;\n"
                                    "uniform sampler2D diffusemap;\n"
                                    "uniform samplerCube environment;\n"
                                    "#ifdef NEVER_DEFINED_BY_ANYONE\n"
                                    "uniform sampler2DShadow shadowmap;\n"
                                    "uniform sampler3D volume;\n"
                                    "#endif\n"
                                    "varying vec4 v_value;\n"
                                    "void main()\n{\n"
                                    "    vec4 c = texture2D(diffusemap, v_value.xy) * tint * strength;\n"
                                    "    c += textureCube(environment, v_value.xyz);\n"
                                    "    if (enabled && mode > 1)\n        c = v_value;\n"
                                    "    gl_FragColor = c;\n}\n";

// Loads three stock effects from the built content and follows them through the whole chain:
// program, properties, group, property list and bindings.
TEST_F(Effects_GL, StockEffectsLinkAndExposeTheirTypedUniforms)
{
    // Compared as a whole map later, so an additional uniform in one of the shaders fails the test
    // just as a missing or retyped one does.
    const std::map<std::string, uint32_t> expected = {
        {"alphatestfunc", EffectDataTypes::TYPE_FLOAT},
        {"alphatestref", EffectDataTypes::TYPE_FLOAT},
        {"diffusetexture", EffectDataTypes::TYPE_TEXTURE2D},
        {"displaycolour", EffectDataTypes::TYPE_VECTOR4},
        {"projectionmatrix", EffectDataTypes::TYPE_MATRIX44},
        {"texturematrix", EffectDataTypes::TYPE_MATRIX44},
        {"viewmatrix", EffectDataTypes::TYPE_MATRIX44},
        {"worldmatrix", EffectDataTypes::TYPE_MATRIX44},
    };
    for (const char* name : {"addColour", "gles1_vertex_multiply", "gles1_vertex_grayscale"})
    {
        SCOPED_TRACE(name);
        SmartPtr<Plinth::Effect> effect = Effects().Load(AsciiString(name), false, nullptr, nullptr);
        ASSERT_TRUE(effect) << "content folder " << BuiltContentFolder();
        EXPECT_STREQ(effect->Name()._GetPtr(), name);
        // The hash covers the characters without the terminating zero, hence strlen. It is the
        // same key the cache is searched with.
        EXPECT_EQ(effect->GetNameHash(), StringHash(name, static_cast<int>(std::strlen(name))));
        EXPECT_GT(effect->GetProgramIndex(), 6);
        Plinth::GLES2Program* program = Shaders()->GetProgram(effect->GetProgramIndex());
        ASSERT_NE(program, nullptr);
        EXPECT_EQ(glIsProgram(program->GetGLProgram()), GL_TRUE);
        GLint linked = GL_FALSE;
        // The status starts as GL_FALSE because a failing query leaves its output untouched, and
        // that must not read as a successful link.
        glGetProgramiv(program->GetGLProgram(), GL_LINK_STATUS, &linked);
        EXPECT_EQ(linked, GL_TRUE);

        // Uniforms only (the IN_ attributes are not properties), each resolved to its GL location.
        EXPECT_EQ(TypedByName(*effect), expected);
        for (const auto& definition : effect->Properties())
        {
            SCOPED_TRACE(definition.GetName());
            EXPECT_EQ(definition.m_count, 1);
            // A stream of -1 marks a uniform. Vertex properties are the mirror image, with a
            // stream number and a location of -1.
            EXPECT_EQ(definition.m_stream, -1);
            EXPECT_EQ(definition.m_resolved, 1);
            EXPECT_EQ(definition.m_location,
                      glGetUniformLocation(program->GetGLProgram(), definition.GetName()));
            // The equality above would also hold if both sides were -1, which is what GL answers
            // for an inactive uniform, so the location has to be checked on its own.
            EXPECT_GE(definition.m_location, 0);
        }
    }
    EXPECT_EQ(Effects().GetEffects().size(), 3u);

    // The three agree on every shared name, so one group and one list of values serve them all.
    Plinth::EffectGroup group;
    for (const auto& effect : Effects().GetEffects())
        group.AddEffect(effect);
    ASSERT_EQ(group.GetEffects().size(), 3u);
    // Three effects with eight uniforms each bring 24 definitions, which merge into eight because
    // name, type and count agree.
    EXPECT_EQ(group.GetProperties().size(), expected.size());
    // The group sorts by name, so the indices differ from the load order above, where the multiply
    // effect came before the grayscale one.
    EXPECT_EQ(group.GetEffectIndex("addColour"), 0u);
    EXPECT_EQ(group.GetEffectIndex("gles1_vertex_grayscale"), 1u);
    EXPECT_EQ(group.GetEffectIndex("gles1_vertex_multiply"), 2u);

    Plinth::DrawEffectContainer container;
    container.m_currentEffect = group.GetEffects()[group.GetEffectIndex("addColour")];
    // The list is built from the merged definitions of the group and not from the current effect,
    // so switching to another effect of the group needs no new list. The null argument means it
    // has no parent list.
    ASSERT_TRUE(container.m_propertyList.InitPropertyList(group.GetProperties().begin(),
                                                          group.GetProperties().end(), nullptr));
    for (const auto& effect : group.GetEffects())
    {
        Plinth::Geometry_GLES2::PropertyBindings bindings;
        bindings.Bind(effect.GetPtr(), &container.m_propertyList);
        // Bind skips a definition the list does not hold without reporting it, so the number of
        // bindings is what shows that nothing was left out.
        EXPECT_EQ(bindings.GetBindings().size(), expected.size());
    }
    Plinth::EffectProperty* colour = container.m_propertyList.GetProperty("displaycolour");
    ASSERT_NE(colour, nullptr);
    EXPECT_TRUE(colour->TrySetValue(_Vector4<float>(0.25f, 0.5f, 0.75f, 1.0f)));
    // The components are exact in binary floating point, which makes the plain equality valid.
    EXPECT_EQ(colour->Value<_Vector4<float>>().z, 0.75f);
}

// Follows one name through repeated, forced and define-specific loads, then through emptying the
// cache.
TEST_F(Effects_GL, TheCacheAnswersByNameHashAndAForcedReloadAddsASecondEffect)
{
    const AsciiString name("addColour");
    SmartPtr<Plinth::Effect> first = Effects().Load(name, false, nullptr, nullptr);
    ASSERT_TRUE(first);
    // Smart pointers compare by address here, so this demands the very same object and not merely
    // an equal one.
    EXPECT_EQ(Effects().Load(name, false, nullptr, nullptr), first);
    EXPECT_EQ(Effects().GetEffects().size(), 1u);

    // The second argument forces a fresh load. The new effect is put beside the old one in the
    // cache and does not replace it.
    SmartPtr<Plinth::Effect> second = Effects().Load(name, true, nullptr, nullptr);
    ASSERT_TRUE(second);
    EXPECT_FALSE(second == first);
    EXPECT_EQ(Effects().GetEffects().size(), 2u);
    // Same name and defines: the program is shared.
    EXPECT_EQ(second->GetProgramIndex(), first->GetProgramIndex());
    // Two cached effects now share one name hash. Both the direct lookup and an unforced load
    // answer with the older one, so code that forced a reload has to keep the pointer it was
    // given.
    EXPECT_EQ(Effects().Find(first->GetNameHash()), first);
    EXPECT_EQ(Effects().Load(name, false, nullptr, nullptr), first);
    EXPECT_FALSE(Effects().Find(0x12345678u));

    // Other defines build another program; an empty define list is the same as none.
    Plinth::DefineList defines;
    defines.AddDefine("SOME_SWITCH");
    // The define list is part of what identifies a program: the same shader name with one extra
    // define gives a different index.
    SmartPtr<Plinth::Effect> defined = Effects().LoadAnimInternal(name, nullptr, &defines);
    ASSERT_TRUE(defined);
    EXPECT_NE(defined->GetProgramIndex(), first->GetProgramIndex());
    const Plinth::DefineList none;
    EXPECT_EQ(Effects().LoadAnimInternal(name, nullptr, &none)->GetProgramIndex(), first->GetProgramIndex());

    // A name without shaders loads nothing and caches nothing.
    const size_t before = Effects().GetEffects().size();
    // The count is taken after the loads above, so the check holds whatever number of effects they
    // left in the cache.
    EXPECT_FALSE(Effects().Load(AsciiString("no_such_effect"), false, nullptr, nullptr));
    EXPECT_EQ(Effects().GetEffects().size(), before);

    // The cache's references go; the caller's stay valid.
    const unsigned held = first->GetRefCount();
    Effects().ReleaseAll();
    EXPECT_TRUE(Effects().GetEffects().empty());
    // Exactly one less, since the cache held a single reference to this object; its other entry of
    // the same name is a separate effect.
    EXPECT_EQ(first->GetRefCount(), held - 1);
    EXPECT_STREQ(first->Name()._GetPtr(), "addColour");
}

// Loads shaders written by the test itself, so that the full set of declared types is known and
// can be compared with what the effect exposes.
TEST_F(Effects_GL, OnlyUniformsOfKnownTypesBecomeProperties)
{
    // The same sources are stored twice, once directly in the shader folder and once below a
    // folder with a dot in its name. The second pair serves the extension check further down. Both
    // must exist before the first Load that reads them.
    Put("shaders/gles2/fxprobe.vs", c_probeVertex);
    Put("shaders/gles2/fxprobe.fs", c_probeFragment);
    Put("shaders/gles2/fx.dir/fxprobe.vs", c_probeVertex);
    Put("shaders/gles2/fx.dir/fxprobe.fs", c_probeFragment);

    // The extension is dropped for the program but the effect keeps the name as given.
    SmartPtr<Plinth::Effect> effect = Effects().Load(AsciiString("fxprobe.effect"), false, nullptr, nullptr);
    ASSERT_TRUE(effect);
    EXPECT_STREQ(effect->Name()._GetPtr(), "fxprobe.effect");
    Plinth::GLES2Program* program = Shaders()->GetProgram(effect->GetProgramIndex());
    ASSERT_NE(program, nullptr);
    EXPECT_STREQ(program->GetName()._GetPtr(), "fxprobe");

    // The two shaders declare twelve uniforms and nine are expected. The mat3, int and bool ones
    // (normalmatrix, mode, enabled) have no entry, and neither do the attributes. The shadow
    // sampler is listed as an ordinary 2D texture.
    const std::map<std::string, uint32_t> expected = {
        {"worldmatrix", EffectDataTypes::TYPE_MATRIX44},
        {"offset", EffectDataTypes::TYPE_VECTOR2},
        {"lightdir", EffectDataTypes::TYPE_VECTOR3},
        {"strength", EffectDataTypes::TYPE_FLOAT},
        {"tint", EffectDataTypes::TYPE_VECTOR4},
        {"diffusemap", EffectDataTypes::TYPE_TEXTURE2D},
        {"environment", EffectDataTypes::TYPE_TEXTURECUBE},
        {"shadowmap", EffectDataTypes::TYPE_TEXTURE2D},
        {"volume", EffectDataTypes::TYPE_TEXTURE3D},
    };
    EXPECT_EQ(TypedByName(*effect), expected);

    // In the order of the program's declaration table, each with its location (-1 for the two the
    // compiler never saw).
    std::vector<std::pair<std::string, uint32_t>> tableOrder;
    // The expected order is read from the program's own table instead of being written out, so the
    // test does not depend on how that table sorts. The filter drops the attributes and the three
    // uniforms whose types yield no property.
    for (const auto& [declared, variable] : program->GetDeclaredVariables())
    {
        if (!variable.m_isAttribute && expected.count(declared._GetPtr()))
            tableOrder.emplace_back(declared._GetPtr(), expected.at(declared._GetPtr()));
    }
    EXPECT_EQ(Typed(*effect), tableOrder);
    for (const auto& definition : effect->Properties())
    {
        // Comparing the two flags checks both directions: a visible uniform without a location
        // fails, and so does a hidden one that has gained a location.
        const bool hidden = std::strcmp(definition.GetName(), "shadowmap") == 0 ||
                            std::strcmp(definition.GetName(), "volume") == 0;
        EXPECT_EQ(definition.m_location >= 0, !hidden) << definition.GetName();
    }

    // A "." in a folder name is not an extension.
    SmartPtr<Plinth::Effect> inFolder =
        Effects().Load(AsciiString("fx.dir/fxprobe"), false, nullptr, nullptr);
    ASSERT_TRUE(inFolder);
    // The program name keeps the folder, which also makes this a different program name from the
    // plain "fxprobe".
    EXPECT_STREQ(Shaders()->GetProgram(inFolder->GetProgramIndex())->GetName()._GetPtr(), "fx.dir/fxprobe");

    // Reloading in place rebuilds the table; a reload that finds no shaders leaves the effect working.
    const Plinth::PROGRAM_INDEX index = effect->GetProgramIndex();
    EXPECT_TRUE(effect->Load(AsciiString("fxprobe"), nullptr, nullptr));
    // The effect was first loaded as "fxprobe.effect", whose program is also called "fxprobe", so
    // the index stays the same. The property count stays at nine and does not grow to eighteen,
    // because the old table is replaced and not extended.
    EXPECT_EQ(effect->GetProgramIndex(), index);
    EXPECT_EQ(effect->Properties().size(), expected.size());
    EXPECT_FALSE(effect->Load(AsciiString("gone/fxprobe"), nullptr, nullptr));
    // The name is the one from the last load that succeeded, not the one that was just asked for.
    // A failed Load therefore must not change name, program or properties.
    EXPECT_STREQ(effect->Name()._GetPtr(), "fxprobe");
    EXPECT_EQ(effect->GetProgramIndex(), index);
    EXPECT_EQ(effect->Properties().size(), expected.size());
}

// Pure string cases for RemoveExtension, which needs neither files nor a context.
TEST(EffectNames, ExtensionsAreCutAfterTheLastFolderOnly)
{
    // Only the last dot counts, so "a.b.c" becomes "a.b", and only if it comes after the last
    // separator, so "dir.x/name" is unchanged. Both slash directions separate folders. A dot
    // directly after the separator still starts an extension, which cuts "dir/.hidden" down to
    // "dir/".
    const std::pair<const char*, const char*> cases[] = {
        {"addColour", "addColour"},
        {"addColour.fx", "addColour"},
        {"a.b.c", "a.b"},
        {"dir.x/name", "dir.x/name"},
        {"dir.x\\name.y", "dir.x\\name"},
        {"dir/.hidden", "dir/"},
        {"", ""},
        {"trailing.", "trailing"},
    };
    for (const auto& [path, program] : cases)
        EXPECT_STREQ(Plinth::Effect::RemoveExtension(AsciiString(path))._GetPtr(), program) << path;
}

// Covers definitions added by hand: how counts are corrected, how uniform and vertex properties
// differ, and how names are shared between copies.
TEST(EffectNames, DefinitionsShareTheirNameAndPropertiesAreCountedAndResolved)
{
    Plinth::Effect effect;
    // The qualified call bypasses virtual dispatch and so reaches the base class version of Name
    // even on a derived object. The temporary effect lives until the comparison has finished, so
    // the character pointer stays valid for it.
    EXPECT_STREQ(static_cast<const Plinth::Effect_GLES2&>(Plinth::Effect()).Effect_GLES2::Name()._GetPtr(),
                 "");
    EXPECT_EQ(effect.GetProgramIndex(), -1);
    // Arguments run name, count, type, location. The counts 0 here and -3 below are both stored as
    // 1, while 4 stays 4, so a definition made this way describes at least one element.
    effect.AddProperty("tint", 0, EffectDataTypes::TYPE_VECTOR4, 7);
    effect.AddProperty("bones", 4, EffectDataTypes::TYPE_MATRIX44, 9);
    effect.AddVertexProperty("addColourValue_R", -3, EffectDataTypes::TYPE_FLOAT, 0);
    ASSERT_EQ(effect.Properties().size(), 3u);
    // The reference is taken after the last property was added, so later growth of the table
    // cannot move the element it names.
    const auto& tint = effect.Properties()[0];
    EXPECT_EQ(tint.m_count, 1);
    EXPECT_EQ(tint.m_location, 7);
    EXPECT_EQ(tint.m_stream, -1);
    EXPECT_EQ(tint.m_resolved, 1);
    EXPECT_EQ(effect.Properties()[1].m_count, 4);
    const auto& vertex = effect.Properties()[2];
    EXPECT_EQ(vertex.m_count, 1);
    EXPECT_EQ(vertex.m_location, -1);
    // For a vertex property the last argument of AddVertexProperty ends up as the stream, and the
    // location stays -1.
    EXPECT_EQ(vertex.m_stream, 0);
    EXPECT_EQ(vertex.m_resolved, 1);

    // Copies share one name node.
    const unsigned references = tint.m_name->GetRefCount();
    // Copying a definition adds a reference to the name and copies no characters. This is what
    // keeps a copy's name valid after the effect it came from is gone.
    Plinth::EffectPropertyDefinition copy = tint;
    EXPECT_EQ(copy.m_name.GetPtr(), tint.m_name.GetPtr());
    EXPECT_EQ(tint.m_name->GetRefCount(), references + 1);

    // This array and the next are matched by position, and the loop bound of 9 is written out. A
    // new name has to be added to both at the same place, and the bound raised.
    const char* const standard[] = {"Position",    "Normal",      "Tangent", "Binormal", "TexCoord0",
                                    "BoneIndices", "BoneWeights", "Ambient", "Diffuse"};
    const SmartPtr<Plinth::ImmutableString>* names[] = {
        &Plinth::VertexElement::StdName_Position,    &Plinth::VertexElement::StdName_Normal,
        &Plinth::VertexElement::StdName_Tangent,     &Plinth::VertexElement::StdName_Binormal,
        &Plinth::VertexElement::StdName_TexCoord0,   &Plinth::VertexElement::StdName_BoneIndices,
        &Plinth::VertexElement::StdName_BoneWeights, &Plinth::VertexElement::StdName_Ambient,
        &Plinth::VertexElement::StdName_Diffuse};
    for (size_t i = 0; i < 9; ++i)
    {
        // A fatal check, because the next line dereferences the pointer.
        ASSERT_TRUE(*names[i]) << standard[i];
        EXPECT_EQ((*names[i])->Get(), standard[i]);
    }
}

// An effect with a chosen name, for group tests that need no GL.
class NamedEffect : public Plinth::Effect
{
public:
    explicit NamedEffect(const char* name) : m_ownName(name) {}
    // Returns a reference, so the string must be a member that lives as long as the effect. The
    // group reaches this override through the virtual call when it sorts and compares names.
    const AsciiString& Name() const override { return m_ownName; }

private:
    AsciiString m_ownName;
};

// Builds an effect from (name, type, count) entries without loading shaders. The location is -1
// throughout because there is no program to ask.
SmartPtr<Plinth::Effect>
MakeEffect(const char* name, std::initializer_list<std::tuple<const char*, EffectDataTypes::Type, int>> props)
{
    SmartPtr<Plinth::Effect> effect(new NamedEffect(name));
    // The entries give the type before the count, while AddProperty takes the count first.
    for (const auto& [prop, type, count] : props)
        effect->AddProperty(prop, count, type, -1);
    return effect;
}

// Lists the effects in the group's own order, so comparing the result checks the sorting as well
// as the membership.
std::vector<std::string> EffectNames(const Plinth::EffectGroup& group)
{
    std::vector<std::string> out;
    for (const auto& effect : group.GetEffects())
        out.emplace_back(effect->Name()._GetPtr());
    return out;
}

// Keeps the group's order and pairs each name with its type, so a property merged under the wrong
// type shows up too.
std::vector<std::pair<std::string, uint32_t>> PropertyNames(const Plinth::EffectGroup& group)
{
    std::vector<std::pair<std::string, uint32_t>> out;
    for (const auto& definition : group.GetProperties())
        out.emplace_back(definition.GetName(), definition.m_type);
    return out;
}

// Fills one group step by step. Later expectations build on what earlier additions left behind, so
// the order of the blocks matters.
TEST(EffectGroups, MergeSortedPropertiesAndRefuseEffectsThatDisagree)
{
    using T = EffectDataTypes;
    Plinth::EffectGroup group;
    EXPECT_EQ(group.m_changed, 0);
    // A null effect is ignored rather than stored.
    group.AddEffect(SmartPtr<Plinth::Effect>());
    EXPECT_TRUE(group.GetEffects().empty());

    SmartPtr<Plinth::Effect> glow =
        MakeEffect("glow", {{"x", T::TYPE_FLOAT, 1}, {"tint", T::TYPE_VECTOR4, 1}});
    SmartPtr<Plinth::Effect> blur =
        MakeEffect("blur", {{"x", T::TYPE_FLOAT, 1}, {"Map", T::TYPE_TEXTURE2D, 1}});
    // Added in the opposite of name order, so the expectation below can only hold if the group
    // sorts. The "x" the two effects share is merged, which makes three properties out of four
    // definitions.
    group.AddEffect(glow);
    group.AddEffect(blur);
    // Byte order: upper case before lower case.
    EXPECT_EQ(EffectNames(group), (std::vector<std::string>{"blur", "glow"}));
    EXPECT_EQ(PropertyNames(group),
              (std::vector<std::pair<std::string, uint32_t>>{
                  {"Map", T::TYPE_TEXTURE2D}, {"tint", T::TYPE_VECTOR4}, {"x", T::TYPE_FLOAT}}));

    // The same effect again, or another of the same name, changes nothing.
    group.AddEffect(glow);
    group.AddEffect(MakeEffect("glow", {{"fresh", T::TYPE_FLOAT, 1}}));
    EXPECT_EQ(EffectNames(group), (std::vector<std::string>{"blur", "glow"}));
    // Still three: "fresh" was not merged, so the name check comes before an effect's properties
    // are looked at.
    EXPECT_EQ(group.GetProperties().size(), 3u);

    // "x" as a vec3, or as two floats, keeps the effect out; what it merged before the clash stays.
    group.AddEffect(MakeEffect(
        "clash", {{"aaa", T::TYPE_FLOAT, 1}, {"x", T::TYPE_VECTOR3, 1}, {"zzz", T::TYPE_FLOAT, 1}}));
    group.AddEffect(MakeEffect("counted", {{"x", T::TYPE_FLOAT, 2}}));
    EXPECT_EQ(EffectNames(group), (std::vector<std::string>{"blur", "glow"}));
    // From "clash", "aaa" went in first, then "x" disagreed on its type and ended the merge, so
    // "zzz" was never reached. The order of the entries in that effect decides what remains.
    // "counted" fails on its first entry, where the type matches but the count is 2 instead of 1.
    EXPECT_EQ(PropertyNames(group), (std::vector<std::pair<std::string, uint32_t>>{{"Map", T::TYPE_TEXTURE2D},
                                                                                   {"aaa", T::TYPE_FLOAT},
                                                                                   {"tint", T::TYPE_VECTOR4},
                                                                                   {"x", T::TYPE_FLOAT}}));

    // Shorter names sort first; lookups are exact.
    group.AddEffect(MakeEffect("gl", {}));
    // Effects without properties can never disagree, so both are accepted.
    group.AddEffect(MakeEffect("glowing", {}));
    EXPECT_EQ(EffectNames(group), (std::vector<std::string>{"blur", "gl", "glow", "glowing"}));
    EXPECT_EQ(group.GetEffectIndex("gl"), 1u);
    EXPECT_EQ(group.GetEffectIndex("glow"), 2u);
    EXPECT_EQ(group.GetEffectIndex("glowing"), 3u);
    // 0xFFFFFFFF is the answer for "not found" and must be tested before it is used as an index.
    // The misses cover a prefix of a real name, a different case, a name past the end of the
    // sorted list, an empty name and null.
    EXPECT_EQ(group.GetEffectIndex("glo"), 0xFFFFFFFFu);
    EXPECT_EQ(group.GetEffectIndex("Glow"), 0xFFFFFFFFu);
    EXPECT_EQ(group.GetEffectIndex("zzz"), 0xFFFFFFFFu);
    EXPECT_EQ(group.GetEffectIndex(""), 0xFFFFFFFFu);
    EXPECT_EQ(group.GetEffectIndex(nullptr), 0xFFFFFFFFu);
}

// Checks the offsets of the ten type regions in the value block, first through ComputeLayout alone
// and then through a real block.
TEST(EffectValues, RegionsAreLaidOutByTypeCodeWithTheirAlignment)
{
    struct Case
    {
        // One entry per type code: the number of elements, the expected byte offset of the region,
        // and the size of the whole block.
        uint32_t counts[10];
        uint64_t offsets[10];
        uint64_t size;
    };
    // Worked by hand from the rule: codes 0-2 packed, code 3 on 8, code 4 after it, codes 5 to 9 on 8.
    const Case cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
        {{1, 1, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 4, 8, 16, 16, 16, 16, 16, 16, 16}, 16},
        {{0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 8, 8, 8, 8, 8, 8, 8}, 8},
        {{0, 0, 0, 0, 0, 1, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 16, 16, 16, 16}, 16},
        {{1, 0, 0, 1, 1, 1, 1, 1, 1, 1}, {0, 4, 4, 8, 72, 80, 96, 112, 120, 128}, 136},
        {{3, 2, 5, 0, 1, 0, 0, 0, 0, 0}, {0, 12, 20, 32, 32, 40, 40, 40, 40, 40}, 40},
        {{0, 0, 0, 0, 3, 3, 0, 2, 0, 0}, {0, 0, 0, 0, 0, 24, 64, 64, 80, 80}, 80},
    };
    // The fifth case in numbers: code 0 fills 0-4, code 3 is rounded up to 8 and takes 64 bytes to
    // 72, code 4 fills 72-80, code 5 takes 12 bytes to 92 and is rounded to 96, code 6 ends at
    // 112, and three 8-byte texture slots bring the size to 136. The slots are smart pointers, so
    // these figures hold where a pointer has 8 bytes.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::vector<uint32_t>(c.counts, c.counts + 10)));
        uint64_t offsets[10];
        uint64_t size = 0;
        Plinth::EffectPropertyValues::ValueBuffer::ComputeLayout(c.counts, offsets, size);
        EXPECT_EQ(size, c.size);
        Plinth::EffectPropertyValues values(c.counts);
        EXPECT_EQ(values.GetSize(), c.size);
        // A layout without elements allocates nothing, so the block pointer is null exactly when
        // the size is zero.
        EXPECT_EQ(values.GetBlock() != nullptr, c.size > 0);
        for (uint32_t type = 0; type < 10; ++type)
        {
            const auto& item = values.GetArray(type);
            EXPECT_EQ(item.m_count, c.counts[type]) << type;
            if (c.counts[type] == 0)
            {
                // An empty region answers with a null pointer, not with its running offset, so the
                // offsets the table lists for empty types are not compared.
                EXPECT_EQ(item.m_data, nullptr) << type;
                continue;
            }
            EXPECT_EQ(offsets[type], c.offsets[type]) << type;
            EXPECT_EQ(static_cast<const uint8_t*>(item.m_data), values.GetBlock() + c.offsets[type]) << type;
        }
        // A new block must be zero throughout, padding included. The fatal check stops at the
        // first bad byte instead of reporting each one.
        for (uint64_t i = 0; i < values.GetSize(); ++i)
            ASSERT_EQ(values.GetBlock()[i], 0u) << "byte " << i;
    }
}

// Separates the two ways into the block: Value hands out a writable reference and falls back to a
// dummy, while TrySetValue reports a refusal.
TEST(EffectValues, TypedAccessAnswersAZeroDummyOutsideTheRegion)
{
    // Gives two floats, two vec4s, one flag and one vec3, with no vec2 and no textures. The calls
    // below rely on these counts for their last valid index.
    const uint32_t counts[10] = {1, 2, 1, 1, 0, 1, 2, 0, 0, 0};
    Plinth::EffectPropertyValues values(counts);
    using V4 = _Vector4<float>;
    values.Value<V4>(EffectDataTypes::TYPE_VECTOR4, 1) = V4(1, 2, 3, 4);
    EXPECT_EQ(values.Value<V4>(EffectDataTypes::TYPE_VECTOR4, 1).w, 4.0f);
    EXPECT_EQ(values.Value<V4>(EffectDataTypes::TYPE_VECTOR4, 0).w, 0.0f);
    values.Value<float>(EffectDataTypes::TYPE_FLOAT, 0) = 2.5f;
    values.Value<float>(EffectDataTypes::TYPE_FLOAT, 1) = -1.0f;
    EXPECT_EQ(values.Value<float>(EffectDataTypes::TYPE_FLOAT, 0), 2.5f);

    // Out of range, an empty region, or a type that is not the code's: the dummy, zero every time.
    V4& dummy = values.Value<V4>(EffectDataTypes::TYPE_VECTOR4, 2);
    // Writing to the dummy is allowed but has no lasting effect: the next access hands it out
    // zeroed. Code that must know whether a value was stored has to use TrySetValue.
    dummy = V4(9, 9, 9, 9);
    EXPECT_EQ(values.Value<V4>(EffectDataTypes::TYPE_VECTOR4, 2).x, 0.0f);
    EXPECT_EQ(values.Value<_Vector2<float>>(EffectDataTypes::TYPE_VECTOR2, 0).x, 0.0f);
    // The vec3 region does hold an element 0, so here only the mismatch between requested type and
    // code leads to the dummy.
    EXPECT_EQ(values.Value<V4>(EffectDataTypes::TYPE_VECTOR3, 0).x, 0.0f);
    // A code beyond the ten known types is caught as well and does not index past the region
    // table.
    EXPECT_EQ(values.Value<float>(42, 0), 0.0f);
    // Neighbouring regions were not touched by any of that.
    EXPECT_EQ(values.Value<float>(EffectDataTypes::TYPE_FLOAT, 1), -1.0f);
    EXPECT_EQ(values.Value<V4>(EffectDataTypes::TYPE_VECTOR4, 1).x, 1.0f);

    EXPECT_TRUE(values.TrySetValue<uint8_t>(EffectDataTypes::TYPE_FLAG, 0, 1));
    // Refused in turn for an index past the single flag, for a float aimed at a vec4 region, and
    // for a region with no elements. None of the three changes a stored value.
    EXPECT_FALSE(values.TrySetValue<uint8_t>(EffectDataTypes::TYPE_FLAG, 1, 1));
    EXPECT_FALSE(values.TrySetValue<float>(EffectDataTypes::TYPE_VECTOR4, 0, 1.0f));
    EXPECT_FALSE(values.TrySetValue(EffectDataTypes::TYPE_TEXTURE2D, 0, SmartPtr<Plinth::Texture2D>()));
    EXPECT_EQ(values.Value<uint8_t>(EffectDataTypes::TYPE_FLAG, 0), 1u);

    // Rebuilding drops the old values.
    values.Init(counts);
    EXPECT_EQ(values.Value<float>(EffectDataTypes::TYPE_FLOAT, 0), 0.0f);
    values.m_buffer.DestroyAll();
    // With the block gone, sizes and regions read as empty, and typed access falls back to the
    // dummy instead of freed memory.
    EXPECT_EQ(values.GetSize(), 0u);
    EXPECT_EQ(values.GetArray(EffectDataTypes::TYPE_VECTOR4).m_data, nullptr);
    EXPECT_EQ(values.Value<V4>(EffectDataTypes::TYPE_VECTOR4, 0).x, 0.0f);
}

// A texture that only counts its references.
class CountedTexture : public Plinth::Texture2D
{
public:
    // The resource base is a virtual base, so the most derived class has to initialise it itself;
    // an initialiser in Texture2D would be ignored for this object.
    CountedTexture() : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Texture2D(0)
    {
    }
    // The overrides do nothing or return constants, so the texture can be used without a GL
    // context.
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return 0x7E57u; }
    uint32_t GetHandle() override { return 0; }
};

// Follows the reference count of one texture. The local pointer accounts for 1, so a count above
// that is a reference held by a block, dummy or list.
TEST(EffectValues, TextureReferencesLiveAsLongAsTheBlock)
{
    using Texture = SmartPtr<Plinth::Texture2D>;
    const Texture texture(new CountedTexture());
    // Two 2D texture slots, at indices 0 and 1, plus one slot in each of the last two regions.
    const uint32_t counts[10] = {0, 0, 0, 0, 0, 0, 0, 2, 1, 1};
    {
        Plinth::EffectPropertyValues values(counts);
        EXPECT_TRUE(values.TrySetValue(EffectDataTypes::TYPE_TEXTURE2D, 1, texture));
        EXPECT_FALSE(values.TrySetValue(EffectDataTypes::TYPE_TEXTURE2D, 2, texture));
        // One reference from the local pointer and one from slot 1. The refused store at index 2
        // must not have taken another.
        EXPECT_EQ(texture->GetRefCount(), 2u);
        EXPECT_TRUE(values.Value<Texture>(EffectDataTypes::TYPE_TEXTURE2D, 1) == texture);
        EXPECT_FALSE(values.Value<Texture>(EffectDataTypes::TYPE_TEXTURE2D, 0));

        // A rebuilt block starts empty and lets the old reference go.
        values.Init(counts);
        EXPECT_EQ(texture->GetRefCount(), 1u);
        EXPECT_FALSE(values.Value<Texture>(EffectDataTypes::TYPE_TEXTURE2D, 1));

        // Nor does the dummy keep what was written into it.
        values.Value<Texture>(EffectDataTypes::TYPE_TEXTURE2D, 9) = texture;
        EXPECT_FALSE(values.Value<Texture>(EffectDataTypes::TYPE_TEXTURE2D, 9));
        // The write to the dummy took a reference, and the access on the line above cleared it
        // again, so the count is checked only after that second access.
        EXPECT_EQ(texture->GetRefCount(), 1u);

        // Stored just before the scope ends, so the check after the brace shows that destroying
        // the block releases what its slots still hold.
        EXPECT_TRUE(values.TrySetValue(EffectDataTypes::TYPE_TEXTURE2D, 0, texture));
        EXPECT_EQ(texture->GetRefCount(), 2u);
    }
    EXPECT_EQ(texture->GetRefCount(), 1u);

    // Through a property list, reinitialising drops the list's references too.
    Plinth::Effect effect;
    // An effect that was never loaded is enough here, because the list needs only the definitions.
    effect.AddProperty("DiffuseMap", 1, EffectDataTypes::TYPE_TEXTURE2D, 0);
    Plinth::EffectPropertyList list;
    ASSERT_TRUE(list.InitPropertyList(effect.Properties().begin(), effect.Properties().end(), nullptr));
    ASSERT_NE(list.GetProperty("DiffuseMap"), nullptr);
    EXPECT_TRUE(list.GetProperty("DiffuseMap")->TrySetValue(texture));
    // A value of the wrong type is refused and the texture already stored stays, which is why the
    // count below is still 2.
    EXPECT_FALSE(list.GetProperty("DiffuseMap")->TrySetValue(1.0f));
    EXPECT_EQ(texture->GetRefCount(), 2u);
    ASSERT_TRUE(list.InitPropertyList(effect.Properties().begin(), effect.Properties().end(), nullptr));
    EXPECT_EQ(texture->GetRefCount(), 1u);
}

// Makes free-standing definitions by adding them to a temporary effect and copying them out. The
// copies outlive that effect because each holds a reference to its name.
std::vector<Plinth::EffectPropertyDefinition>
Definitions(std::initializer_list<std::tuple<const char*, EffectDataTypes::Type, int>> props)
{
    Plinth::Effect effect;
    for (const auto& [name, type, count] : props)
        effect.AddProperty(name, count, type, -1);
    // Keep the count as given (0 included) to exercise the list's own rule.
    std::vector<Plinth::EffectPropertyDefinition> out(effect.Properties().begin(), effect.Properties().end());
    // Walks the copies in step with the input, which relies on the effect listing its properties
    // in the order they were added. The counts are written again because AddProperty has already
    // raised a 0 to 1.
    size_t i = 0;
    for (const auto& prop : props)
        out[i++].m_count = std::get<2>(prop);
    return out;
}

// Lists what the list itself holds. Properties that are only reachable through a parent do not
// appear.
std::vector<std::string> ListNames(const Plinth::EffectPropertyList& list)
{
    std::vector<std::string> out;
    for (const auto& property : list.GetProperties())
        out.emplace_back(property.GetName());
    return out;
}

// Tells two orders apart: value indices follow the order of the definitions, while the list itself
// is sorted by name.
TEST(EffectPropertyLists, ElementsAreIndexedPerTypeAndSortedByName)
{
    using T = EffectDataTypes;
    // Deliberately unsorted, with the two types mixed, so that neither order can be right by
    // accident.
    const auto definitions = Definitions({{"gamma", T::TYPE_FLOAT, 1},
                                          {"beta", T::TYPE_FLOAT, 0},
                                          {"Zeta", T::TYPE_VECTOR3, 1},
                                          {"alpha", T::TYPE_FLOAT, 2},
                                          {"delta", T::TYPE_VECTOR3, 3},
                                          {"epsilon", T::TYPE_FLOAT, 1}});
    Plinth::EffectPropertyList list;
    ASSERT_TRUE(list.InitPropertyList(definitions.begin(), definitions.end(), nullptr));
    EXPECT_EQ(ListNames(list),
              (std::vector<std::string>{"Zeta", "alpha", "beta", "delta", "epsilon", "gamma"}));
    // Floats: gamma 1, beta (count 0 counts as 1) 1, alpha 2, epsilon 1.
    EXPECT_EQ(list.GetValues().GetArray(T::TYPE_FLOAT).m_count, 5u);
    EXPECT_EQ(list.GetValues().GetArray(T::TYPE_VECTOR3).m_count, 4u);
    // Each type counts on its own in definition order. Floats: gamma takes 0, beta 1, alpha 2 and
    // 3, which puts epsilon at 4. Vectors: Zeta takes 0 and delta 1 to 3.
    const std::pair<const char*, uint32_t> indices[] = {{"gamma", 0},   {"beta", 1}, {"alpha", 2},
                                                        {"epsilon", 4}, {"Zeta", 0}, {"delta", 1}};
    for (const auto& [name, index] : indices)
    {
        const Plinth::EffectProperty* property = list.GetProperty(name);
        ASSERT_NE(property, nullptr) << name;
        EXPECT_EQ(property->m_index, index) << name;
        // A property stores the address of its list's values together with an index, so it owns no
        // value itself. Writing epsilon through the property below therefore shows up in the
        // list's block at float 4.
        EXPECT_EQ(property->m_values, &list.GetValues()) << name;
    }
    list.GetProperty("epsilon")->Value<float>() = 3.0f;
    EXPECT_EQ(list.GetValues().Value<float>(T::TYPE_FLOAT, 4), 3.0f);
    // One character short and one too many, so that a lookup comparing only a prefix would be
    // noticed.
    EXPECT_EQ(list.GetProperty("alph"), nullptr);
    EXPECT_EQ(list.GetProperty("alphaa"), nullptr);
    EXPECT_EQ(list.GetProperty(nullptr), nullptr);

    // Reinitialising replaces everything.
    const auto fewer = Definitions({{"only", T::TYPE_VECTOR4, 1}});
    ASSERT_TRUE(list.InitPropertyList(fewer.begin(), fewer.end(), nullptr));
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"only"}));
    EXPECT_EQ(list.GetValues().GetArray(T::TYPE_FLOAT).m_count, 0u);
    // One vec4 of four 4-byte floats; nothing of the earlier floats and vec3s is left in the
    // block.
    EXPECT_EQ(list.GetValues().GetSize(), 16u);
}

// Builds a chain of three lists, each naming the one above as its parent: root holds "time",
// shared adds "tint", and the last adds "scale".
TEST(EffectPropertyLists, ParentsHoldWhatTheirChildrenDoNotRepeat)
{
    using T = EffectDataTypes;
    SmartPtr<Plinth::SharedEffectProperties> root(new Plinth::SharedEffectProperties());
    const auto rootDefinitions = Definitions({{"time", T::TYPE_FLOAT, 1}});
    ASSERT_TRUE(
        root->m_propertyList.InitPropertyList(rootDefinitions.begin(), rootDefinitions.end(), nullptr));
    SmartPtr<Plinth::SharedEffectProperties> shared(new Plinth::SharedEffectProperties());
    const auto sharedDefinitions = Definitions({{"tint", T::TYPE_VECTOR4, 1}, {"time", T::TYPE_FLOAT, 1}});
    ASSERT_TRUE(
        shared->m_propertyList.InitPropertyList(sharedDefinitions.begin(), sharedDefinitions.end(), root));
    // "time" was among the definitions but is already held by the root, so shared gets no slot of
    // its own for it.
    EXPECT_EQ(ListNames(shared->m_propertyList), (std::vector<std::string>{"tint"}));

    const auto own =
        Definitions({{"tint", T::TYPE_VECTOR4, 1}, {"scale", T::TYPE_FLOAT, 1}, {"time", T::TYPE_FLOAT, 1}});
    Plinth::EffectPropertyList list;
    ASSERT_TRUE(list.InitPropertyList(own.begin(), own.end(), shared));
    EXPECT_EQ(ListNames(list), (std::vector<std::string>{"scale"}));
    // No space is reserved for an inherited property either, so there is no second copy that could
    // drift from the parent's value.
    EXPECT_EQ(list.GetValues().GetArray(T::TYPE_VECTOR4).m_count, 0u);
    // The same property object and not an equal one: setting it through the child changes the
    // value for each list that shares the parent.
    EXPECT_EQ(list.GetProperty("tint"), shared->m_propertyList.GetProperty("tint"));
    EXPECT_EQ(list.GetProperty("time"), root->m_propertyList.GetProperty("time"));
    EXPECT_NE(list.GetProperty("scale"), nullptr);
    EXPECT_EQ(list.GetProperty("missing"), nullptr);
    // Contains follows the parent chain just as GetProperty does; "tint" is found one step up and
    // "time" two.
    EXPECT_TRUE(list.Contains(own[0]));
    EXPECT_TRUE(list.Contains(rootDefinitions[0]));
    EXPECT_FALSE(list.Contains(Definitions({{"missing", T::TYPE_FLOAT, 1}})[0]));

    // Bindings find their properties wherever the chain keeps them; what nobody holds stays unbound.
    Plinth::Effect effect;
    effect.AddProperty("time", 1, T::TYPE_FLOAT, 3);
    effect.AddProperty("unheld", 1, T::TYPE_FLOAT, 4);
    effect.AddProperty("scale", 1, T::TYPE_FLOAT, 5);
    Plinth::Geometry_GLES2::PropertyBindings bindings;
    // Goes through the effect's properties in order and looks each one up in the list and its
    // parents.
    bindings.Bind(&effect, &list);
    EXPECT_EQ(bindings.GetEffect(), &effect);
    EXPECT_EQ(bindings.GetList(), &list);
    ASSERT_EQ(bindings.GetBindings().size(), 2u);
    // Bindings point into the effect's table and into the lists' properties, so both must outlive
    // them. Since "unheld" is left out, binding 1 belongs to property 2: a binding's position is
    // not a property's index.
    EXPECT_EQ(bindings.GetBindings()[0].m_definition, &effect.Properties()[0]);
    EXPECT_EQ(bindings.GetBindings()[0].m_property, root->m_propertyList.GetProperty("time"));
    EXPECT_EQ(bindings.GetBindings()[1].m_definition, &effect.Properties()[2]);
    EXPECT_EQ(bindings.GetBindings()[1].m_property, list.GetProperty("scale"));
    // Binding without a list clears the earlier pairs, so no pointers into the old list remain.
    bindings.Bind(&effect, nullptr);
    EXPECT_TRUE(bindings.GetBindings().empty());

    // A chain may not lead back to the list being filled: lookups would never end.
    EXPECT_FALSE(
        root->m_propertyList.InitPropertyList(rootDefinitions.begin(), rootDefinitions.end(), shared));
    // The direct case of a list as its own parent. The call before it is the indirect one, where
    // shared already leads back to root.
    EXPECT_FALSE(root->m_propertyList.InitPropertyList(rootDefinitions.begin(), rootDefinitions.end(), root));
    EXPECT_FALSE(root->m_propertyList.GetParent());
    // A refused initialisation does not keep the earlier contents: root ends up without parent and
    // properties. "time" was stored there alone, so the lookup through the chain below now finds
    // nothing.
    EXPECT_TRUE(root->m_propertyList.GetProperties().empty());
    EXPECT_EQ(list.GetProperty("time"), nullptr);
}
} // namespace
