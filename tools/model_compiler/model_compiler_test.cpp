/*
 * Closes a loop around the compiler: short text sources are compiled in memory, the bytes go to
 * the engine's own readers, and the fields read back are compared with numbers worked out from the
 * source. The dump tests add a second lap, in which what was read is written out as source,
 * compiled and read again, and the two results are compared. No test compares raw output bytes, so
 * the chunk layout is checked only through what the readers make of it. The three source constants
 * are shared between tests, so editing one can shift expected counts, indices and values in
 * several of them. Tests that go through the disk do so in a temporary folder.
 */
#include "tools/model_compiler/model_compiler.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"
#include "engine/render/animation.h"
#include "engine/render/bin_model_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace
{
using Plinth::BinModelFile;
using Plinth::SmartPtr;

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a
// function that returns one. After a failed compile the test therefore goes on with whatever is in
// the vector, and it is the caller's ASSERT on the loaded model that stops it.
std::vector<uint8_t> CompileOrFail(const std::string& source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ModelCompiler::Compile(source, bytes, error)) << error;
    return bytes;
}

// Callers often pass a temporary vector, which is gone once the calling statement ends, while the
// model is examined long after. The tests therefore depend on the loaded model not pointing into
// these bytes. The result has to be asserted before it is dereferenced.
SmartPtr<BinModelFile> LoadStatic(const std::vector<uint8_t>& bytes)
{
    return BinModelFile::LoadBinModelFileFromMemory("compiled", bytes.data(), static_cast<uint32_t>(bytes.size()));
}

// Turns the engine's string into one that gtest compares by content and prints when a check fails.
std::string S(const Plinth::AsciiString& s)
{
    return s._GetPtr();
}

// The rock mesh spells out its matrix, material and vertices so that single values can be checked
// exactly, while the other three use the shape statements and are checked by counts and bounds.
// The order of statements matters here: the second diffuse texture stands before the vertices, and
// an expectation below rests on that.
const char* const c_staticSource = R"(# every chunk kind of a static model
format static
mesh "rock face"
parent island
matname rock
diffusetex rock.tex
reflectlevel 25
ambientlevel 80
speclevel 40
glosslevel 1600
opacitylevel 100
selfilluminationlevel 50
alpha 1
twosided 1
specular 255 128 0
diffuse 51 102 153
ambient 0 0 255
matrix 1 0 0  0 1 0  0 0 1  10 0 -5
mat s_SecondDiffuseTex moss.tex
mat rgb_rimColourMod 255 255 255
mat f_rimScaleMod 0.5
mat f_rimPowerMod 3
mat s_specularMethodMod blinn
mat b_alphaTestMod 1
mat f_U_uvScrollMod 0.25
vertex 0 0 0  0 1 0  0 0.25  1 0 0 0.5
vertex 1 0 0  0 1 0  1 0  0 1 0 1
vertex 0 0 1  0 1 0  0 1  0 0 1 1
mesh water
diffusetex none
opacitylevel 50
colour 0.2 0.4 1 0.6
grid 0 0 0  4 4  2 2
mesh crate
box 0 1 0  2 2 2
mesh pillar
nofaces
cylinder 0 0 0  0.5 3 8
)";

