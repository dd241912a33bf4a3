#pragma once

// Runs an update program: a flat JSON array of opcodes, keys and operands that walks into a data tree
// and changes it, stamping each changed member's time into a meta tree of the same shape. A program
// describes a change rather than its result, so it can be run again on newer data.

#include <cstdint>
#include <vector>

#include "online/client/core/ref_counted.h"
#include "online/client/json/ivalue.h"

namespace Aerie
{

// The value hash that the conditional set and the removals compare, and that programs carry as an
// operand: the service computes the same number.
uint32_t HashValue(const IValue& value);

class UpdateProgram : public RefCounted
{
public:
    enum Opcode : int32_t
    {
        ENTER = 0,
        LEAVE = 1,
        LEAVE_N = 2,
        SET_IF_EQUAL = 10,
        SET_IF_LESS = 11,
        SET_IF_GREATER = 12,
        SET_IF_NEWER = 13,
        ADD = 20,
        MUL = 21,
        AND = 22,
        OR = 23,
        XOR = 24,
        NOT = 25,
        MOD = 26,
        ADD_DELTA_TIME = 27,
        STRING_APPEND = 30,
        PUSH_FRONT = 40,
        PUSH_BACK = 41,
        POP_FRONT = 42,
        POP_BACK = 43,
        REMOVE_ALL = 44,
        REMOVE_ONE = 45,
        PUSH_POP = 46,
        BOOL_INVERT = 50,
        BOOL_AND = 51,
        BOOL_OR = 52,
        BOOL_XOR = 53,
        MOVE = 60,
    };
    static constexpr int32_t PARENT = -1;

    // True when every instruction ran. A failing instruction stops the run; what ran before it stays.
    bool Run(uint32_t now, IValue* program, IValue* data, IValue* meta);

private:
    IValue* Operand(uint32_t offset) const;
    // The current node's member or element named by the key at offset 1; null for a bad key or one
    // past the growth limit.
    IValue* Target() const;
    IValue* MetaMember(IValue* key) const;
    void Touch(IValue* key) const;
    uint32_t Stamp(IValue* key) const;
    void SetOrMerge(IValue* target, IValue* value) const;
    uint32_t Step(int32_t opcode);

    std::vector<IValue*> m_dataStack;
    std::vector<IValue*> m_metaStack;
    uint32_t m_base = 0;
    uint32_t m_now = 0;
    IValue* m_data = nullptr;
    IValue* m_meta = nullptr;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
    IValue* m_program = nullptr;
    bool m_parent = false;
};

} // namespace Aerie
