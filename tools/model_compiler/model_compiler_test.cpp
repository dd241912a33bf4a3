#include "tools/model_compiler/model_compiler.h"

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/test_temp_folder.h"
#include "engine/render/bin_model_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace
{
using Plinth::BinModelFile;
using Plinth::SmartPtr;

std::vector<uint8_t> CompileOrFail(const std::string& source)
{
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(ModelCompiler::Compile(source, bytes, error)) << error;
    return bytes;
}

SmartPtr<BinModelFile> LoadStatic(const std::vector<uint8_t>& bytes)
{
    return BinModelFile::LoadBinModelFileFromMemory("compiled", bytes.data(), static_cast<uint32_t>(bytes.size()));
}

std::string S(const Plinth::AsciiString& s)
{
    return s._GetPtr();
}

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
    EXPECT_FLOAT_EQ(m.m_reflectLevel, 0.25f);
    EXPECT_FLOAT_EQ(m.m_ambientScale, 0.8f);
    EXPECT_FLOAT_EQ(m.m_specularScale, 0.4f);
    EXPECT_FLOAT_EQ(m.m_specularPower, 16.0f);
    EXPECT_FLOAT_EQ(m.m_alpha, 1.0f);
    EXPECT_FLOAT_EQ(m.m_selfIllumination, 0.5f);
    EXPECT_TRUE(m.m_useTextureAlpha);
    EXPECT_TRUE(m.m_twoSided);
    EXPECT_FLOAT_EQ(m.m_specularColour.y, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(m.m_diffuseColour.z, 0.6f);
    EXPECT_EQ(m.m_ambientColour, _Vector3<float>(0, 0, 1));
    EXPECT_EQ(S(m.m_secondDiffuseTextureName), "moss.tex");
    EXPECT_EQ(m.m_rimColour, _Vector3<float>(1, 1, 1));
    EXPECT_EQ(m.m_rimScale, 0.5f);
    EXPECT_EQ(m.m_rimPower, 3.0f);
    EXPECT_EQ(S(m.m_specularMethodName), "blinn");
    EXPECT_TRUE(m.m_alphaTest);
    EXPECT_EQ(m.m_textureOffsetU, -0.25f);
    // The second diffuse texture came first, so the vertex alpha of 0.5 does not turn vertex alpha on.
    EXPECT_FALSE(m.m_useVertexAlpha);
    EXPECT_EQ(rock.m_matrix.m[12], 10.0f);
    EXPECT_EQ(rock.m_matrix.m[14], -5.0f);
    ASSERT_EQ(rock.m_vertices.size(), 3u);
    EXPECT_EQ(rock.m_vertices[0].normal, _Vector3<float>(0, 1, 0));
    EXPECT_FLOAT_EQ(rock.m_vertices[0].v, 0.75f);
    EXPECT_EQ(rock.m_vertices[0].r, 1.0f);
    EXPECT_EQ(rock.m_vertices[0].a, 0.5f);
    EXPECT_EQ(rock.m_vertices[2].u, 0.0f);
    EXPECT_EQ(rock.m_vertices[2].position, _Vector3<float>(0, 0, 1));

    const BinModelFile::BinModelFileMesh& water = *model->m_meshes[1];
    EXPECT_TRUE(water.m_material.m_diffuseTextureName.IsEmpty());
    EXPECT_FLOAT_EQ(water.m_material.m_alpha, 0.5f);
    EXPECT_TRUE(water.m_material.m_useVertexAlpha);
    EXPECT_EQ(water.m_vertices.size(), 2u * 2u * 6u);
    EXPECT_EQ(water.m_localBounds.m_localMin, _Vector3<float>(-2, 0, -2));
    EXPECT_EQ(water.m_localBounds.m_localMax, _Vector3<float>(2, 0, 2));
    EXPECT_FLOAT_EQ(water.m_vertices[0].b, 1.0f);

    const BinModelFile::BinModelFileMesh& crate = *model->m_meshes[2];
    EXPECT_EQ(crate.m_vertices.size(), 36u);
    EXPECT_EQ(crate.m_localBounds.m_localMax, _Vector3<float>(1, 2, 1));
    for (const auto& list : crate.m_sortedFaces.m_faces)
        EXPECT_EQ(list.size(), 12u);
    // Box faces wind counter-clockwise seen from outside: the normal agrees with the winding.
    for (size_t t = 0; t < 36; t += 3)
    {
        const auto& a = crate.m_vertices[t].position;
        const auto& b = crate.m_vertices[t + 1].position;
        const auto& c = crate.m_vertices[t + 2].position;
        EXPECT_GT((b - a).Cross(c - a).Dot(crate.m_vertices[t].normal), 0.0f) << t;
    }
    EXPECT_EQ(model->m_meshes[3]->m_vertices.size(), 8u * 6u);
}

TEST(ModelCompiler, RefusesBadSourcesNamingTheLine)
{
    struct Case
    {
        const char* source;
        const char* message;
    };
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
    std::ofstream(source) << c_staticSource;
    std::string error;
    ASSERT_TRUE(ModelCompiler::CompileFile(source, (folder.Path() / "models/island.binmodel").string(), error)) << error;
    Plinth::FileSystem_Direct* mount = new Plinth::FileSystem_Direct();
    mount->Initialise(folder.Path().string().c_str(), true);
    FileManager::GetInstance()->AddSystem(mount, 0x3D01, 1);
    SmartPtr<BinModelFile> model = BinModelFile::LoadBinModelFile("models/island.binmodel");
    EXPECT_FALSE(BinModelFile::LoadBinModelFile("models/missing.binmodel"));
    FileManager::GetInstance()->RemoveSystem(mount);
    ASSERT_TRUE(model);
    EXPECT_EQ(S(model->m_name), "models/island.binmodel");
    EXPECT_EQ(model->m_meshes.size(), 4u);
}
} // namespace
