/*
 * Checks how model instances are built from files, using byte streams assembled in memory so that
 * no asset files are needed. One test covers static models: copied mesh data, independent
 * materials and a file without meshes. The other covers skinned models: the refusal without an
 * animation, detail levels taken from names, and cloned layers. Both go through the loaders and
 * factory methods rather than calling the constructors.
 */
#include "engine/render/game_model.h"

#include "engine/render/animation.h"
#include "engine/render/model_test_bytes.h"

#include <gtest/gtest.h>

namespace
{
using namespace Plinth;
using Plinth::Testing::ChunkBytes;

// Leaves out the trailer, so several meshes can be joined in one stream and closed by a single
// Trailer call.
ChunkBytes Triangle(const std::string& name)
{
    ChunkBytes b;
    b.Tag("Name").Str(name).Tag("diffusetex").Str(name + ".tex").Tag("verts").F(3).F(0);
    return b.Vertex(0, 0, 0).Vertex(1, 0, 0).Vertex(0, 1, 0);
}

TEST(GameModel, StaticSurfacesCopyTheirMeshes)
{
    ChunkBytes b = Triangle("rock");
    b.Tag("matrix0").Fs({1, 0, 0, 0, 1, 0, 0, 0, 1, 4, 5, 6});
    b.Append(Triangle("sea")).Trailer();
    SmartPtr<BinModelFile> file = BinModelFile::LoadBinModelFileFromMemory("island", b.Data(), b.Size());
    ASSERT_TRUE(file);
    SmartPtr<GameBinModel> model = file->CreateGameBinModel();
    ASSERT_TRUE(model);
    EXPECT_EQ(model->m_file.GetPtr(), file.GetPtr());
    ASSERT_EQ(model->m_drawSurfaces.size(), 2u);
    const GameBinModel_DrawSurf& rock = model->m_drawSurfaces[0];
    EXPECT_EQ(rock.m_owner, model.GetPtr());
    EXPECT_EQ(model->m_drawSurfaces[1].m_meshNumber, 1);
    EXPECT_STREQ(rock.m_name._GetPtr(), "rock");
    // The last three of the twelve matrix floats, 4, 5 and 6, are the translation; the 5 lands in
    // element 13 of the full matrix.
    EXPECT_EQ(rock.m_meshMatrix.m[13], 5.0f);
    // The corner (1, 1, 0) comes from the vertices alone: the local bounds leave out the matrix's
    // translation.
    EXPECT_EQ(rock.m_localBounds.m_localMax, _Vector3<float>(1, 1, 0));
    EXPECT_FALSE(rock.m_sceneMaterial);
    // Each instance changes its own copy.
    model->m_drawSurfaces[0].m_material.SetDiffuseTextureName("moss.tex");
    EXPECT_STREQ(file->m_meshes[0]->m_material.m_diffuseTextureName._GetPtr(), "rock.tex");
    // A model created after the change still starts from the file's material.
    EXPECT_STREQ(file->CreateGameBinModel()->m_drawSurfaces[0].m_material.m_diffuseTextureName._GetPtr(), "rock.tex");

    // Four zero bytes with no chunk before them load as a valid file that has no meshes.
    const unsigned char trailer[4] = {};
    SmartPtr<BinModelFile> empty = BinModelFile::LoadBinModelFileFromMemory("empty", trailer, 4);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->CreateGameBinModel()->m_drawSurfaces.empty());
}

TEST(GameModel, SkinnedSurfacesTakeLevelsFromTheirNamesAndNeedAnAnimation)
{
    ChunkBytes b;
    b.Append(Triangle("body")).Append(Triangle("body_LOD_1")).Append(Triangle("body_lod_2")).Trailer();
    SmartPtr<SkinModelFile> file = SkinModelFile::LoadSkinModelFileFromMemory("figure", b.Data(), b.Size(), true, 24);
    ASSERT_TRUE(file);
    // No animation has been added yet, so the factory answers an empty pointer.
    EXPECT_FALSE(file->CreateGameSkinModel());

    ChunkBytes anim;
    anim.Tag("Bones").U32(3).U32(0);
    for (const char* name : {"body", "body_LOD_1", "body_lod_2"})
        anim.Str(name).Str("-sceneroot-");
    anim.Tag("FrameCount").U32(2);
    // Three bones times two frames make six records of ten floats each.
    for (int i = 0; i < 6; ++i)
        anim.Fs({0, 0, 0, 1, 1, 1, 1, 0, 0, 0});
    anim.Trailer();
    SmartPtr<AnimDataFile> idle = AnimDataFile::LoadAnimDataFileFromMemory("idle.animdata", anim.Data(), anim.Size());
    ASSERT_TRUE(idle);
    ASSERT_NE(file->AddAnimationFromAnimDataFile(idle.GetPtr(), false), nullptr);
    SmartPtr<GameSkinModel> model = file->CreateGameSkinModel();
    ASSERT_TRUE(model);
    ASSERT_EQ(model->m_drawSurfaces.size(), 3u);
    EXPECT_EQ(model->m_drawSurfaces[0].m_levelOfDetail, 0);
    EXPECT_EQ(model->m_drawSurfaces[1].m_levelOfDetail, 1);
    EXPECT_EQ(model->m_drawSurfaces[2].m_levelOfDetail, 2);
    EXPECT_EQ(model->m_highestLevelOfDetail, 2);
    EXPECT_EQ(model->m_drawSurfaces[2].m_meshNumber, 2);
    ASSERT_EQ(model->m_layers.size(), 1u);
    EXPECT_NE(model->m_layers[0], file->m_layers[0]);
    // The clone is a separate layer object but refers to the same binding as the file's layer.
    EXPECT_EQ(model->m_layers[0]->m_binding, file->m_layers[0]->m_binding);
    EXPECT_STREQ(model->m_layers[0]->m_name._GetPtr(), "default");
}
} // namespace
