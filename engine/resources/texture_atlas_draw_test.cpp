// An atlas made by the packer program at test time, loaded through the engine (atlas file, page
// textures through the texture loader, GL upload) and its named images drawn on the headless host
// against a golden image.

#include "engine/core/file.h"
#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/string_hash.h"
#include "engine/core/test_temp_folder.h"
#include "engine/core/thread.h"
#include "engine/platform/main_view.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/mesh.h"
#include "engine/render/render_test_context.h"
#include "engine/render/shader_manager.h"
#include "engine/render/texture_atlas.h"
#include "engine/image/image_file.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using Plinth::DisplayManager;
using Plinth::SmartPtr;
using Plinth::TextureAtlas;
using Plinth::TextureAtlasRec;
using Plinth::TextureAtlasRecHashType;

// Width and height of the frame in pixels; DrawImage's clip-space mapping, the placements and the
// golden image all depend on it.
constexpr int c_size = 64;

constexpr auto& Context = Plinth::Testing::SharedContext<c_size, c_size>;
using Plinth::Testing::BuildFolder;

std::string PackerProgram()
{
    // The program may sit in its own tool folder or directly under the build folder, and the first
    // one that can be executed wins. An empty answer means neither was found, which the caller
    // turns into a failure.
    for (const char* place : {"/tools/atlas_packer/atlas-packer", "/atlas-packer"})
    {
        const std::string path = BuildFolder() + place;
        if (access(path.c_str(), X_OK) == 0)
            return path;
    }
    return std::string();
}

// A picture of two colours: the top `split` rows of one, the rest of the other, so a drawing
// that turns it upside down shows.
void WritePicture(const std::filesystem::path& path, unsigned width, unsigned height, unsigned split,
                  std::array<uint8_t, 4> top, std::array<uint8_t, 4> bottom)
{
    std::vector<uint8_t> bgra(size_t(width) * height * 4);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x)
        {
            // A split equal to the height leaves no bottom part, which is how the cyan picture
            // becomes a single colour.
            const std::array<uint8_t, 4>& c = y < split ? top : bottom;
            uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
            // Colours are passed as red, green, blue, alpha but stored with blue first, so bytes 0
            // and 2 swap: red {255, 0, 0, 255} is stored as 0, 0, 255, 255.
            p[0] = c[2];
            p[1] = c[1];
            p[2] = c[0];
            p[3] = c[3];
        }
    // The PNG is encoded into a file system in memory and then copied out with a plain stream,
    // because the packer runs as a separate process and needs a real file on disk.
    Plinth::FileSystem_BasicMemFS scratch;
    Plinth::File file("p.png", Plinth::FileOpenMode::Write | Plinth::FileOpenMode::Truncate);
    ASSERT_TRUE(file.Open(&scratch));
    ASSERT_TRUE(Plinth::WritePNGFile(bgra.data(), width, height, file, true));
    ASSERT_TRUE(file.Close());
    const char* bytes = static_cast<const char*>(scratch.GetContiguousFileData("p.png"));
    std::ofstream(path, std::ios::binary).write(bytes, scratch.FileSize("p.png"));
}

QUADCUSTOMVERTEX Vertex(float x, float y, float u, float v)
{
    QUADCUSTOMVERTEX vertex = {};
    vertex.x = x;
    vertex.y = y;
    vertex.r = vertex.g = vertex.b = vertex.a = 255.0f;
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

// The image's rectangle drawn over pixels [x0, x1) x [y0, y1) of the frame, y downward; the
// matrices are identity, so positions are in clip space.
void DrawImage(const TextureAtlasRec& node, int x0, int y0, int x1, int y1)
{
    // With a frame of 64, pixel 0 maps to -1, 32 to 0 and 64 to 1.
    auto clipX = [](int x) { return float(x) / (c_size / 2) - 1.0f; };
    // Clip space points up while pixel rows count down, so row 0 maps to 1 and row 64 to -1.
    auto clipY = [](int y) { return 1.0f - float(y) / (c_size / 2); };
    // Bottom left, top left, bottom right, top right: the order in which a strip's two triangles
    // cover the rectangle. vMin goes with the upper edge, which keeps the picture upright.
    const std::array<QUADCUSTOMVERTEX, 4> strip = {
        Vertex(clipX(x0), clipY(y1), node.m_uMin, node.m_vMax),
        Vertex(clipX(x0), clipY(y0), node.m_uMin, node.m_vMin),
        Vertex(clipX(x1), clipY(y1), node.m_uMax, node.m_vMax),
        Vertex(clipX(x1), clipY(y0), node.m_uMax, node.m_vMin),
    };
    Plinth::Mesh::DrawTriStrip(strip.data(), 4, false, nullptr,
                               SmartPtr<Plinth::Texture>(Plinth::TextureAtlasPage::Of(node)->GetTexture()));
}

class TextureAtlasDrawing : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        // Drawing happens on the test's own thread, so that thread is registered as the render
        // thread before the display is initialised.
        Plinth::s_renderThreadID = Plinth::AbstractGenericThread::GetCurrentThreadID();
        m_content = new Plinth::FileSystem_Direct();
        m_content->Initialise((BuildFolder() + "/content/").c_str(), true);
        FileManager::GetInstance()->AddSystem(m_content, 0xC0u, 1);
        DisplayManager::GetInstance()->Init(nullptr, "", false);
    }

    void TearDown() override
    {
        FileManager::GetInstance()->RemoveSystem(m_content);
        // Still null when the test stopped before mounting its pictures.
        if (m_pictures != nullptr)
            FileManager::GetInstance()->RemoveSystem(m_pictures);
    }

    Plinth::FileSystem_Direct* m_content = nullptr;
    Plinth::FileSystem_Direct* m_pictures = nullptr;
    // As a member it outlives TearDown, so the file system mounted over this folder is removed
    // from the manager first.
    Plinth::Testing::TempFolder m_folder{"atlas-draw"};
};

