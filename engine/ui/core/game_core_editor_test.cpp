#include "engine/ui/core/game_core_editor.h"

#include "engine/ui/core/draw_layer.h"
#include "engine/ui/core/editor_channel_fixture.h"
#include "engine/ui/core/entity_asset.h"
#include "engine/ui/core/entity_serializer_xml.h"
#include "engine/ui/core/entity_system.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;
using namespace Plinth::GameCore;

using Testing::EditorChannelManager;
using Saves = std::vector<std::pair<std::string, std::string>>;

std::string Saved(FileSystem_BasicMemFS& files, const char* path)
{
    if (!files.FileExists(path))
        return "<missing>";
    const char* data = static_cast<const char*>(files.GetContiguousFileData(path));
    return data != nullptr ? std::string(data, files.FileSize(path)) : std::string();
}

// A save writes the entity's XML to the asset's path in the editor's own files and answers what
// the serializer answered; the bytes go to the running UI manager's editor channel only when it
// has one, and a path the files refuse saves and sends nothing.
TEST(GameCoreEditor, SaveEntityWritesTheXmlAndSendsItOnlyWithAChannel)
{
    RegisterEntityTypes();
    GameCoreEntity* entity = CreateEntity<DrawLayer>();
    entity->SetId(AsciiString("saved"));
    std::string xml;
    ASSERT_TRUE(Serialization::EntitySerializerXML::SaveToString(entity, xml));

    const struct
    {
        const char* name;
        const char* path;
        bool channel;
        bool saved;
        Saves sent;
    } cases[] = {
        {"no channel", "bundles/alone.xml", false, true, {}},
        {"a channel", "bundles/sent.xml", true, true, {{"bundles/sent.xml 0", xml}}},
        {"outside the files", "../outside.xml", true, false, {}},
        {"no path", "", true, false, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Editor::GameCoreEditor editor;
        std::unique_ptr<EditorChannelManager> manager;
        if (c.channel)
            manager = std::make_unique<EditorChannelManager>();
        const Assets::EntityAsset asset{AsciiString(c.path)};
        EXPECT_EQ(editor.SaveEntity(entity, asset), c.saved);
        if (c.saved)
        {
            EXPECT_EQ(Saved(editor.GetFileSystem(), asset.GetAssetFilePath()._GetPtr()), xml);
        }
        if (manager != nullptr)
        {
            EXPECT_EQ(manager->comms.saves, c.sent);
        }
    }
    DestroyEntity(entity);
}

// A save the serializer refuses answers false; the file it opened is still handed on as it stands.
TEST(GameCoreEditor, SaveEntityAnswersTheSerializersRefusal)
{
    Editor::GameCoreEditor editor;
    EditorChannelManager manager;
    EXPECT_FALSE(editor.SaveEntity(nullptr, Assets::EntityAsset(AsciiString("bundles/none.xml"))));
    EXPECT_EQ(manager.comms.saves, (Saves{{"bundles/none.xml 0", ""}}));
}

// The entity model asks the game for its editor through the lookup the shell fills; without it
// there is none.
TEST(GameCoreEditor, GetEditorAnswersTheLookupOrNothing)
{
    const EditorLookup before = GetEditorLookup();
    SetEditorLookup(nullptr);
    EXPECT_EQ(GetEditor(), nullptr);
    static Editor::GameCoreEditor s_editor;
    SetEditorLookup([]() { return &s_editor; });
    EXPECT_EQ(GetEditor(), &s_editor);
    SetEditorLookup(before);
}
} // namespace
