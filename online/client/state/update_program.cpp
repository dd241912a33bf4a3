/*
 * Interprets a flat array of opcodes against a data tree, with a parallel meta tree of time
 * stamps. Run sets the cursor and the two current nodes, then hands one instruction at a time to
 * Step, which returns how many slots it used or 0 to stop the run. ENTER and the LEAVE opcodes
 * move the data and meta nodes together through two stacks, while the others act on members of the
 * current node. Stamps are stored relative to the base kept under "~" in the root meta.
 */
#include "online/client/state/update_program.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "online/client/crypto/digest.h"
#include "online/client/json/istring.h"
#include "online/client/json/json_value.h"

namespace Aerie
{

namespace
{

uint32_t Crc(uint32_t start, const void* bytes, size_t length)
{
    Crc32 crc;
    crc.Reset(start);
    crc.Update(bytes, static_cast<uint32_t>(length));
    return crc.Value();
}

bool IsKey(const IValue* key)
{
    // IsNumber also accepts booleans, so they are ruled out by hand: true is no key, while 1 and
    // "1" both are.
    return key && ((key->IsNumber() && !key->IsBool()) || key->IsString());
}

bool IsPlainNumber(const IValue* value)
{
    return value && value->IsNumber() && !value->IsBool();
}

// The member or element a key names, added when missing; the shared null past the growth limit.
IValue* Access(IValue* node, IValue* key)
{
    if (key->IsString())
        return node->GetMember(key->AsString(""));
    return node->GetMember(key->AsInt());
}

// The member or element a key names, or null; never adds.
IValue* Find(IValue* node, IValue* key)
{
    if (!node)
        return nullptr;
    if (key->IsString())
    {
        const char* name = key->AsString("");
        return node->IsObject() && node->HasMember(name) ? node->GetMember(name) : nullptr;
    }
    const int32_t index = key->AsInt();
    if (node->IsObject())
        return node->HasMember(index) ? node->GetMember(index) : nullptr;
    if (node->IsArray())
        return index >= 0 && node->HasIndex(static_cast<uint32_t>(index)) ? node->GetAt(static_cast<uint32_t>(index))
                                                                          : nullptr;
    return nullptr;
}

// Screens an opcode before Step calls Target, which would add the key's member: without it,
// [99,"k"] would fail but leave a null "k" in the data. An opcode added to the second switch in
// Step must be listed here too, or it fails before reaching its case.
bool IsKnownOpcode(int32_t opcode)
{
    switch (opcode)
    {
    case UpdateProgram::SET_IF_EQUAL:
    case UpdateProgram::SET_IF_LESS:
    case UpdateProgram::SET_IF_GREATER:
    case UpdateProgram::SET_IF_NEWER:
    case UpdateProgram::ADD:
    case UpdateProgram::MUL:
    case UpdateProgram::AND:
    case UpdateProgram::OR:
    case UpdateProgram::XOR:
    case UpdateProgram::NOT:
    case UpdateProgram::MOD:
    case UpdateProgram::ADD_DELTA_TIME:
    case UpdateProgram::STRING_APPEND:
    case UpdateProgram::PUSH_FRONT:
    case UpdateProgram::PUSH_BACK:
    case UpdateProgram::POP_FRONT:
    case UpdateProgram::POP_BACK:
    case UpdateProgram::REMOVE_ALL:
    case UpdateProgram::REMOVE_ONE:
    case UpdateProgram::PUSH_POP:
    case UpdateProgram::BOOL_INVERT:
    case UpdateProgram::BOOL_AND:
    case UpdateProgram::BOOL_OR:
    case UpdateProgram::BOOL_XOR:
        return true;
    default:
        return false;
    }
}

// Compares addresses, not contents: an ordinary member that holds null is a node of its own and
// may be written.
bool IsFrozenNull(const IValue* value)
{
    return value == value->Null();
}

} // namespace

// Works from the leaves up and XORs the results within a container, so the order of an object's
// members does not matter. For {"a":1} the CRC of the text "1" seeds the CRC of "a". An array uses
// the index text in place of a name and keeps its nulls, so position counts.
uint32_t HashValue(const IValue& value)
{
    IValue& node = const_cast<IValue&>(value);
    if (value.IsArray())
    {
        uint32_t hash = 0;
        for (uint32_t i = 0; i < value.Size(); ++i)
        {
            char text[16];
            const int length = std::snprintf(text, sizeof(text), "%d", static_cast<int>(i));
            hash ^= Crc(HashValue(*node.GetAt(i)), text, static_cast<size_t>(length));
        }
        return hash;
    }
    if (value.IsObject())
    {
        uint32_t hash = 0;
        for (ValueIterator it = value.Begin(); it != value.End(); ++it)
        {
            IValue* member = it.GetValue();
            if (!member || member->IsNull())
                continue;
            const uint32_t memberHash = HashValue(*member);
            // An empty object or array hashes to 0 and is dropped like a null, so {"a":{}} hashes
            // the same as {}.
            if (memberHash == 0)
                continue;
            // A member added through a numeric key may keep a numeric key: its text is the name.
            IValue* key = it.GetKey();
            uint32_t length = 0;
            const char* name = key && key->IsString() ? key->AsSizedString(&length) : nullptr;
            std::string written;
            if (!name && key)
            {
                StrongPtr<IString> text = StrongPtr<IString>::Adopt(key->ToString());
                written = text->GetString();
                name = written.c_str();
                length = static_cast<uint32_t>(written.size());
            }
            hash ^= Crc(memberHash, name ? name : "", name ? length : 0);
        }
        return hash;
    }
    // Must come before the number test, which a boolean would pass as well.
    if (value.IsBool())
    {
        const char* text = value.AsBool() ? "true" : "false";
        return Crc(0, text, std::strlen(text));
    }
    if (value.IsNumber())
    {
        // The largest double has 309 digits before the point, so 512 bytes hold it with sign and
        // terminator. The format rounds the fraction away: 1.25 hashes as "1".
        char text[512];
        const int length = std::snprintf(text, sizeof(text), "%.0lf", value.AsDouble());
        return Crc(0, text, static_cast<size_t>(length));
    }
    if (value.IsString())
    {
        uint32_t length = 0;
        const char* text = value.AsSizedString(&length);
        return Crc(0, text ? text : "", text ? length : 0);
    }
    return 0;
}

// Offsets count from the opcode, not from a modifier before it, so the key is at 1 either way. A
// slot past the end reads as the shared null, so a cut-off instruction sees null operands.
IValue* UpdateProgram::Operand(uint32_t offset) const
{
    const uint32_t index = m_position + offset;
    if (index < m_size && m_program->HasIndex(index))
        return m_program->GetAt(index);
    return m_program->Null();
}

// Adds a missing member, so an instruction that then does nothing, such as REMOVE_ONE on an absent
// name, still leaves a null there.
IValue* UpdateProgram::Target() const
{
    IValue* key = Operand(1);
    if (!IsKey(key))
        return nullptr;
    IValue* target = Access(m_data, key);
    return IsFrozenNull(target) ? nullptr : target;
}

IValue* UpdateProgram::MetaMember(IValue* key) const
{
    return Access(m_meta, key);
}

// At time 1000 with base 900 the member gets 100. The number replaces whatever the meta held under
// that key, including stamps nested below it.
void UpdateProgram::Touch(IValue* key) const
{
    *MetaMember(key) = static_cast<uint32_t>(m_now - m_base);
}

// Turns a stored stamp back into an absolute time. Find keeps the look from adding to the meta,
// and a missing stamp reads as the base itself.
uint32_t UpdateProgram::Stamp(IValue* key) const
{
    IValue* stamp = Find(m_meta, key);
    const uint32_t relative = IsPlainNumber(stamp) ? stamp->AsUInt() : 0;
    return relative + m_base;
}

// Without PARENT the value replaces the target. With it the target is ignored and the value's
// members, or an array's elements by index, go one by one into the current node: {"k":1,"x":2}
// over {"k":null,"y":3} leaves k, x and y. A plain value has no members, so under PARENT it
// changes nothing.
void UpdateProgram::SetOrMerge(IValue* target, IValue* value) const
{
    if (!m_parent)
    {
        target->Assign(*value);
        return;
    }
    if (value->IsObject())
    {
        for (ValueIterator it = value->Begin(); it != value->End(); ++it)
            m_data->GetMember(it.GetKey()->AsString(""))->Assign(*it.GetValue());
    }
    else if (value->IsArray())
    {
        for (uint32_t i = 0; i < value->Size(); ++i)
        {
            IValue* element = m_data->GetMember(static_cast<int32_t>(i));
            if (!IsFrozenNull(element))
                element->Assign(*value->GetAt(i));
        }
    }
}

bool UpdateProgram::Run(uint32_t now, IValue* program, IValue* data, IValue* meta)
{
    // A run can end inside an ENTER and leave nodes on the stacks; a later run must not LEAVE into
    // them.
    m_dataStack.clear();
    m_metaStack.clear();
    if (!program || !data || !meta)
        return false;
    m_now = now;
    m_program = program;
    m_data = data;
    m_meta = meta;
    // GetMember adds "~" as null when the meta has none; the base is then 0 and stamps are
    // absolute times.
    m_base = meta->GetMember("~")->AsUInt();
    m_position = 0;
    m_size = program->IsArray() ? program->Size() : 0;
    while (m_position < m_size)
    {
        IValue* element = program->GetAt(m_position);
        if (!element->IsNumber())
            return false;
        int32_t opcode = element->AsInt();
        m_parent = false;
        // A negative number modifies the one instruction after it, and values other than PARENT
        // have no effect. Moving m_position onto the real opcode keeps the operand offsets
        // unchanged. A second modifier in a row reaches Step as an unknown opcode and fails.
        if (opcode < 0)
        {
            m_parent = opcode == PARENT;
            if (++m_position >= m_size)
                return false;
            element = program->GetAt(m_position);
            if (!element->IsNumber())
                return false;
            opcode = element->AsInt();
        }
        const uint32_t consumed = Step(opcode);
        if (consumed == 0)
            return false;
        m_position += consumed;
    }
    return true;
}

// Returns the instruction's length with key and operands, even when a condition fails and nothing
// changes, so that the next opcode is found in the right slot. The first switch holds the opcodes
// that need no target or look it up their own way; the second holds those that share one lookup.
uint32_t UpdateProgram::Step(int32_t opcode)
{
    IValue* key = Operand(1);
    switch (opcode)
    {
    case ENTER:
    {
        IValue* target = Target();
        if (!target)
            return 0;
        // The stacks grow and shrink together. Their bare pointers to ancestors rely on
        // instructions changing only what lies below the current node.
        m_dataStack.push_back(m_data);
        m_metaStack.push_back(m_meta);
        m_data = target;
        m_meta = MetaMember(key);
        return 2;
    }
    case LEAVE:
        if (m_dataStack.empty() || m_metaStack.empty())
            return 0;
        m_data = m_dataStack.back();
        m_meta = m_metaStack.back();
        m_dataStack.pop_back();
        m_metaStack.pop_back();
        return 1;
    case LEAVE_N:
    {
        // Tested before the count is read, so even a count of 0 fails at the root. Inside one
        // ENTER, a count of 2 climbs once and then fails.
        if (m_dataStack.empty() || m_metaStack.empty())
            return 0;
        const uint32_t count = IsPlainNumber(key) ? key->AsUInt() : 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            if (m_dataStack.empty() || m_metaStack.empty())
                return 0;
            m_data = m_dataStack.back();
            m_meta = m_metaStack.back();
            m_dataStack.pop_back();
            m_metaStack.pop_back();
        }
        return 2;
    }
    case MOVE:
    {
        IValue* destinationKey = Operand(2);
        if (!IsKey(key) || !IsKey(destinationKey))
            return 0;
        IValue* source = Access(m_data, key);
        // The copy stands apart from the tree, so neither adding the destination nor removing the
        // source can affect the moved value. A missing source is added as null and moves as null.
        // The meta is left alone.
        StrongPtr<IValue> copy = StrongPtr<IValue>::Adopt(source->CreateCopy());
        IValue* destination = Access(m_data, destinationKey);
        if (IsFrozenNull(destination))
            return 0;
        destination->Assign(*copy);
        if (key->IsString())
            m_data->RemoveMember(key->AsString(""));
        else
            m_data->RemoveMember(key->AsInt());
        return 3;
    }
    default:
        break;
    }

