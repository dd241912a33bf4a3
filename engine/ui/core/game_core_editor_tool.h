/*
 * Declares the interface an attached editor uses to drive a tool, a base class that stores a name
 * and a parameter string, and one shared default tool built on that base. Enter and SetParams
 * overwrite the same stored string, and GetParams reads it back. Drawing, updating, resetting and
 * leaving have empty bodies in the base, so a derived tool overrides just the operations it needs.
 */
#pragma once

#include "engine/core/ascii_string.h"

namespace Plinth
{
namespace Lattice
{
namespace Input
{
// Declared without its body, which is enough because the handlers take it by reference.
struct InputEventParameters;
}
} // namespace Lattice

namespace GameCore
{
namespace Tools
{
// The tool through which an attached editor handles cursor, key and wheel input on entities in edit
// mode.
class IGameCoreEditorTool
{
public:
    using Params = Lattice::Input::InputEventParameters;

    virtual ~IGameCoreEditorTool() = default;
    virtual AsciiString GetName() const = 0;
    virtual void Enter(const AsciiString& params) = 0;
    virtual void SetParams(const AsciiString& params) = 0;
    virtual const AsciiString& GetParams() const = 0;
    virtual void Update(float seconds) = 0;
    virtual void Draw() = 0;
    virtual void Reset() = 0;
    virtual void Exit() = 0;
    virtual bool OnCursorPressed(const Params& params) = 0;
    virtual bool OnCursorMoved(const Params& params) = 0;
    virtual bool OnCursorReleased(const Params& params) = 0;
    virtual bool OnKeyPressed(const Params& params) = 0;
    virtual bool OnKeyDown(const Params& params) = 0;
    virtual bool OnKeyReleased(const Params& params) = 0;
    virtual void OnMouseWheel(int delta) = 0;
};

// Edit mode belongs to the editor, which this program does not attach: outside it every input
// operation does nothing and answers false.
class GameCoreEditorToolBase : public IGameCoreEditorTool
{
public:
    explicit GameCoreEditorToolBase(const AsciiString& name) : m_name(name) {}

    AsciiString GetName() const override { return m_name; }
    // Exit and Reset leave this string alone, so the parameters outlast the tool's use until the
    // next Enter or SetParams.
    void Enter(const AsciiString& params) override { m_params = params; }
    void SetParams(const AsciiString& params) override { m_params = params; }
    // Hands out a reference to the member, so a caller that keeps it sees the value change on the
    // next Enter or SetParams.
    const AsciiString& GetParams() const override { return m_params; }
    void Update(float) override {}
    void Draw() override {}
    void Reset() override {}
    void Exit() override {}
    bool OnCursorPressed(const Params&) override { return false; }
    bool OnCursorMoved(const Params&) override { return false; }
    bool OnCursorReleased(const Params&) override { return false; }
    bool OnKeyPressed(const Params&) override { return false; }
    bool OnKeyDown(const Params&) override { return false; }
    bool OnKeyReleased(const Params&) override { return false; }
    void OnMouseWheel(int) override {}

private:
    AsciiString m_name;
    AsciiString m_params;
};

class GameCoreEditorToolDefault : public GameCoreEditorToolBase
{
public:
    static GameCoreEditorToolDefault& GetInstance()
    {
        // Built on the first call; the language makes that construction happen once even when
        // threads race to it.
        static GameCoreEditorToolDefault s_tool;
        return s_tool;
    }

private:
    // Private, so GetInstance is the place where a tool with this name gets built.
    GameCoreEditorToolDefault() : GameCoreEditorToolBase(AsciiString("default")) {}
};
} // namespace Tools
} // namespace GameCore
} // namespace Plinth
