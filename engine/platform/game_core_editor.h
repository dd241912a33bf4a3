#pragma once

namespace Plinth
{
namespace GameCore
{
namespace Editor
{
// The editor's hooks object (edit mode, selection, picking, saving). The developer tools give it
// its behaviour; the game base only creates it on demand and owns it.
class GameCoreEditor
{
public:
    GameCoreEditor() = default;
    virtual ~GameCoreEditor() = default;

    GameCoreEditor(const GameCoreEditor&) = delete;
    GameCoreEditor& operator=(const GameCoreEditor&) = delete;
};
} // namespace Editor
} // namespace GameCore
} // namespace Plinth
