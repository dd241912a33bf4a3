/*
 * Lets a test create components, run frames and read pixels back. SetUp mounts the file systems,
 * starts the manager with a loader that looks names up in m_textures, and puts an enabled screen
 * under the root. A test then fills in textures and files, creates components with Make, and calls
 * Frame, DrawFrame and Pixel in that order. TearDown releases the manager and its entities before
 * the file systems are removed.
 */
#pragma once

// For the image widgets' tests: a running manager over a headless GL context, the content pack
// mounted (shaders, placeholder art), a memory mount for small fixture files, and textures handed
// out by name without touching a file: each is a texture of a given size and content region that
// draws as one flat colour.

#include "engine/core/file_manager.h"
#include "engine/core/file_system_direct.h"
#include "engine/core/file_system_memory.h"
#include "engine/core/timing.h"
#include "engine/render/display_manager_iphone.h"
#include "engine/render/matrix_stack.h"
#include "engine/render/render_test_context.h"
#include "engine/render/texture.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/lattice_project_configuration.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/builtin_components.h"
#include "engine/ui/widgets/component_screen_widget.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Plinth
{
namespace ImageTest
{
// A reference to a function, not to a context: Context() fetches the shared one. At 1024 by 768 it
// has room for the 480 by 320 frame the tests draw.
inline constexpr auto& Context = Testing::SharedContext<1024, 768>;

// A texture of one colour, sized as a file of that stored size and content region would be.
class FlatTexture : public Texture2D
{
public:
    // Stored size and content region are reported as metadata, while the GL texture itself is a
    // single texel. ProfiledResourceInternal is a virtual base, which is why this most derived
    // class has to initialise it.
    FlatTexture(int storedWidth, int storedHeight, PlinthRectangleT<int32_t> content, uint32_t rgba)
        : Internal::ProfiledResourceInternal(TextureResourceName), Texture2D(1)
    {
        // Shared by all instances and raised for each one, so two textures of the same size and
        // colour still return different hashes.
        static uint32_t s_nextId = 0x5E000000u;
        m_id = ++s_nextId;
        m_dataInfo.m_width = static_cast<uint16_t>(storedWidth);
        m_dataInfo.m_height = static_cast<uint16_t>(storedHeight);
        m_dataInfo.m_contentRect = content;
        // A content region counts as given when its bottom is above 0. A 64 by 64 texture with
        // content 0, 0, 40, 30 reports an image of 40 by 30; with a bottom of 0 it reports 64 by
        // 64.
        m_dataInfo.m_imageWidth = static_cast<uint32_t>(content.bottom > 0 ? content.right - content.left : storedWidth);
        m_dataInfo.m_imageHeight = static_cast<uint32_t>(content.bottom > 0 ? content.bottom - content.top : storedHeight);
        // Red is the highest byte, the same order Pixel returns: 0xFF8000FF becomes 255, 128, 0,
        // 255.
        const uint8_t texel[4] = {uint8_t(rgba >> 24), uint8_t(rgba >> 16), uint8_t(rgba >> 8), uint8_t(rgba)};
        glGenTextures(1, &m_name);
        glBindTexture(GL_TEXTURE_2D, m_name);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        AutoInstanceDecrementDelayedAdd();
    }
    ~FlatTexture() override
    {
        // The global would otherwise keep pointing at a destroyed object.
        if (g_CurrentlySetOpenGLTexture == this)
            g_CurrentlySetOpenGLTexture = nullptr;
        glDeleteTextures(1, &m_name);
    }
    void Set() override
    {
        // Binding and record change together, because the global stands for what GL has bound.
        glBindTexture(GL_TEXTURE_2D, m_name);
        g_CurrentlySetOpenGLTexture = this;
    }
    // Clears the record alone; the GL binding stays until another texture is bound.
    void UnSet(bool) override { g_CurrentlySetOpenGLTexture = nullptr; }
    uint32_t GetHash() const override { return m_id; }
    uint32_t GetHandle() override { return m_name; }

private:
    GLuint m_name = 0;
    uint32_t m_id = 0;
};

class ImageFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A failure here leaves SetUp at once and the test body is skipped, but TearDown still
        // runs.
        ASSERT_TRUE(Context().IsValid()) << "no headless GL context";
        m_content = new FileSystem_Direct();
        m_content->Initialise(Testing::BuiltContentFolder().c_str(), true);
        FileManager::GetInstance()->AddSystem(m_content, 0xC5u, 1);
        m_files = new FileSystem_BasicMemFS();
        FileManager::GetInstance()->AddSystem(m_files, 0xC6u, 2);
        MatrixManager::m_instance.Init();
        DisplayManager::GetInstance()->Init(nullptr, "", false);
        DisplayManager::GetInstance()->SetWindowSize(0, 320, 0, 480);
        Lattice::InstallWidgets();
        LatticeProjectConfiguration configuration;
        const auto addLayer = [&configuration](const char* name, int number, int renderTarget) {
            LayerDefinition layer;
            layer.name = AsciiString(name);
            layer.number = number;
            layer.renderTarget = renderTarget;
            configuration.m_layers[LatticeProjectConfiguration::SkuName(layer.name)] = layer;
        };
        // The screen below draws in layer 1, which is "main" with render target 0. Layer 0 is the
        // one configured with render target 1.
        addLayer("layer", 0, 1);
        addLayer("main", 1, 0);
        m_manager = std::make_unique<UserInterfaceManager>();
        m_manager->SetViewportSize(480.0f, 320.0f);
        m_manager->Init(configuration, AsciiString("~base"));
        // The manager is handed the address of m_loader, so the loader is a member that lasts as
        // long as the manager and not a local of SetUp.
        m_loader = [this](const AsciiString& name) { return Loaded(name); };
        m_manager->SetTextureLoaderByName(UserInterfaceManager::TextureLoaderByName(&m_loader, &Loader::operator()));
        Component* made = m_manager->CreateComponent(nullptr, AsciiString("ComponentScreen"), AsciiString("images"));
        ASSERT_NE(made, nullptr);
        m_screen = static_cast<ComponentScreenWidget*>(made);
        m_screen->SetWorkspaceSize(_Vector2<float>(480.0f, 320.0f));
        m_screen->SetDrawLayer(1);
        m_manager->GetRootComponent()->AddChild(m_screen, GameCore::HierarchyChangeReason::Detach);
        m_screen->FinishLoading(true);
        m_screen->SetEnabled(true);
    }
    void TearDown() override
    {
        // Drops the fixture's own references first. Then the manager goes, the queue of deleted
        // entities is emptied, and the file systems are removed last, in the reverse of the order
        // they were added.
        m_textures.clear();
        // Null when SetUp stopped before creating the manager.
        if (m_manager)
            m_manager->Destroy();
        m_manager.reset();
        GameCore::Internal::FlushEntityDeleteQueue();
        FileManager::GetInstance()->RemoveSystem(m_files);
        FileManager::GetInstance()->RemoveSystem(m_content);
    }

    // A named texture the loader hands out; the name is matched without regard to case.
    void AddTexture(const char* name, int storedWidth, int storedHeight, uint32_t rgba = 0xFFFFFFFFu,
                    PlinthRectangleT<int32_t> content = PlinthRectangleT<int32_t>())
    {
        // Adding a name again replaces the earlier texture for later lookups.
        m_textures[ToLower(name)] = SmartPtr<Texture2D>(new FlatTexture(storedWidth, storedHeight, content, rgba));
    }
    void AddFile(const char* name, const std::string& bytes)
    {
        // The file system allocates the buffer at exactly this size and the bytes are copied into
        // it, so the caller's string need not outlive the call.
        void* buffer = m_files->CreateFile(name, static_cast<int>(bytes.size()));
        ASSERT_NE(buffer, nullptr) << name;
        if (!bytes.empty())
            std::memcpy(buffer, bytes.data(), bytes.size());
    }

    // A component made by type name under the screen, given its properties before it finishes
    // loading, the way a screen file makes it.
    template <typename T>
    T* Make(const char* type, const std::function<void(T&)>& configure = {}, Component* parent = nullptr)
    {
        // A failed creation is recorded with EXPECT because ASSERT cannot be used in a function
        // that returns a value. The caller then receives null.
        Component* made = m_manager->CreateComponent(nullptr, AsciiString(type), AsciiString("image"));
        EXPECT_NE(made, nullptr) << type;
        if (made == nullptr)
            return nullptr;
        // Nothing checks this cast: T has to match the class registered under the type name.
        T* component = static_cast<T*>(made);
        if (configure)
            configure(*component);
        (parent != nullptr ? parent : m_screen)->AddChild(component, GameCore::HierarchyChangeReason::Detach);
        component->FinishLoading(true);
        return component;
    }

    // T is deduced from the value and has to be the property's own type, hence AsciiString("...")
    // in the tests where a bare literal would deduce a character array. A failed lookup records a
    // fatal failure but leaves only this helper; the test carries on.
    template <typename T>
    static void Set(Component& component, const char* name, const T& value)
    {
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        ASSERT_NE(entry, nullptr) << name;
        entry->SetValue(value);
    }
    // T appears only in the return type, so callers must name it. A property that is not found
    // records a failure and yields a default value.
    template <typename T>
    static T Get(Component& component, const char* name)
    {
        UIPropertyMapEntry<T>* entry = component.GetPropertyMap().GetProperty<T>(AsciiString(name));
        EXPECT_NE(entry, nullptr) << name;
        return entry != nullptr ? entry->GetValue() : T();
    }

    // The manager updates once per frame of the clock.
    void Frame()
    {
        // The clock has to move before the update, or the manager would see the same frame again.
        Timing::Update();
        m_manager->Update(0.016f);
    }
    void DrawFrame(int width = 480, int height = 320)
    {
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        glViewport(0, 0, width, height);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // Asks for layers 0 to 11, although SetUp configures just 0 and 1.
        for (int layer = 0; layer < 12; ++layer)
            m_manager->Draw(layer);
        glFinish();
    }
    // Read back in top-down rows of the 480 x 320 frame, as 0xRRGGBBAA.
    uint32_t Pixel(int x, int y, int height = 320)
    {
        uint8_t rgba[4] = {};
        glBindFramebuffer(GL_FRAMEBUFFER, Context().GetFrameBuffer());
        // GL counts rows from the bottom: with a height of 320, y = 0 reads row 319 and y = 319
        // reads row 0. The height must match the one DrawFrame was given.
        glReadPixels(x, height - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return (uint32_t(rgba[0]) << 24) | (uint32_t(rgba[1]) << 16) | (uint32_t(rgba[2]) << 8) | rgba[3];
    }

    // Counts the lookups that found a texture; a name that is not registered leaves it unchanged.
    int loads = 0;

    // Folds the letters A to Z and leaves other bytes alone, so the result does not depend on the
    // locale.
    static std::string ToLower(const std::string& text)
    {
        std::string lower = text;
        for (char& c : lower)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
        return lower;
    }
    // An unknown name gives a null pointer without failing the test, so a test can exercise a
    // missing texture.
    SmartPtr<Texture2D> Loaded(const AsciiString& name)
    {
        const auto found = m_textures.find(ToLower(name._GetPtr()));
        if (found == m_textures.end())
            return SmartPtr<Texture2D>();
        ++loads;
        return found->second;
    }

    using Loader = std::function<SmartPtr<Texture2D>(const AsciiString&)>;
    // Declared ahead of the manager and the textures, so it is constructed before them and
    // destroyed after them.
    Testing::RenderThreadScope m_renderThread;
    FileSystem_Direct* m_content = nullptr;
    FileSystem_BasicMemFS* m_files = nullptr;
    std::unique_ptr<UserInterfaceManager> m_manager;
    ComponentScreenWidget* m_screen = nullptr;
    Loader m_loader;
    std::map<std::string, SmartPtr<Texture2D>> m_textures;
};
} // namespace ImageTest
} // namespace Plinth