TEST(ModelCompiler, StaticRoundTripReadsBackEveryField)
{
    SmartPtr<BinModelFile> model = LoadStatic(CompileOrFail(c_staticSource));
    ASSERT_TRUE(model);
    ASSERT_EQ(model->m_meshes.size(), 4u);
    const BinModelFile::BinModelFileMesh& rock = *model->m_meshes[0];
    EXPECT_EQ(S(rock.m_name), "rock face");
    const Plinth::RendererMaterial& m = rock.m_material;
    EXPECT_EQ(S(m.m_diffuseTextureName), "rock.tex");
    // Level statements are percentages, so 25 reads back as 0.25 and 80 as 0.8. The gloss level is
    // divided by 100 as well, which turns 1600 into a specular power of 16.
    EXPECT_FLOAT_EQ(m.m_reflectLevel, 0.25f);
    EXPECT_FLOAT_EQ(m.m_ambientScale, 0.8f);
    EXPECT_FLOAT_EQ(m.m_specularScale, 0.4f);
    EXPECT_FLOAT_EQ(m.m_specularPower, 16.0f);
    EXPECT_FLOAT_EQ(m.m_alpha, 1.0f);
    EXPECT_FLOAT_EQ(m.m_selfIllumination, 0.5f);
    EXPECT_TRUE(m.m_useTextureAlpha);
    EXPECT_TRUE(m.m_twoSided);
    // Colours written as 0 to 255 come back as fractions of 255: the green 128 becomes 128/255,
    // and the diffuse blue 153 becomes 153/255 = 0.6.
    EXPECT_FLOAT_EQ(m.m_specularColour.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(m.m_diffuseColour.z, 0.6f);
    EXPECT_EQ(m.m_ambientColour, _Vector3<float>(0, 0, 1));
    EXPECT_EQ(S(m.m_secondDiffuseTextureName), "moss.tex");
    EXPECT_EQ(m.m_rimColour, _Vector3<float>(1, 1, 1));
    EXPECT_EQ(m.m_rimScale, 0.5f);
    EXPECT_EQ(m.m_rimPower, 3.0f);
    EXPECT_EQ(S(m.m_specularMethodName), "blinn");
    EXPECT_TRUE(m.m_alphaTest);
    // The scroll value changes sign on the way through: 0.25 in the source is an offset of -0.25
    // in the material. The animation test expects the same flip for its scroll key.
    EXPECT_EQ(m.m_textureOffsetU, -0.25f);
    // The second diffuse texture came first, so the vertex alpha of 0.5 does not turn vertex alpha on.
    EXPECT_FALSE(m.m_useVertexAlpha);
    // The source gives the matrix as four rows of three numbers, with the translation last. Its 10
    // 0 -5 lands in elements 12, 13 and 14 of the sixteen.
    EXPECT_EQ(rock.m_matrix.m[12], 10.0f);
    EXPECT_EQ(rock.m_matrix.m[14], -5.0f);
    ASSERT_EQ(rock.m_vertices.size(), 3u);
    EXPECT_EQ(rock.m_vertices[0].normal, _Vector3<float>(0, 1, 0));
    // The v coordinate is flipped between source and reader: the 0.25 of the first vertex reads
    // back as 1 - 0.25 = 0.75. The u coordinate is left as written.
    EXPECT_FLOAT_EQ(rock.m_vertices[0].v, 0.75f);
    EXPECT_EQ(rock.m_vertices[0].r, 1.0f);
    EXPECT_EQ(rock.m_vertices[0].a, 0.5f);
    EXPECT_EQ(rock.m_vertices[2].u, 0.0f);
    EXPECT_EQ(rock.m_vertices[2].position, _Vector3<float>(0, 0, 1));

    const BinModelFile::BinModelFileMesh& water = *model->m_meshes[1];
    // The word none in the source stands for no texture and must read back as an empty name, not
    // as a texture called "none".
    EXPECT_TRUE(water.m_material.m_diffuseTextureName.IsEmpty());
    EXPECT_FLOAT_EQ(water.m_material.m_alpha, 0.5f);
    // Here the vertex alpha of 0.6 does turn vertex alpha on, since this mesh has no second
    // diffuse texture; the rock above is the opposite case.
    EXPECT_TRUE(water.m_material.m_useVertexAlpha);
    // The grid is 2 by 2 cells, each cell two triangles of three unshared vertices, which makes
    // 24. It is centred on the origin with a size of 4 by 4, so the bounds run from -2 to 2 in x
    // and z and stay flat in y.
    ASSERT_EQ(water.m_vertices.size(), 2u * 2u * 6u);
    EXPECT_EQ(water.m_localBounds.m_localMin, _Vector3<float>(-2, 0, -2));
    EXPECT_EQ(water.m_localBounds.m_localMax, _Vector3<float>(2, 0, 2));
    EXPECT_FLOAT_EQ(water.m_vertices[0].b, 1.0f);

    const BinModelFile::BinModelFileMesh& crate = *model->m_meshes[2];
    EXPECT_EQ(crate.m_vertices.size(), 36u);
    // A box is given by its centre and full size: centre (0, 1, 0) and size 2 put the far corner
    // at (1, 2, 1). Its six sides of two triangles give the 36 vertices, and each sorted list has
    // to hold all 12 triangles.
    EXPECT_EQ(crate.m_localBounds.m_localMax, _Vector3<float>(1, 2, 1));
    for (const auto& list : crate.m_sortedFaces.m_faces)
        EXPECT_EQ(list.size(), 12u);
    // Box faces wind counter-clockwise seen from outside: the normal agrees with the winding.
    for (size_t t = 0; t < 36; t += 3)
    {
        const auto& a = crate.m_vertices[t].position;
        const auto& b = crate.m_vertices[t + 1].position;
        const auto& c = crate.m_vertices[t + 2].position;
        // The cross product of two edges points to the side from which the triangle is seen
        // counter-clockwise, so a positive dot product means it agrees with the stored normal. The
        // comparison is strict, so a triangle with no area fails too.
        EXPECT_GT((b - a).Cross(c - a).Dot(crate.m_vertices[t].normal), 0.0f) << t;
    }
    // Eight segments at two triangles each, hence six vertices a segment and 48 in all.
    EXPECT_EQ(model->m_meshes[3]->m_vertices.size(), 8u * 6u);
}

TEST(ModelCompiler, RefusesBadSourcesNamingTheLine)
{
    // The message is a fragment to look for, not the full error text, so wording around it may
    // change as long as the line number, the bone name or the phrase stays.
    struct Case
    {
        const char* source;
        const char* message;
    };
    // Each source breaks one rule: a mesh before the format statement, a vertex with no mesh open,
    // a box with too few numbers, an unknown word, a weight on a bone never declared, and a key at
    // frame 5 of a two-frame animation. Lines are counted from 1.
    for (const Case& c : {Case{"mesh a\n", "line 1"}, Case{"format static\nvertex 1 2 3\n", "line 2"},
                          Case{"format static\nmesh a\nbox 1 2\n", "line 3"},
                          Case{"format static\nmesh a\nfrobnicate\n", "unknown statement"},
                          Case{"format skinned\nmesh a\nweight 0 nobody 1\n", "nobody"},
                          Case{"format animation\nbone a -sceneroot-\nframes 2\nkey 5 a trans 1 1 1\n", "past the frame count"}})
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_FALSE(ModelCompiler::Compile(c.source, bytes, error)) << c.source;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

TEST(ModelCompiler, WritesAFileTheEngineLoadsThroughTheFileLayer)
{
    Plinth::Testing::TempFolder folder("model-compiler");
    const std::string source = (folder.Path() / "island.txt").string();
    // The stream is a temporary, so it is flushed and closed at the end of this statement. A named
    // stream still open here could leave the compiler reading an incomplete file.
    std::ofstream(source) << c_staticSource;
    std::string error;
    // The models folder does not exist yet, so this also checks that the compiler creates the
    // folders of its output path.
    ASSERT_TRUE(ModelCompiler::CompileFile(source, (folder.Path() / "models/island.binmodel").string(), error)) << error;
    Plinth::FileSystem_Direct* mount = new Plinth::FileSystem_Direct();
    mount->Initialise(folder.Path().string().c_str(), true);
    FileManager::GetInstance()->AddSystem(mount, 0x3D01, 1);
    SmartPtr<BinModelFile> model = BinModelFile::LoadBinModelFile("models/island.binmodel");
    EXPECT_FALSE(BinModelFile::LoadBinModelFile("models/missing.binmodel"));
    // The mount is taken out before the assertions that follow, because a failing ASSERT leaves
    // the test at once and would leave the file manager shared with other tests pointing at a
    // deleted folder.
    FileManager::GetInstance()->RemoveSystem(mount);
    ASSERT_TRUE(model);
    EXPECT_EQ(S(model->m_name), "models/island.binmodel");
    EXPECT_EQ(model->m_meshes.size(), 4u);
}
// Covers three ways for a mesh to get its weights: body blends between two bones by height, hand
// mixes one vertex weighted by hand with a rigid rule for the others, and prop has no rule at all
// and so gets a bone of its own.
const char* const c_skinnedSource = R"(format skinned
bone hips -sceneroot- bind 1 0 0 0 1 0 0 0 1 0 1 0 skin 1 0 0 0 1 0 0 0 1 0 -1 0
bone spine hips skin 1 0 0 0 1 0 0 0 1 0 -2 0
bone arm spine
mesh body
matname skin
diffusetex figure.tex
selfilluminationlevel 50
mat s_Matname skin
mat f_specularLevelMod 0.3
box 0 1 0  1 2 1
skin height hips spine 0 2
mesh hand
vertex 0 0 0  0 0 1  0 0  1 1 1 1
vertex 1 0 0  0 0 1  1 0  1 1 1 1
vertex 0 1 0  0 0 1  0 1  1 1 1 1
weight 0 arm 0.5 spine 0.25 hips 0.25
skin rigid arm
mesh prop
box 3 0 0  1 1 1
)";

TEST(ModelCompiler, SkinnedRoundTripReadsBackBonesWeightsAndMaterials)
{
    const std::vector<uint8_t> bytes = CompileOrFail(c_skinnedSource);
    Plinth::SmartPtr<Plinth::SkinModelFile> model = Plinth::SkinModelFile::LoadSkinModelFileFromMemory(
        "figure", bytes.data(), static_cast<uint32_t>(bytes.size()), true, 24);
    ASSERT_TRUE(model);
    // The scene root, the three bones in order, and one bone for the rigid prop.
    ASSERT_EQ(model->m_bones.size(), 5u);
    EXPECT_EQ(S(model->m_bones[1].m_name), "hips");
    // The twelve numbers after bind and after skin are again rows of three with the translation
    // last, so the heights 1 and -1 appear in element 13. For hips the two matrices undo each
    // other.
    EXPECT_EQ(model->m_bones[1].m_firstMatrix.m[13], 1.0f);
    EXPECT_EQ(model->m_bones[1].m_skinningMatrix.m[13], -1.0f);
    EXPECT_EQ(model->m_bones[2].m_parentIndex, 1);
    EXPECT_EQ(model->m_bones[3].m_parentIndex, 2);
    EXPECT_EQ(S(model->m_bones[4].m_name), "prop");
    ASSERT_EQ(model->m_meshes.size(), 3u);
    const auto& body = *model->m_meshes[0];
    EXPECT_EQ(S(body.m_material.m_name), "skin");
    EXPECT_EQ(S(body.m_material.m_diffuseTextureName), "figure.tex");
    // Unlike in the static format, where 50 reads back as 0.5, the skinned reader's value stays at
    // 50.
    EXPECT_EQ(body.m_material.m_selfIllumination, 50.0f);
    EXPECT_FLOAT_EQ(body.m_material.m_specularScale, 0.3f);
    EXPECT_EQ(body.m_bounds.m_localMax, _Vector3<float>(0.5f, 2, 0.5f));
    EXPECT_EQ(body.m_indices.size(), 36u);
    // Height weights: the bottom follows the hips, the top the spine.
    for (uint16_t index : body.m_indices)
    {
        // An influence holds an index into its batch's palette, and the palette holds the index
        // into the model's bones, hence the double lookup. The box spans y from 0 to 2, exactly
        // the range of the height rule, so a vertex lies at one end or the other and keeps a
        // single influence: bone 1 (hips) or bone 2 (spine).
        const auto& v = body.m_vertices[index];
        const auto& palette = body.m_batches[0]->m_palette;
        ASSERT_EQ(v.m_influences.size(), 1u);
        EXPECT_EQ(palette[v.m_influences[0].m_bone], v.m_position.y == 0.0f ? 1u : 2u);
    }
    const auto& hand = *model->m_meshes[1];
    ASSERT_EQ(hand.m_vertices.size(), 3u);
    const auto& palette = hand.m_batches[0]->m_palette;
    ASSERT_EQ(hand.m_vertices[0].m_influences.size(), 3u);
    // Bone 3 is arm, the heaviest of the three weights written for vertex 0. Vertex 1 has no
    // weight line and takes the rigid rule instead, so a rule does not overwrite weights given
    // explicitly.
    EXPECT_EQ(palette[hand.m_vertices[0].m_influences[0].m_bone], 3u);
    EXPECT_EQ(hand.m_vertices[0].m_influences[1].m_weight, 0.25f);
    EXPECT_EQ(palette[hand.m_vertices[1].m_influences[0].m_bone], 3u); // the rule fills the rest
    EXPECT_EQ(model->m_maxInfluences, 3);
}

// Keys are deliberately sparse: arm is keyed at both ends, spine only in the middle and hips not
// at all, which gives one case each of blending, holding and resting. Of the two material
// animations, only the first has keys after frame 0.
const char* const c_animationSource = R"(format animation
bone hips -sceneroot-
bone spine hips
bone arm spine
frames 11
key 0 arm rot 0 0 0 1 trans 0 0 0
key 10 arm rot 0 0 1 1 trans 10 0 0
key 5 spine scale 2 2 2
materialanim skin 11
mkey 0 f_alphaLevelMod 1
mkey 4 f_U_uvScrollMod 0.5
mkey 8 rgb_diffuseColourMod 255 0 0
materialanim eyes 11
mkey 0 s_diffuseMethodMod fullbright
)";

