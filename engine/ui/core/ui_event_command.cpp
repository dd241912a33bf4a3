/*
 * Sorts a script line by its name when the command is built: no name is whitespace, three exact
 * keywords steer the flow, and any other name is a callback.
 */
#include "engine/ui/core/ui_event_command.h"

#include <cstring>
#include <utility>

namespace Plinth
{
UIEventCommand::UIEventCommand(const AsciiString& name, Params params)
    : m_name(name), m_params(std::move(params)), m_type(TypeOfName(name))
{
}

int UIEventCommand::TypeOfName(const AsciiString& name)
{
    if (name.IsEmpty())
        return Whitespace;
    const char* text = name._GetPtr();
    if (std::strcmp(text, "endif") == 0)
        return EndIf;
    if (std::strcmp(text, "else") == 0)
        return Else;
    if (std::strcmp(text, "exit") == 0)
        return Exit;
    return Callback;
}
} // namespace Plinth