    if (!IsKnownOpcode(opcode))
        return 0;
    IValue* target = Target();
    if (!target)
        return 0;
    IValue* operand = Operand(2);
    switch (opcode)
    {
    case SET_IF_EQUAL:
    {
        IValue* expected = Operand(3);
        if (!IsPlainNumber(expected))
            return 4;
        // A null target accepts any numeric hash, so a first write goes through. Otherwise the
        // hash must be that of the value about to be replaced.
        if (!target->IsNull() && HashValue(*target) != expected->AsUInt())
            return 4;
        SetOrMerge(target, operand);
        Touch(key);
        return 4;
    }
    case SET_IF_LESS:
    case SET_IF_GREATER:
    {
        // Under PARENT the operand is a whole object, so the number to compare is its member of
        // the same key: {"k":3,"m":1} against a k of 5 compares 3 with 5.
        IValue* compared = m_parent ? Find(operand, key) : operand;
        // A target that is not a number is replaced without comparison. Against a number the test
        // is strict, so an equal value or a text operand changes nothing.
        if (IsPlainNumber(target))
        {
            const bool holds = IsPlainNumber(compared) && (opcode == SET_IF_LESS
                                                              ? compared->AsDouble() < target->AsDouble()
                                                              : compared->AsDouble() > target->AsDouble());
            if (!holds)
                return 3;
        }
        SetOrMerge(target, operand);
        Touch(key);
        return 3;
    }
    case SET_IF_NEWER:
    {
        IValue* time = Operand(3);
        const uint32_t when = IsPlainNumber(time) ? time->AsUInt() : m_now;
        // The operand is an absolute time, and Stamp makes the stored one absolute too. With base
        // 50 and time 100, a stamp of 100 means 150 and the data stays; a stamp of 40 means 90, so
        // the value is set and stamped 100 - 50 = 50. Equal times let the write through.
        if (!target->IsNull() && Stamp(key) > when)
            return 4;
        SetOrMerge(target, operand);
        *MetaMember(key) = static_cast<uint32_t>((IsPlainNumber(time) ? time->AsUInt() : 0) - m_base);
        return 4;
    }
    case ADD:
        *target += *operand;
        Touch(key);
        return 3;
    case MUL:
        *target *= *operand;
        Touch(key);
        return 3;
    case MOD:
        *target %= *operand;
        Touch(key);
        return 3;
    case AND:
        *target = target->AsUInt() & operand->AsUInt();
        Touch(key);
        return 3;
    case OR:
        *target = target->AsUInt() | operand->AsUInt();
        Touch(key);
        return 3;
    case XOR:
        *target = target->AsUInt() ^ operand->AsUInt();
        Touch(key);
        return 3;
    case NOT:
        *target = ~target->AsUInt();
        Touch(key);
        return 2;
    case ADD_DELTA_TIME:
    {
        // Signed, so a stamp later than the run's time adds nothing. With time 1000, base 900 and
        // stamp 70, the elapsed time is 30 and an operand of 2 adds 60. The stamp moves along with
        // the addition, so running again at the same time adds nothing.
        const int32_t elapsed = static_cast<int32_t>(m_now - Stamp(key));
        if (elapsed >= 1)
        {
            JsonValue amount(static_cast<uint32_t>(operand->AsUInt() * static_cast<uint32_t>(elapsed)));
            *target += amount;
            Touch(key);
        }
        return 3;
    }
    case STRING_APPEND:
    {
        if (!target->IsString())
            *target = "";
        const char* text = operand->IsString() ? operand->AsString("") : nullptr;
        if (!text)
        {
            // Numbers and booleans have a text of their own; containers and null have none.
            StrongPtr<IString> written;
            if (operand->IsNumber())
                written = StrongPtr<IString>::Adopt(operand->ToString());
            text = written ? written->GetString() : "";
            target->AppendString(text);
        }
        else
        {
            target->AppendString(text);
        }
        Touch(key);
        return 3;
    }
    case PUSH_FRONT:
    case PUSH_BACK:
    case PUSH_POP:
    {
        IValue* maximum = Operand(3);
        if (opcode == PUSH_POP && !IsPlainNumber(maximum))
            return 4;
        StrongPtr<IValue> copy = StrongPtr<IValue>::Adopt(operand->CreateCopy());
        // Pushing onto null makes an array, so another kind of value is first replaced by null and
        // its content is lost.
        if (!target->IsArray())
            target->Assign(JsonValue());
        if (opcode == PUSH_FRONT)
            target->PushFront(*copy);
        else
            target->PushBack(*copy);
        if (opcode == PUSH_POP)
        {
            const uint32_t limit = maximum->AsUInt();
            // Drops entries from the front: [1,2,3] with "x" pushed and a limit of 3 becomes
            // [2,3,"x"].
            while (target->Size() > limit)
                target->PopFront();
        }
        Touch(key);
        return opcode == PUSH_POP ? 4 : 3;
    }
    case POP_FRONT:
    case POP_BACK:
        if (target->IsArray() && target->Size() > 0)
        {
            if (opcode == POP_FRONT)
                target->PopFront();
            else
                target->PopBack();
        }
        Touch(key);
        return 2;
    case REMOVE_ALL:
    case REMOVE_ONE:
    {
        if (!IsPlainNumber(operand) || !target->IsArray())
            return 3;
        const uint32_t hash = operand->AsUInt();
        bool removed = false;
        for (uint32_t i = 0; i < target->Size();)
        {
            // There is no step forward after a removal, because the next element has moved into
            // slot i; advancing would skip the second of two equal neighbours.
            if (HashValue(*target->GetAt(i)) == hash)
            {
                target->RemoveAt(i);
                removed = true;
                if (opcode == REMOVE_ONE)
                    break;
            }
            else
            {
                ++i;
            }
        }
        // REMOVE_ALL stamps the member even when nothing matched, REMOVE_ONE only after a removal.
        if (opcode == REMOVE_ALL || removed)
            Touch(key);
        return 3;
    }
    case BOOL_INVERT:
        *target = !target->AsBool();
        Touch(key);
        return 2;
    case BOOL_AND:
        // BOOL_AND, BOOL_OR and BOOL_XOR split on the target's type: a boolean is combined in
        // place and left unstamped, anything else is overwritten and stamped. Here the overwrite
        // is false whatever the operand, so 1 with true gives false.
        if (target->IsBool())
        {
            *target = target->AsBool() && operand->AsBool();
            return 3;
        }
        *target = false;
        Touch(key);
        return 3;
    case BOOL_OR:
        if (target->IsBool())
        {
            *target = target->AsBool() || operand->AsBool();
            return 3;
        }
        *target = operand->AsBool();
        Touch(key);
        return 3;
    case BOOL_XOR:
        // The result is stored as the integer 0 or 1, so a later BOOL_XOR on the same member finds
        // no boolean and takes the operand's value instead.
        if (target->IsBool())
        {
            *target = static_cast<int32_t>(target->AsBool() != operand->AsBool());
            return 3;
        }
        *target = static_cast<int32_t>(operand->AsBool());
        Touch(key);
        return 3;
    default:
        return 0;
    }
}

} // namespace Aerie