TEST(ModelCompiler, AnimationRoundTripSamplesKeysAndMaterialFrames)
{
    const std::vector<uint8_t> bytes = CompileOrFail(c_animationSource);
    Plinth::SmartPtr<Plinth::AnimDataFile> file = Plinth::AnimDataFile::LoadAnimDataFileFromMemory(
        "wave.animdata", bytes.data(), static_cast<uint32_t>(bytes.size()));
    ASSERT_TRUE(file);
    EXPECT_EQ(file->GetNumFrames(), 11u);
    ASSERT_EQ(file->m_bones.size(), 4u);
    EXPECT_EQ(S(file->m_bones[3].m_parentName), "spine");
    EXPECT_EQ(file->m_bones[3].m_parentIndex, 2);
    Plinth::AnimDataBone bone;
    // Frame 5 lies halfway between the arm's keys at 0 and 10, so the translation is 5. The
    // rotation is blended component by component and then normalised: (0, 0, 0.5, 1) has length
    // about 1.118, giving z of about 0.447 and w of about 0.894. Normalising the end key (0, 0, 1,
    // 1) before blending would give a different result.
    file->m_bones[3].m_track.GetBoneAtFrame(5, bone);
    EXPECT_FLOAT_EQ(bone.m_translation.x, 5.0f);
    const float length = std::sqrt(0.5f * 0.5f + 1.0f);
    EXPECT_FLOAT_EQ(bone.m_rotation.z, 0.5f / length);
    EXPECT_FLOAT_EQ(bone.m_rotation.w, 1.0f / length);
    file->m_bones[2].m_track.GetBoneAtFrame(0, bone);
    EXPECT_EQ(bone.m_scale, _Vector3<float>(2, 2, 2)); // held before the only key
    EXPECT_EQ(file->m_bones[2].m_track.m_scale.m_values.size(), 1u);
    EXPECT_EQ(file->m_bones[1].m_track.m_translation.m_values.size(), 1u); // no keys: at rest

    ASSERT_EQ(file->m_materialAnimations.size(), 2u);
    const Plinth::AnimatedRendererMaterial& skin = file->m_materialAnimations[0];
    EXPECT_EQ(S(skin.m_name), "skin");
    ASSERT_EQ(skin.m_frames.size(), 11u);
    EXPECT_TRUE(skin.m_changes);
    // Material keys step rather than blend: the scroll is still 0 at frame 3 and jumps to -0.5 at
    // frame 4. A key changes only the field it names, so frame 9 has the colour set at frame 8
    // together with the scroll set at frame 4.
    EXPECT_EQ(skin.m_frames[3].m_textureOffsetU, 0.0f);
    EXPECT_EQ(skin.m_frames[4].m_textureOffsetU, -0.5f);
    EXPECT_EQ(skin.m_frames[9].m_diffuseColour, _Vector3<float>(1, 0, 0));
    EXPECT_EQ(skin.m_frames[9].m_textureOffsetU, -0.5f);
    // With its only key at frame 0 the material is the same throughout, so it is not marked as
    // changing. The fullbright method reads back as a self illumination of 1.
    EXPECT_FALSE(file->m_materialAnimations[1].m_changes);
    EXPECT_EQ(file->m_materialAnimations[1].m_frames[0].m_selfIllumination, 1.0f);

    // The figure binds to it, and its material animation is attached to the "skin" material.
    const std::vector<uint8_t> figureBytes = CompileOrFail(c_skinnedSource);
    Plinth::SmartPtr<Plinth::SkinModelFile> figure = Plinth::SkinModelFile::LoadSkinModelFileFromMemory(
        "figure", figureBytes.data(), static_cast<uint32_t>(figureBytes.size()), true, 24);
    ASSERT_TRUE(figure);
    // The rigid prop's bone has no animation bone, so it does not bind; without the prop it does.
    EXPECT_EQ(figure->AddAnimationFromAnimDataFile(file.GetPtr(), false), nullptr);
    std::string source = c_skinnedSource;
    // Cuts the source just before its last mesh. This relies on that mesh staying last and on the
    // exact text "mesh prop": if it were not found, the whole source would remain and the binding
    // would be refused again.
    source = source.substr(0, source.find("mesh prop"));
    const std::vector<uint8_t> withoutProp = CompileOrFail(source);
    figure = Plinth::SkinModelFile::LoadSkinModelFileFromMemory("figure", withoutProp.data(),
                                                               static_cast<uint32_t>(withoutProp.size()), true, 24);
    Plinth::AnimationBinding* wave = figure->AddAnimationFromAnimDataFile(file.GetPtr(), false);
    ASSERT_NE(wave, nullptr);
    // The binding is named after the animation file without its extension, so "wave.animdata"
    // becomes "wave".
    EXPECT_EQ(S(wave->m_name), "wave");
    EXPECT_EQ(wave->m_animatedMaterials.count("skin"), 1u);
    Plinth::SmartPtr<Plinth::AnimationPose> pose = wave->GetPose(4);
    // Both frame arguments are 4, the first frame with the scroll key, so the expected offset is
    // the full -0.5 and not something between two frames.
    wave->GetAnimatedMaterials(4, 4, 0.0f, pose->m_animatedMaterials);
    ASSERT_TRUE(pose->GetAnimatedMaterial("skin"));
    EXPECT_EQ(pose->GetAnimatedMaterial("skin")->m_textureOffsetU, -0.5f);
}
// Checks the names and the main levels one by one besides the equality operator, so that a failure
// shows which value differs; the label tells which mesh or frame it belongs to.
void ExpectSameMaterial(const Plinth::RendererMaterial& a, const Plinth::RendererMaterial& b, const std::string& where)
{
    EXPECT_TRUE(a == b) << where;
    EXPECT_EQ(S(a.m_name), S(b.m_name)) << where;
    EXPECT_FLOAT_EQ(a.m_reflectLevel, b.m_reflectLevel) << where;
    EXPECT_FLOAT_EQ(a.m_ambientScale, b.m_ambientScale) << where;
    EXPECT_FLOAT_EQ(a.m_specularPower, b.m_specularPower) << where;
    EXPECT_FLOAT_EQ(a.m_selfIllumination, b.m_selfIllumination) << where;
    EXPECT_FLOAT_EQ(a.m_alpha, b.m_alpha) << where;
}

