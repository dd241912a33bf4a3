#pragma once

#include "engine/ui/core/id_string.h"

#include <vector>

namespace Plinth
{
// One line of an event script: a callback name with its parameters, or one of the flow keywords.
class UIEventCommand
{
public:
    using Name = Lattice::Internal::IDString<Lattice::Internal::EventCommandNameTable>;
    using Param = Lattice::Internal::IDString<Lattice::Internal::IDStringTableDefault>;
    using Params = std::vector<Param>;

    enum Type : int
    {
        Callback = 1,
        Whitespace = 2,
        EndIf = 3,
        Else = 4,
        Exit = 5,
    };

    UIEventCommand() = default;
    UIEventCommand(const AsciiString& name, Params params);

    const Name& GetName() const { return m_name; }
    const Params& GetParams() const { return m_params; }
    int GetType() const { return m_type; }
    bool IsWhitespace() const { return m_type == Whitespace; }
    unsigned int GetMemoryAllocationsSize() const
    {
        return static_cast<unsigned int>(m_params.capacity() * sizeof(Param));
    }

    // The keywords are case-sensitive: "Else" is the name of a callback.
    static int TypeOfName(const AsciiString& name);

private:
    Name m_name;
    Params m_params;
    int m_type = Whitespace;
};
} // namespace Plinth