TEST_F(TextureAtlasDrawing, NamedImagesDrawFromTheirPages)
{
    const std::string packer = PackerProgram();
    ASSERT_FALSE(packer.empty()) << "the atlas-packer program is not built under " << BuildFolder();
    ASSERT_NE(Plinth::GLES2ShaderManager::GetInstance()->GetProgram(0), nullptr);

    // Four pictures into 16 x 16 pages with padding 1: they cannot share one page.
    const std::filesystem::path folder = m_folder.Path();
    WritePicture(folder / "red.png", 8, 8, 4, {255, 0, 0, 255}, {255, 255, 0, 255});
    WritePicture(folder / "green.png", 6, 10, 5, {0, 255, 0, 255}, {0, 0, 255, 255});
    WritePicture(folder / "white.png", 12, 4, 2, {255, 255, 255, 255}, {255, 0, 255, 255});
    WritePicture(folder / "cyan.png", 4, 4, 4, {0, 255, 255, 255}, {0, 0, 0, 255});
    // The packer writes into the folder that holds the pictures, and the name "sprites" is what
    // makes the result sprites.atlas, opened below.
    const std::string command = packer + " --size 16 --padding 1 " + folder.string() + " sprites " +
                                (folder / "red.png").string() + " " + (folder / "green.png").string() + " " +
                                (folder / "white.png").string() + " " + (folder / "cyan.png").string();
    ASSERT_EQ(std::system(command.c_str()), 0) << command;

    m_pictures = new Plinth::FileSystem_Direct();
    m_pictures->Initialise(folder.string().c_str(), true);
    // 10 is the length of the text. The same value is given to AddSystem and to the File, so the
    // atlas is asked for under this mount and not the content folder's.
    const unsigned mount = StringHash("atlas-draw", 10);
    FileManager::GetInstance()->AddSystem(m_pictures, mount, 5);

    SmartPtr<TextureAtlas> atlas(new TextureAtlas(1));
    {
        Plinth::File file("sprites.atlas", Plinth::FileOpenMode::Read, mount);
        ASSERT_TRUE(atlas->Load(file, true));
    }
    // With a single page the test would not show that images draw from the right one.
    ASSERT_GE(atlas->GetPageCount(), 2u);
    struct Placement
    {
        const char* name;
        // The ends are exclusive: red runs from 4 up to 20, which makes 16 pixels for its 8.
        int x0, y0, x1, y1;
    };
    // Each image twice its size (the border keeps filtering inside it), in a corner of its own.
    const Placement placements[] = {
        {"red", 4, 4, 20, 20},
        {"green", 40, 2, 52, 22},
        {"white", 4, 40, 28, 48},
        {"cyan", 40, 40, 56, 56},
    };

    MatrixManager::m_instance.Init();
    MatrixManager::m_instance._UploadCurrentMatrices(false);
    DisplayManager* display = DisplayManager::GetInstance();
    // This dark grey occurs in none of the pictures, so an image that fails to draw leaves a
    // visible gap.
    display->SetClearColour(Colour(0xFF202020u));
    // The four rectangles lie at the same depth and do not overlap, so no depth test is needed;
    // with culling off, the winding of the strips does not matter either.
    display->SetDepthBuffer(false);
    display->SetCullMode(DisplayManager::CULL_NONE);
    display->BeginFrame();
    for (const Placement& p : placements)
    {
        // Images are looked up by file name without the extension: red.png is found as "red".
        const TextureAtlasRec* node = atlas->FindItem(TextureAtlasRecHashType::FromImageName(p.name));
        ASSERT_NE(node, nullptr) << p.name;
        ASSERT_TRUE(Plinth::TextureAtlasPage::Of(*node)->GetTexture()) << p.name;
        DrawImage(*node, p.x0, p.y0, p.x1, p.y1);
    }
    // Read while the drawn frame is current, before ending it swaps the buffers.
    const std::string problem = Plinth::Testing::CompareWithGolden(
        __FILE__, "texture_atlas_draw", {.width = c_size, .height = c_size, .tolerance = 2});
    display->EndFrame();
    display->SwapBuffers();
    // Reported only after the frame has ended and the buffers have swapped, because FAIL returns
    // at once and would leave the shared context in the middle of a frame.
    if (!problem.empty())
        FAIL() << problem;
    atlas = SmartPtr<TextureAtlas>();
}
} // namespace