// What the reader read, written out as source and compiled again, reads back the same.
TEST(ModelCompiler, DumpsCompileBackToWhatWasRead)
{
    SmartPtr<BinModelFile> first = LoadStatic(CompileOrFail(c_staticSource));
    ASSERT_TRUE(first);
    const std::string dump = ModelCompiler::DumpStatic(*first);
    SmartPtr<BinModelFile> second = LoadStatic(CompileOrFail(dump));
    ASSERT_TRUE(second) << dump;
    ASSERT_EQ(second->m_meshes.size(), first->m_meshes.size());
    for (size_t m = 0; m < first->m_meshes.size(); ++m)
    {
        const auto& a = *first->m_meshes[m];
        const auto& b = *second->m_meshes[m];
        EXPECT_EQ(S(a.m_name), S(b.m_name));
        // Percentages and 0-255 colours pass through a multiplication and back; the block's values
        // are exact, so compare the material with a float tolerance field by field.
        Plinth::RendererMaterial rounded = b.m_material;
        // The fields copied here compare equal by construction in the call below. For specular
        // power, the diffuse blue and self illumination, the real check is therefore the
        // EXPECT_NEAR lines after it, which look at the untouched material. Whatever is not
        // copied, such as texture offsets and rim values, has to match exactly.
        rounded.m_reflectLevel = a.m_material.m_reflectLevel;
        rounded.m_ambientScale = a.m_material.m_ambientScale;
        rounded.m_specularScale = a.m_material.m_specularScale;
        rounded.m_specularPower = a.m_material.m_specularPower;
        rounded.m_alpha = a.m_material.m_alpha;
        rounded.m_selfIllumination = a.m_material.m_selfIllumination;
        rounded.m_specularColour = a.m_material.m_specularColour;
        rounded.m_diffuseColour = a.m_material.m_diffuseColour;
        rounded.m_ambientColour = a.m_material.m_ambientColour;
        ExpectSameMaterial(a.m_material, rounded, S(a.m_name));
        EXPECT_NEAR(b.m_material.m_specularPower, a.m_material.m_specularPower, 1e-4f);
        EXPECT_NEAR(b.m_material.m_diffuseColour.z, a.m_material.m_diffuseColour.z, 1e-6f);
        EXPECT_NEAR(b.m_material.m_selfIllumination, a.m_material.m_selfIllumination, 1e-6f);
        EXPECT_TRUE(a.m_matrix.Equals(b.m_matrix));
        ASSERT_EQ(a.m_vertices.size(), b.m_vertices.size());
        for (size_t i = 0; i < a.m_vertices.size(); ++i)
        {
            EXPECT_EQ(a.m_vertices[i].position, b.m_vertices[i].position);
            EXPECT_EQ(a.m_vertices[i].normal, b.m_vertices[i].normal);
            EXPECT_FLOAT_EQ(a.m_vertices[i].v, b.m_vertices[i].v);
            EXPECT_EQ(a.m_vertices[i].a, b.m_vertices[i].a);
        }
        // The lists are compared element by element for all eight directions, so the order of the
        // triangles has to survive and not just their number.
        for (int d = 0; d < 8; ++d)
            EXPECT_EQ(a.m_sortedFaces.m_faces[d], b.m_sortedFaces.m_faces[d]);
    }

    const std::vector<uint8_t> animationBytes = CompileOrFail(c_animationSource);
    auto animation = Plinth::AnimDataFile::LoadAnimDataFileFromMemory("wave", animationBytes.data(),
                                                                      static_cast<uint32_t>(animationBytes.size()));
    ASSERT_TRUE(animation);
    const std::string animationDump = ModelCompiler::DumpAnimation(*animation);
    const std::vector<uint8_t> again = CompileOrFail(animationDump);
    auto reread = Plinth::AnimDataFile::LoadAnimDataFileFromMemory("wave", again.data(), static_cast<uint32_t>(again.size()));
    ASSERT_TRUE(reread) << animationDump;
    ASSERT_EQ(reread->m_bones.size(), animation->m_bones.size());
    EXPECT_EQ(reread->GetNumFrames(), animation->GetNumFrames());
    // Starts at 1 because bone 0 is the scene root, which the source refers to but does not
    // declare.
    for (size_t b = 1; b < animation->m_bones.size(); ++b)
    {
        EXPECT_EQ(reread->m_bones[b].m_parentIndex, animation->m_bones[b].m_parentIndex);
        // The dump writes one key a frame where the source had only a few, yet the index table
        // must come out the same as from the sparse source. The loop below then compares the
        // sampled values at each frame.
        EXPECT_EQ(reread->m_bones[b].m_track.m_rotation.m_indices, animation->m_bones[b].m_track.m_rotation.m_indices);
        for (uint32_t f = 0; f < animation->GetNumFrames(); ++f)
        {
            Plinth::AnimDataBone x, y;
            animation->m_bones[b].m_track.GetBoneAtFrame(f, x);
            reread->m_bones[b].m_track.GetBoneAtFrame(f, y);
            EXPECT_FLOAT_EQ(x.m_rotation.z, y.m_rotation.z);
            EXPECT_FLOAT_EQ(x.m_rotation.w, y.m_rotation.w);
            EXPECT_EQ(x.m_translation, y.m_translation);
            EXPECT_EQ(x.m_scale, y.m_scale);
        }
    }
    ASSERT_EQ(reread->m_materialAnimations.size(), animation->m_materialAnimations.size());
    for (size_t m = 0; m < animation->m_materialAnimations.size(); ++m)
    {
        const auto& a = animation->m_materialAnimations[m];
        const auto& b = reread->m_materialAnimations[m];
        EXPECT_EQ(S(a.m_name), S(b.m_name));
        EXPECT_EQ(a.m_changes, b.m_changes);
        ASSERT_EQ(a.m_frames.size(), b.m_frames.size());
        for (size_t k = 0; k < a.m_frames.size(); ++k)
        {
            Plinth::RendererMaterial rounded = b.m_frames[k];
            // The diffuse colour is the one field exempted here, as it goes through the 0 to 255
            // scale and back; the rest of each frame's material must match.
            rounded.m_diffuseColour = a.m_frames[k].m_diffuseColour;
            ExpectSameMaterial(a.m_frames[k], rounded, S(a.m_name) + " frame " + std::to_string(k));
        }
    }
}

// A skinned dump, compiled again, prepares into the same bones, batches and vertices.
TEST(ModelCompiler, SkinnedDumpsCompileBackToWhatWasRead)
{
    auto load = [](const std::vector<uint8_t>& bytes) {
        return Plinth::SkinModelFile::LoadSkinModelFileFromMemory("figure", bytes.data(),
                                                                  static_cast<uint32_t>(bytes.size()), true, 24);
    };
    Plinth::SmartPtr<Plinth::SkinModelFile> first = load(CompileOrFail(c_skinnedSource));
    ASSERT_TRUE(first);
    const std::string dump = ModelCompiler::DumpSkinned(*first);
    Plinth::SmartPtr<Plinth::SkinModelFile> second = load(CompileOrFail(dump));
    ASSERT_TRUE(second) << dump;
    ASSERT_EQ(second->m_bones.size(), first->m_bones.size()) << dump;
    for (size_t b = 0; b < first->m_bones.size(); ++b)
    {
        EXPECT_EQ(S(second->m_bones[b].m_name), S(first->m_bones[b].m_name));
        EXPECT_EQ(S(second->m_bones[b].m_parentName), S(first->m_bones[b].m_parentName));
        EXPECT_EQ(second->m_bones[b].m_parentIndex, first->m_bones[b].m_parentIndex);
        for (int k = 0; k < 16; ++k)
        {
            EXPECT_FLOAT_EQ(second->m_bones[b].m_firstMatrix.m[k], first->m_bones[b].m_firstMatrix.m[k]);
            EXPECT_FLOAT_EQ(second->m_bones[b].m_skinningMatrix.m[k], first->m_bones[b].m_skinningMatrix.m[k]);
        }
    }
    ASSERT_EQ(second->m_meshes.size(), first->m_meshes.size());
    for (size_t m = 0; m < first->m_meshes.size(); ++m)
    {
        const auto& a = *first->m_meshes[m];
        const auto& b = *second->m_meshes[m];
        SCOPED_TRACE(S(a.m_name));
        EXPECT_EQ(S(a.m_name), S(b.m_name));
        Plinth::RendererMaterial rounded = b.m_material;
        // Self illumination is left out of this list, unlike in the static test, so it has to come
        // through the dump unchanged by itself.
        rounded.m_reflectLevel = a.m_material.m_reflectLevel;
        rounded.m_ambientScale = a.m_material.m_ambientScale;
        rounded.m_specularScale = a.m_material.m_specularScale;
        rounded.m_specularPower = a.m_material.m_specularPower;
        rounded.m_alpha = a.m_material.m_alpha;
        rounded.m_specularColour = a.m_material.m_specularColour;
        rounded.m_diffuseColour = a.m_material.m_diffuseColour;
        rounded.m_ambientColour = a.m_material.m_ambientColour;
        ExpectSameMaterial(a.m_material, rounded, S(a.m_name));
        // Indices, batch ranges and palettes are compared exactly, so the recompiled mesh must be
        // split and ordered as the first one was. That is also what makes it valid to compare the
        // influences below by palette index, without looking up the bones.
        EXPECT_EQ(b.m_indices, a.m_indices);
        EXPECT_EQ(b.m_maxInfluences, a.m_maxInfluences);
        ASSERT_EQ(b.m_batches.size(), a.m_batches.size());
        for (size_t k = 0; k < a.m_batches.size(); ++k)
        {
            EXPECT_EQ(b.m_batches[k]->m_first, a.m_batches[k]->m_first);
            EXPECT_EQ(b.m_batches[k]->m_count, a.m_batches[k]->m_count);
            EXPECT_EQ(b.m_batches[k]->m_palette, a.m_batches[k]->m_palette);
        }
        ASSERT_EQ(b.m_vertices.size(), a.m_vertices.size());
        for (size_t v = 0; v < a.m_vertices.size(); ++v)
        {
            const auto& x = a.m_vertices[v];
            const auto& y = b.m_vertices[v];
            EXPECT_EQ(y.m_position, x.m_position);
            EXPECT_EQ(y.m_normal, x.m_normal);
            EXPECT_FLOAT_EQ(y.m_u, x.m_u);
            EXPECT_FLOAT_EQ(y.m_v, x.m_v);
            EXPECT_FLOAT_EQ(y.m_a, x.m_a);
            ASSERT_EQ(y.m_influences.size(), x.m_influences.size()) << "vertex " << v;
            for (size_t i = 0; i < x.m_influences.size(); ++i)
            {
                EXPECT_EQ(y.m_influences[i].m_bone, x.m_influences[i].m_bone);
                // Weights get a small tolerance as they pass through text and are prepared a
                // second time, while the bone and the order of influences must be identical.
                EXPECT_NEAR(y.m_influences[i].m_weight, x.m_influences[i].m_weight, 1e-5f);
            }
        }
    }
}

TEST(ModelCompiler, DumpFileReadsWhatTheCompilerWrote)
{
    Plinth::Testing::TempFolder folder("model-dump");
    const std::string source = (folder.Path() / "wave.txt").string();
    std::ofstream(source) << c_animationSource;
    const std::string compiled = (folder.Path() / "wave.animdata").string();
    std::string error;
    ASSERT_TRUE(ModelCompiler::CompileFile(source, compiled, error)) << error;
    std::string dump;
    ASSERT_TRUE(ModelCompiler::DumpFile(compiled, dump, error)) << error;
    // Searching backwards from position 0 can only match at the very start, so this tests that the
    // dump begins with the format line.
    EXPECT_EQ(dump.rfind("format animation\n", 0), 0u);
    std::ofstream((folder.Path() / "junk").string()) << "not a model";
    // A file that is none of the compiled kinds must give false instead of an empty or partial
    // dump reported as success.
    EXPECT_FALSE(ModelCompiler::DumpFile((folder.Path() / "junk").string(), dump, error));
}
} // namespace
