/*
 * Applies the operations a client sends to a JSON tree of account sections and builds reply
 * envelopes. A batch goes entry by entry through ApplyOperationEntry, which picks a handler by the
 * entry's type and runs it on a copy of the tree, so a refused entry leaves the caller's tree as
 * it was. Entries of the cloud object, challenge progress and challenge meta types carry a small
 * program, a flat array of opcodes and operands, which ProgramRun executes against a pair of data
 * and meta nodes. HashValue gives the content hash by which those programs compare and remove
 * values. Throughout, a null member stands for an absent one, because the access helpers create
 * null members on the way to their target.
 */
#include "tests/peers/online/service_rules.h"

#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

namespace Peers
{

namespace
{

// ---------------------------------------------------------------------------------------------------
// Readings, as the service reads the values the client sends: a bool counts as a number, integers
// are 32-bit (a wider one travels as a double), and a reading of another kind gives its default.

const Json::Value& NullValue()
{
    // Static, so that the reference handed out by Operand stays valid after the call returns.
    static const Json::Value s_null;
    return s_null;
}

bool IsNumber(const Json::Value& value)
{
    return value.isBool() || value.type() == Json::intValue || value.type() == Json::uintValue ||
           value.type() == Json::realValue;
}

bool IsInteger(const Json::Value& value)
{
    return value.type() == Json::intValue || value.type() == Json::uintValue;
}

enum class NumberKind
{
    Int,
    UInt,
    Double,
    Other,
};

// The kind goes by value, not by stored type: an intValue of 3000000000 does not fit int32 but
// fits uint32, so it is UInt, while 5000000000 or -3000000000 is Double. A bool gives Other,
// although IsNumber accepts it, so callers must handle that case.
NumberKind KindOf(const Json::Value& value)
{
    if (IsInteger(value))
    {
        if (value.type() == Json::intValue && value.isInt())
            return NumberKind::Int;
        if (value.isUInt())
            return NumberKind::UInt;
        return NumberKind::Double;
    }
    if (value.type() == Json::realValue)
        return NumberKind::Double;
    return NumberKind::Other;
}

double AsDouble(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool() ? 1.0 : 0.0;
    if (value.type() == Json::intValue)
        return static_cast<double>(value.asInt64());
    if (value.type() == Json::uintValue)
        return static_cast<double>(value.asUInt64());
    if (value.type() == Json::realValue)
        return value.asDouble();
    // strtod stops at the first character that cannot belong to a number, so "12abc" reads as 12
    // and text with no leading number as 0.
    if (value.isString())
        return std::strtod(value.asCString(), nullptr);
    return 0.0;
}

double Clamp(double number, double low, double high)
{
    // NaN fails both comparisons below and would come through unchanged; converting it to an
    // integer is undefined behaviour. Infinities need no such test, as the limits catch them.
    if (std::isnan(number))
        return 0.0;
    return number < low ? low : number > high ? high : number;
}

// Integers that fit 32 bits keep their bits, so the unsigned 4294967295 reads as -1. Other numbers
// and strings lose their fraction and saturate: 5000000000 gives 2147483647 and -1.7 gives -1.
int32_t AsInt(const Json::Value& value)
{
    if (IsInteger(value))
    {
        if (value.isInt())
            return value.asInt();
        if (value.isUInt())
            return static_cast<int32_t>(value.asUInt());
    }
    if (value.isBool() || IsNumber(value) || value.isString())
        return static_cast<int32_t>(Clamp(std::trunc(AsDouble(value)), -2147483648.0, 2147483647.0));
    return 0;
}

// The stored type matters for negatives: the integer -1 keeps its bits and becomes 4294967295,
// while the double -1.0 goes through Clamp and becomes 0.
uint32_t AsUInt(const Json::Value& value)
{
    if (IsInteger(value))
    {
        if (value.isInt())
            return static_cast<uint32_t>(value.asInt());
        if (value.isUInt())
            return value.asUInt();
    }
    if (value.isBool() || IsNumber(value) || value.isString())
        return static_cast<uint32_t>(Clamp(std::trunc(AsDouble(value)), 0.0, 4294967295.0));
    return 0;
}

bool AsBool(const Json::Value& value)
{
    if (value.isBool())
        return value.asBool();
    if (IsNumber(value))
        return AsDouble(value) != 0.0;
    // The word "true" needs its own test because strtod reads it as 0. Other text is true when it
    // starts with a nonzero number, so "1" is true and "false" is false.
    if (value.isString())
        return value.asString() == "true" || AsDouble(value) != 0.0;
    // Containers count as true even when empty; null ends here as false.
    return value.isArray() || value.isObject();
}

std::string Format(const char* format, double number)
{
    // The longest finite double printed with "%lf" takes 317 characters with its sign, point and
    // six decimals, so 512 leaves room. The format must take exactly one double.
    char buffer[512];
    std::snprintf(buffer, sizeof(buffer), format, number);
    return buffer;
}

// Numbers are written by kind: 7 gives "7", but 2.5 gives "2.500000", and an integer too wide for
// 32 bits also gets six decimals, as 5000000000 gives "5000000000.000000". Null, arrays and
// objects give empty text.
std::string AsText(const Json::Value& value)
{
    if (value.isString())
        return value.asString();
    if (value.isBool())
        return value.asBool() ? "true" : "false";
    switch (KindOf(value))
    {
    case NumberKind::Int:
        return std::to_string(value.asInt());
    case NumberKind::UInt:
        return std::to_string(value.asUInt());
    case NumberKind::Double:
        return Format("%lf", AsDouble(value));
    case NumberKind::Other:
        break;
    }
    return std::string();
}

// Unlike AsText this converts nothing: a number or a missing member gives the empty string, which
// the handlers take as "not given".
std::string Text(const Json::Value& member)
{
    return member.isString() ? member.asString() : std::string();
}

// A number in the kind its target had, while it fits; a double otherwise.
Json::Value NumberLike(NumberKind kind, double number)
{
    // A fraction, or NaN, fails this test and stays a double. So does a whole result out of range:
    // an Int 2147483647 plus 1 is returned as the double 2147483648.
    if (number == std::trunc(number))
    {
        if (kind == NumberKind::Int && number >= -2147483648.0 && number <= 2147483647.0)
            return Json::Value(static_cast<int>(number));
        if (kind == NumberKind::UInt && number >= 0.0 && number <= 4294967295.0)
            return Json::Value(static_cast<unsigned>(number));
    }
    return Json::Value(number);
}

// ---------------------------------------------------------------------------------------------------
// Member access that adds what is missing: a string key makes the node an object (an array keeps its
// elements as members named by their index); a numeric key on an object names the member by its
// text, and on anything else makes an array that grows to the index, up to a limit past which
// nothing is reached.

constexpr uint32_t c_maxGrowth = 65536;

// ["a","b"] becomes {"0":"a","1":"b"}. The elements move to new storage, so references into the
// array taken before the call are stale afterwards.
void ArrayToObject(Json::Value& node)
{
    Json::Value object(Json::objectValue);
    for (Json::ArrayIndex i = 0; i < node.size(); ++i)
        object[std::to_string(i)] = std::move(node[i]);
    node = std::move(object);
}

// A missing member is created as null, and a scalar node loses its value to the new object. Code
// that must not alter the tree should use Find or isMember instead.
Json::Value& Step(Json::Value& node, const std::string& name)
{
    if (node.isArray())
        ArrayToObject(node);
    else if (!node.isObject())
        node = Json::Value(Json::objectValue);
    return node[name];
}

bool IsKey(const Json::Value& key)
{
    return key.isString() || IsNumber(key);
}

std::string KeyText(const Json::Value& key)
{
    return key.isString() ? key.asString() : std::to_string(AsInt(key));
}

// Gives a pointer to the member, created as null if missing, or a null pointer when a numeric
// index cannot be reached. String keys cannot fail. Callers have to test the result before
// writing.
Json::Value* Member(Json::Value& node, const Json::Value& key)
{
    if (key.isString())
        return &Step(node, key.asString());
    const int32_t index = AsInt(key);
    // An object keeps its shape under a numeric key, so 3 and "3" reach the same member here.
    if (node.isObject())
        return &node[std::to_string(index)];
    if (!node.isArray())
        node = Json::Value(Json::arrayValue);
    // Existing elements are returned before the limit is looked at, so the limit restrains growth,
    // not access to an array that is already longer.
    if (index >= 0 && static_cast<uint32_t>(index) < node.size())
        return &node[static_cast<Json::ArrayIndex>(index)];
    // Index 65535 still grows the array to 65536 elements; 65536 and negative indexes are refused.
    // A node that was not an array has by then already become an empty one.
    if (index < 0 || static_cast<uint32_t>(index) >= c_maxGrowth)
        return nullptr;
    node.resize(static_cast<Json::ArrayIndex>(index) + 1);
    return &node[static_cast<Json::ArrayIndex>(index)];
}

// The reading counterpart of Member: it creates and converts nothing. A string key on an array
// finds nothing, where Member would turn the array into an object.
const Json::Value* Find(const Json::Value& node, const Json::Value& key)
{
    if (node.isObject())
    {
        const std::string name = KeyText(key);
        return node.isMember(name) ? &node[name] : nullptr;
    }
    if (node.isArray() && !key.isString())
    {
        const int32_t index = AsInt(key);
        if (index >= 0 && static_cast<uint32_t>(index) < node.size())
            return &node[static_cast<Json::ArrayIndex>(index)];
    }
    return nullptr;
}

// Dotted paths split at every "."; a trailing empty part is dropped.
void SplitInto(const std::string& path, std::vector<std::string>& parts)
{
    size_t start = 0;
    while (start <= path.size())
    {
        const size_t dot = path.find('.', start);
        if (dot == std::string::npos)
        {
            if (start < path.size())
                parts.push_back(path.substr(start));
            break;
        }
        parts.push_back(path.substr(start, dot - start));
        start = dot + 1;
    }
}

// Each part goes through Step, so missing nodes are created and a scalar in the middle of the path
// is replaced by an object. With no parts the root itself is returned.
Json::Value& Walk(Json::Value& root, const std::vector<std::string>& parts)
{
    Json::Value* node = &root;
    for (const std::string& part : parts)
        node = &Step(*node, part);
    return *node;
}

// ---------------------------------------------------------------------------------------------------
// Update programs

uint32_t Crc(uint32_t seed, const std::string& bytes)
{
    return static_cast<uint32_t>(
        crc32(seed, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// These numbers are what programs contain, so they must keep their values. A new opcode that takes
// a key needs an entry in IsKnown as well as a case in Execute.
enum Opcode
{
    Enter = 0,
    Leave = 1,
    LeaveN = 2,
    SetIfEqual = 10,
    SetIfLess = 11,
    SetIfGreater = 12,
    SetIfNewer = 13,
    Add = 20,
    Mul = 21,
    And = 22,
    Or = 23,
    Xor = 24,
    Not = 25,
    Mod = 26,
    AddDeltaTime = 27,
    StringAppend = 30,
    PushFront = 40,
    PushBack = 41,
    PopFront = 42,
    PopBack = 43,
    RemoveAll = 44,
    RemoveOne = 45,
    PushPop = 46,
    BoolInvert = 50,
    BoolAnd = 51,
    BoolOr = 52,
    BoolXor = 53,
    Move = 60,
};

// One run over one program. The current data and meta nodes move down and up together, so a value
// and its time stamp lie at matching keys in the two trees. The program and both trees are held by
// reference or pointer and must outlive the run.
class ProgramRun
{
public:
    ProgramRun(const Json::Value& program, Json::Value& data, Json::Value& meta, uint32_t now)
        : m_program(program), m_data(&data), m_meta(&meta), m_now(now)
    {
    }

    // Returns false at the first element that is not a valid instruction. Writes made before that
    // point remain, as nothing is rolled back here.
    bool Run()
    {
        // The base is read once, from the root meta node, and serves stamps at every depth. A
        // missing "~" is created as null and reads as 0.
        m_base = AsUInt(Step(*m_meta, "~"));
        const uint32_t size = m_program.isArray() ? m_program.size() : 0;
        uint32_t position = 0;
        while (position < size)
        {
            if (!IsNumber(m_program[position]))
                return false;
            int32_t opcode = AsInt(m_program[position]);
            bool parent = false;
            // A negative number is a prefix to the real opcode, and of these -1 asks for the merge
            // into the current node. In [-1, 11, "k", {...}] the position advances to 1, so
            // operands are counted from the 11, and the 3 elements consumed lead to position 4.
            if (opcode < 0)
            {
                parent = opcode == -1;
                if (++position >= size || !IsNumber(m_program[position]))
                    return false;
                opcode = AsInt(m_program[position]);
            }
            m_position = position;
            const uint32_t consumed = Execute(opcode, parent);
            // Zero means failure, and adding it would also repeat the same instruction endlessly.
            if (consumed == 0)
                return false;
            position += consumed;
        }
        return true;
    }

private:
    // Offset 1 is the element after the opcode. Past the end of the program null is returned, so a
    // truncated instruction reads null operands rather than out of bounds. The sum is 64-bit so
    // that it cannot wrap.
    const Json::Value& Operand(uint32_t offset) const
    {
        const uint64_t at = static_cast<uint64_t>(m_position) + offset;
        return m_program.isArray() && at < m_program.size() ? m_program[static_cast<Json::ArrayIndex>(at)]
                                                            : NullValue();
    }

    // Records the current time for a key, relative to the base: with base 1000 and now 1010 it
    // stores 10. The meta node is shaped by the same Member rules as the data, so this fails for
    // an index out of reach.
    bool Touch(const Json::Value& key)
    {
        Json::Value* stamp = Member(*m_meta, key);
        if (stamp == nullptr)
            return false;
        *stamp = Json::Value(static_cast<unsigned>(m_now - m_base));
        return true;
    }

    // Adds the base back, so a stored 10 with base 1000 reads as 1010. A key without a numeric
    // stamp reads as the base itself. Unsigned wraparound makes this the exact inverse of the
    // subtraction in Touch.
    uint32_t Stamp(const Json::Value& key) const
    {
        const Json::Value* stamp = Find(*m_meta, key);
        return (stamp != nullptr && IsNumber(*stamp) ? AsUInt(*stamp) : 0u) + m_base;
    }

    // Without the parent flag the value replaces the target. With it, the target is ignored and
    // the value's members or elements are written one by one into the current node, leaving its
    // other members alone; a scalar value then writes nothing and still succeeds.
    bool SetOrMerge(Json::Value& target, const Json::Value& value, bool parent)
    {
        if (!parent)
        {
            target = value;
            return true;
        }
        if (value.isObject())
        {
            for (const std::string& name : value.getMemberNames())
            {
                Json::Value* member = Member(*m_data, Json::Value(name));
                if (member == nullptr)
                    return false;
                *member = value[name];
            }
        }
        else if (value.isArray())
        {
            for (Json::ArrayIndex i = 0; i < value.size(); ++i)
            {
                Json::Value* element = Member(*m_data, Json::Value(static_cast<int>(i)));
                if (element == nullptr)
                    return false;
                *element = value[i];
            }
        }
        return true;
    }

    // Does nothing when the operand is not a number or the target is neither a number nor null.
    // Callers stamp the key in either case.
    static void Arithmetic(Json::Value& target, const Json::Value& operand, int opcode)
    {
        if (!IsNumber(operand))
            return;
        // An absent target counts as zero for Add and takes the operand in its own kind; for Mul
        // and Mod it stays null.
        if (target.isNull())
        {
            if (opcode == Add)
                target = operand;
            return;
        }
        if (!IsNumber(target))
            return;
        const NumberKind kind = KindOf(target);
        if (opcode == Mod)
        {
            if (kind == NumberKind::Double)
                target = Json::Value(std::fmod(AsDouble(target), AsDouble(operand)));
            else if (kind == NumberKind::Int)
            {
                const int32_t divisor = AsInt(operand);
                // INT32_MIN % -1 overflows in C++, and any remainder by -1 is 0, so the answer is
                // given directly. A divisor of 0 leaves the target unchanged.
                if (divisor == -1)
                    target = Json::Value(0);
                else if (divisor != 0)
                    target = Json::Value(target.asInt() % divisor);
            }
            else if (kind == NumberKind::UInt)
            {
                const uint32_t divisor = AsUInt(operand);
                if (divisor != 0)
                    target = Json::Value(static_cast<unsigned>(target.asUInt() % divisor));
            }
            return;
        }
        const double result =
            opcode == Add ? AsDouble(target) + AsDouble(operand) : AsDouble(target) * AsDouble(operand);
        // The target's kind is kept where possible: an Int 3 times 1.5 gives the double 4.5, while
        // 4 times 1.5 gives the Int 6. A bool target turns into a double.
        target = NumberLike(kind == NumberKind::Other ? NumberKind::Double : kind, result);
    }

    // The elements consumed from the opcode on, or 0 when the instruction cannot run.
    uint32_t Execute(int32_t opcode, bool parent)
    {
        switch (opcode)
        {
        case Leave:
            if (m_dataStack.empty() || m_metaStack.empty())
                return 0;
            Pop();
            return 1;
        case LeaveN:
        {
            if (m_dataStack.empty() || m_metaStack.empty())
                return 0;
            const Json::Value& count = Operand(1);
            const uint32_t levels = IsNumber(count) ? AsUInt(count) : 0;
            // Levels are popped until the stack runs out, so a count larger than the depth stops
            // the program after it has already climbed to the top.
            for (uint32_t i = 0; i < levels; ++i)
            {
                if (m_dataStack.empty() || m_metaStack.empty())
                    return 0;
                Pop();
            }
            return 2;
        }
        case Move:
            return RunMove();
        default:
            break;
        }

        // Tested before Member is called, which would otherwise create a member for an instruction
        // that does not exist.
        if (!IsKnown(opcode))
            return 0;
        const Json::Value& key = Operand(1);
        if (!IsKey(key))
            return 0;
        // Creates the member as null even if the instruction then decides to write nothing. A null
        // target is therefore how the cases below recognise a key that had no value.
        Json::Value* target = Member(*m_data, key);
        if (target == nullptr)
            return 0;
        const Json::Value& first = Operand(2);
        const Json::Value& second = Operand(3);
        switch (opcode)
        {
        case Enter:
        {
            Json::Value* meta = Member(*m_meta, key);
            if (meta == nullptr)
                return 0;
            // The stacks keep addresses of nodes, not copies. They stay valid because later
            // instructions work inside the entered node, and a conversion by Member changes a node
            // in place without moving it.
            m_dataStack.push_back(m_data);
            m_metaStack.push_back(m_meta);
            m_data = target;
            m_meta = meta;
            return 2;
        }
        // A compare and set: the last operand is the HashValue the target must have now. An absent
        // target accepts the write whatever the hash. A mismatch skips the instruction but still
        // consumes its 4 elements, so the program goes on.
        case SetIfEqual:
            if (!IsNumber(second))
                return 4;
            if (!target->isNull() && HashValue(*target) != AsUInt(second))
                return 4;
            return SetOrMerge(*target, first, parent) && Touch(key) ? 4 : 0;
        case SetIfLess:
        case SetIfGreater:
        {
            // In a merge the operand is a whole set of members, so the one named by the key is
            // compared. With [-1, 12, "best", {"best": 9, "by": "x"}] and a stored best of 7, 9 is
            // greater, so both members are written and "best" is stamped.
            const Json::Value* compared = parent ? Find(first, key) : &first;
            // A target that is not a number, absent ones included, has nothing to compare with and
            // is overwritten.
            if (IsNumber(*target))
            {
                const bool holds = compared != nullptr && IsNumber(*compared) &&
                                   (opcode == SetIfLess ? AsDouble(*compared) < AsDouble(*target)
                                                        : AsDouble(*compared) > AsDouble(*target));
                if (!holds)
                    return 3;
            }
            return SetOrMerge(*target, first, parent) && Touch(key) ? 3 : 0;
        }
        case SetIfNewer:
        {
            // The last operand is the time of the write and the limit for the stored stamp: a
            // value stamped later than that is kept. An equal stamp lets the write through.
            // Without a number, the current time is the limit.
            const uint32_t limit = IsNumber(second) ? AsUInt(second) : m_now;
            if (!target->isNull() && Stamp(key) > limit)
                return 4;
            if (!SetOrMerge(*target, first, parent))
                return 0;
            // Stores the time given by the program instead of the current one, which is why Touch
            // is not used. Without a number the stored difference reads back through Stamp as 0.
            Json::Value* stamp = Member(*m_meta, key);
            if (stamp == nullptr)
                return 0;
            *stamp = Json::Value(static_cast<unsigned>((IsNumber(second) ? AsUInt(second) : 0u) - m_base));
            return 4;
        }
        case Add:
        case Mul:
        case Mod:
            Arithmetic(*target, first, opcode);
            return Touch(key) ? 3 : 0;
        case And:
        case Or:
        case Xor:
        {
            // Both sides are read as 32-bit unsigned, so an absent target counts as 0 and the
            // result is stored unsigned.
            const uint32_t a = AsUInt(*target);
            const uint32_t b = AsUInt(first);
            *target = Json::Value(static_cast<unsigned>(opcode == And  ? (a & b)
                                                        : opcode == Or ? (a | b)
                                                                       : (a ^ b)));
            return Touch(key) ? 3 : 0;
        }
        case Not:
            *target = Json::Value(static_cast<unsigned>(~AsUInt(*target)));
            return Touch(key) ? 2 : 0;
        case AddDeltaTime:
        {
            // The signed difference makes a stamp in the future negative, so it adds nothing and
            // the stamp is left alone.
            const int32_t elapsed = static_cast<int32_t>(m_now - Stamp(key));
            if (elapsed < 1)
                return 3;
            // Adds a rate per unit of time. With a stamp of 100, now 109 and a rate of 0.5 the
            // product is 4.5, and 4 is added. The stamp then moves to now, so the remaining half
            // is not carried over. A negative rate adds 0.
            const double product = AsDouble(first) * static_cast<double>(elapsed);
            Arithmetic(*target, Json::Value(static_cast<unsigned>(Clamp(product, 0.0, 4294967295.0))), Add);
            return Touch(key) ? 3 : 0;
        }
        case StringAppend:
            *target = Json::Value((target->isString() ? target->asString() : std::string()) + AsText(first));
            return Touch(key) ? 3 : 0;
        case PushFront:
        case PushBack:
        {
            if (!target->isArray())
                *target = Json::Value(Json::arrayValue);
            if (opcode == PushBack)
                target->append(first);
            else
            {
                // The array is rebuilt because append works at the end; the new element goes in
                // first and the old ones follow in order.
                Json::Value array(Json::arrayValue);
                array.append(first);
                for (Json::ArrayIndex i = 0; i < target->size(); ++i)
                    array.append((*target)[i]);
                *target = std::move(array);
            }
            return Touch(key) ? 3 : 0;
        }
        case PopFront:
        case PopBack:
            if (target->isArray() && target->size() > 0)
            {
                Json::Value removed;
                target->removeIndex(opcode == PopFront ? 0 : target->size() - 1, &removed);
            }
            // Popping from an empty array, or from something that is not an array, changes no
            // element but still stamps the key.
            return Touch(key) ? 2 : 0;
        case RemoveAll:
        case RemoveOne:
        {
            if (!IsNumber(first) || !target->isArray())
                return 3;
            // The operand is the HashValue of the element to remove, not the element itself.
            // RemoveOne drops the first match and keeps later ones.
            const uint32_t hash = AsUInt(first);
            Json::Value kept(Json::arrayValue);
            bool removedAny = false;
            for (Json::ArrayIndex i = 0; i < target->size(); ++i)
            {
                const bool match = HashValue((*target)[i]) == hash && (opcode == RemoveAll || !removedAny);
                if (match)
                    removedAny = true;
                else
                    kept.append((*target)[i]);
            }
            *target = std::move(kept);
            // RemoveOne without a match leaves the stamp as it was, whereas RemoveAll stamps the
            // key even if nothing was removed.
            if (opcode == RemoveOne && !removedAny)
                return 3;
            return Touch(key) ? 3 : 0;
        }
        case PushPop:
        {
            if (!IsNumber(second))
                return 4;
            if (!target->isArray())
                *target = Json::Value(Json::arrayValue);
            target->append(first);
            const uint32_t maximum = AsUInt(second);
            // Keeps the newest entries: with a maximum of 3, a fourth push drops the element at
            // the front. A maximum of 0 leaves the array empty.
            while (target->size() > maximum)
            {
                Json::Value removed;
                target->removeIndex(0, &removed);
            }
            return Touch(key) ? 4 : 0;
        }
        case BoolInvert:
            *target = Json::Value(!AsBool(*target));
            return Touch(key) ? 2 : 0;
        case BoolAnd:
        case BoolOr:
        case BoolXor:
        {
            // A target that is already a bool changes without a new stamp. Anything else counts as
            // false, whatever its value, and is stamped. BoolXor stores the number 1 or 0, so its
            // result takes the second path at the next of these instructions.
            if (target->isBool())
            {
                const bool a = target->asBool();
                const bool b = AsBool(first);
                if (opcode == BoolAnd)
                    *target = Json::Value(a && b);
                else if (opcode == BoolOr)
                    *target = Json::Value(a || b);
                else
                    *target = Json::Value(a != b ? 1 : 0);
                return 3;
            }
            if (opcode == BoolAnd)
                *target = Json::Value(false);
            else if (opcode == BoolOr)
                *target = Json::Value(AsBool(first));
            else
                *target = Json::Value(AsBool(first) ? 1 : 0);
            return Touch(key) ? 3 : 0;
        }
        default:
            return 0;
        }
    }

    static bool IsKnown(int32_t opcode)
    {
        switch (opcode)
        {
        case Enter:
        case SetIfEqual:
        case SetIfLess:
        case SetIfGreater:
        case SetIfNewer:
        case Add:
        case Mul:
        case And:
        case Or:
        case Xor:
        case Not:
        case Mod:
        case AddDeltaTime:
        case StringAppend:
        case PushFront:
        case PushBack:
        case PopFront:
        case PopBack:
        case RemoveAll:
        case RemoveOne:
        case PushPop:
        case BoolInvert:
        case BoolAnd:
        case BoolOr:
        case BoolXor:
            return true;
        default:
            return false;
        }
    }

    uint32_t RunMove()
    {
        const Json::Value& source = Operand(1);
        const Json::Value& destination = Operand(2);
        if (!IsKey(source) || !IsKey(destination))
            return 0;
        Json::Value* from = Member(*m_data, source);
        if (from == nullptr)
            return 0;
        // A copy, because reaching the destination may grow or convert the current node and leave
        // the source pointer stale.
        const Json::Value moved = *from;
        Json::Value* to = Member(*m_data, destination);
        if (to == nullptr)
            return 0;
        *to = moved;
        // An object loses the source member, even when source and destination are the same key. In
        // an array the source element stays in place, so the other indexes do not shift. Stamps
        // are not moved.
        if (m_data->isObject())
            m_data->removeMember(KeyText(source));
        return 3;
    }

    void Pop()
    {
        m_data = m_dataStack.back();
        m_meta = m_metaStack.back();
        m_dataStack.pop_back();
        m_metaStack.pop_back();
    }

    const Json::Value& m_program;
    Json::Value* m_data;
    Json::Value* m_meta;
    const uint32_t m_now;
    // Added to stored stamps and subtracted from new ones; set at the start of Run.
    uint32_t m_base = 0;
    // Index of the opcode being executed, past any prefix; Operand counts from it.
    uint32_t m_position = 0;
    std::vector<Json::Value*> m_dataStack;
    std::vector<Json::Value*> m_metaStack;
};

// ---------------------------------------------------------------------------------------------------
// Operations on the account's sections

Json::Value Record(const char* idName, const std::string& id, const char* amountName)
{
    Json::Value record(Json::objectValue);
    record[idName] = id;
    record["ts"] = 0;
    record[amountName] = 0;
    return record;
}

// An integer amount: a number without a fraction, a bool not counted.
int32_t IntegerAmount(const Json::Value& value)
{
    if (value.isBool() || !IsNumber(value) || AsDouble(value) != std::trunc(AsDouble(value)))
        return 0;
    return AsInt(value);
}

int32_t Saturate(int64_t number)
{
    return static_cast<int32_t>(number < INT32_MIN ? INT32_MIN : number > INT32_MAX ? INT32_MAX : number);
}

// Progress cannot fall below zero by "add", nor be lowered by "set": from 5, adding -7 or setting
// 3 is refused. A missing id or an amount of 0 succeeds without creating a record.
bool ApplyAchievement(Json::Value& sections, const Json::Value& entry)
{
    const std::string id = Text(entry["obj"]);
    const std::string op = Text(entry["op"]);
    const int32_t amount = IntegerAmount(entry["value"]);
    if (id.empty() || amount == 0)
        return true;
    if (op != "add" && op != "set")
        return false;
    Json::Value& record = Step(Step(sections, "achievements"), id);
    if (record.isNull())
        record = Record("achievementId", id, "progress");
    const int32_t progress = AsInt(Step(record, "progress"));
    if (op == "add")
    {
        // Added in 64 bits so that the sum cannot overflow before it is tested or saturated.
        if (static_cast<int64_t>(progress) + amount < 0)
            return false;
        record["progress"] = Saturate(static_cast<int64_t>(progress) + amount);
    }
    else
    {
        if (amount < 0 || amount < progress)
            return false;
        record["progress"] = amount;
    }
    return true;
}

bool ApplyBank(Json::Value& sections, const Json::Value& entry)
{
    const std::string id = Text(entry["obj"]);
    const Json::Value& value = entry["value"];
    const double amount = value.isBool() || !IsNumber(value) ? 0.0 : AsDouble(value);
    if (id.empty() || amount == 0.0)
        return true;
    Json::Value& record = Step(Step(sections, "bank"), id);
    if (record.isNull())
        record = Record("currencyId", id, "qty");
    const double balance = AsDouble(Step(record, "qty")) + amount;
    // Overdrawing is refused unless the op is "addC", which empties the balance instead: 5 with -8
    // becomes 0.
    if (balance < 0.0)
    {
        if (Text(entry["op"]) != "addC")
            return false;
        record["qty"] = 0;
        return true;
    }
    // Balances are kept whole. The small addition makes up for rounding error just under a whole
    // number: 2.9999999 becomes 3.000000019 and is stored as 3, while 2.5 is stored as 2.
    record["qty"] = std::floor(balance + 0.000000119);
    return true;
}

// Follows the bank's rules for overdrawing, but in whole counts: a fractional amount does nothing,
// and the count saturates at the 32-bit limit.
bool ApplyInventory(Json::Value& sections, const Json::Value& entry)
{
    const std::string id = Text(entry["obj"]);
    const int32_t amount = IntegerAmount(entry["value"]);
    if (id.empty() || amount == 0)
        return true;
    Json::Value& record = Step(Step(sections, "inventory"), id);
    if (record.isNull())
        record = Record("catalogueId", id, "count");
    const int64_t count = static_cast<int64_t>(AsInt(Step(record, "count"))) + amount;
    if (count < 0)
    {
        if (Text(entry["op"]) != "addC")
            return false;
        record["count"] = 0;
        return true;
    }
    record["count"] = Saturate(count);
    return true;
}

bool NullOrEmptyArray(const Json::Value& value)
{
    return value.isNull() || (value.isArray() && value.empty());
}

// Moves a challenge between the "active" and "complete" objects under its hash as decimal text.
// Removal sets a record to null instead of erasing the member, so the null tests here take a
// removed challenge and an unknown one alike.
bool ApplyChallenge(Json::Value& sections, const Json::Value& entry)
{
    const std::string op = Text(entry["op"]);
    uint32_t hash = IsNumber(entry["obj"]) ? AsUInt(entry["obj"]) : 0;
    const Json::Value& value = entry["value"];
    std::string referenceId;
    Json::Value description;
    int32_t engagement = 0;
    // A full description in the value also brings its own hash, which replaces the one from "obj".
    // If any of these members is missing or of another type, the hash from "obj" stays in force.
    if (value.isObject() && value["referenceId"].isString() && value["description"].isObject() &&
        IsNumber(value["hash"]))
    {
        referenceId = value["referenceId"].asString();
        description = value["description"];
        engagement = AsInt(value["engagementRating"]);
        hash = AsUInt(value["hash"]);
    }
    // A confirmation names its sponsor in a description of its own, without the other members.
    else if (op == "confirmSponsors" && value.isObject() && value["description"].isObject())
    {
        description = value["description"];
    }
    if (hash == 0)
        return true;
    const std::string id = std::to_string(hash);
    Json::Value& challenges = Step(sections, "challenges");
    if (op == "removeComplete")
    {
        Json::Value& record = Step(Step(challenges, "complete"), id);
        if (record.isNull())
            return false;
        record = Json::Value();
        return true;
    }
    Json::Value& record = Step(Step(challenges, "active"), id);
    if (record.isNull())
    {
        // A record that is not active can only be added; other operations on it are refused.
        if (op != "add")
            return false;
        record = Json::Value(Json::objectValue);
        record["referenceId"] = referenceId;
        record["ts"] = 0;
        record["description"] = description;
        record["hash"] = Json::Value(static_cast<unsigned>(hash));
        record["engagementRating"] = engagement;
        return true;
    }
    if (op == "remove")
    {
        record = Json::Value();
        return true;
    }
    if (op == "complete")
    {
        // Step also makes the record an object, which the isMember test needs, and leaves a null
        // "rewards" member if there was none.
        const Json::Value& rewards = Step(record, "rewards");
        const bool noRewards = NullOrEmptyArray(rewards);
        // A challenge is filed as complete at once only if neither rewards nor sponsors are
        // outstanding; otherwise it stays active and is marked.
        if (noRewards && (!record.isMember("sponsors") || NullOrEmptyArray(record["sponsors"])))
        {
            // Copied out first, since the active record is cleared before the complete one is
            // written.
            Json::Value moved = record;
            record = Json::Value();
            Step(Step(challenges, "complete"), id) = std::move(moved);
        }
        else
            record["pendingRemoval"] = true;
        return true;
    }
    if (op == "cancelSponsors" || op == "confirmSponsors")
    {
        Json::Value& sponsors = Step(record, "sponsors");
        if (!sponsors.isArray() || sponsors.empty())
            return false;
        if (op == "cancelSponsors")
        {
            sponsors = Json::Value();
            return true;
        }
        // A confirmation whose id matches no sponsor still succeeds and changes no sponsor's
        // state; having no sponsors at all is refused above.
        const std::string sponsorId = description.isObject() ? Text(description["id"]) : std::string();
        for (Json::ArrayIndex i = 0; i < sponsors.size(); ++i)
        {
            Json::Value& sponsor = sponsors[i];
            if (sponsor.isObject() && sponsor["id"].isString() && sponsor["id"].asString() == sponsorId)
            {
                sponsor["confirmed"] = true;
                break;
            }
        }
        return true;
    }
    // Reached by unknown operations and also by "add" for a challenge that is already active, so a
    // second add is refused.
    return false;
}

// Writes text at a dotted path below "metaData": an obj of "a.b" sets metaData, a, b. A value that
// is not a string is stored as empty text.
bool ApplyMetaData(Json::Value& sections, const Json::Value& entry)
{
    const std::string path = Text(entry["obj"]);
    if (path.empty())
        return true;
    std::vector<std::string> parts{"metaData"};
    SplitInto(path, parts);
    Json::Value& target = Walk(sections, parts);
    // Only text or an absent value may be overwritten, which keeps a short path from wiping out a
    // subtree of longer ones.
    if (!target.isString() && !target.isNull())
        return false;
    target = Text(entry["value"]);
    return true;
}

// Tests for the section before indexing, so that deleting from an account without notifications
// does not create one. An id that is not found counts as done.
bool ApplyDeleteNotification(Json::Value& sections, const Json::Value& entry)
{
    const std::string id = Text(entry["value"]);
    if (!sections.isObject() || !sections.isMember("notifications") || !sections["notifications"].isArray())
        return true;
    Json::Value& notifications = sections["notifications"];
    for (Json::ArrayIndex i = 0; i < notifications.size(); ++i)
    {
        const Json::Value& notification = notifications[i];
        if (notification.isObject() && notification["id"].isString() && notification["id"].asString() == id)
        {
            Json::Value removed;
            notifications.removeIndex(i, &removed);
            // Removing an element shifts the later ones down, so the loop must not go on with the
            // same index; one match is removed.
            break;
        }
    }
    return true;
}

bool ApplyProgram(Json::Value& record, const Json::Value& program, uint32_t now)
{
    // The first Step turns the record into an object, so the second adds a sibling without
    // disturbing the data reference.
    Json::Value& data = Step(record, "data");
    Json::Value& meta = Step(record, "meta");
    // The result of the run is not passed on: a program that stops early still counts as applied,
    // with the writes it made up to then.
    RunUpdateProgram(program, data, meta, now);
    return true;
}

// Chooses the record a program works on. "obj" is an array of owner and name; a missing or
// non-text element reads as empty text.
bool ApplyCarrier(Json::Value& sections, const Json::Value& entry, const std::string& type, uint32_t now)
{
    const Json::Value& obj = entry["obj"];
    // The suffix in 0u selects the index overload; a plain 0 could also convert to a null char
    // pointer and be ambiguous.
    const std::string owner = obj.isArray() && obj.size() > 0 ? Text(obj[0u]) : std::string();
    const std::string name = obj.isArray() && obj.size() > 1 ? Text(obj[1u]) : std::string();
    const Json::Value& program = entry["value"];
    if (type == "cloudObject")
    {
        std::vector<std::string> parts{"cloudObjectData", owner};
        SplitInto(name, parts);
        return ApplyProgram(Walk(sections, parts), program, now);
    }
    Json::Value& challenges = Step(sections, "challenges");
    if (type == "challengeSystemMeta")
        return ApplyProgram(Step(challenges, "meta"), program, now);
    // Looked for, not made: the progress of a challenge that is neither active nor complete is refused.
    for (const char* state : {"active", "complete"})
    {
        if (!challenges.isMember(state))
            continue;
        Json::Value& records = challenges[state];
        if (records.isObject() && records.isMember(name) && records[name].isObject())
            return ApplyProgram(Step(records[name], "progress"), program, now);
    }
    return false;
}

// The handlers share one contract: true means applied or nothing to do, false means refused. After
// false the tree may hold half-made changes, such as a fresh record, so the caller must pass a
// copy and discard it.
bool ApplyOne(Json::Value& sections, const Json::Value& entry, uint32_t now)
{
    const std::string type = Text(entry["type"]);
    if (type == "achievement")
        return ApplyAchievement(sections, entry);
    if (type == "bank")
        return ApplyBank(sections, entry);
    if (type == "inventory")
        return ApplyInventory(sections, entry);
    if (type == "challenge")
        return ApplyChallenge(sections, entry);
    if (type == "metaData")
        return ApplyMetaData(sections, entry);
    if (type == "clearData")
    {
        // Sections become null rather than an empty object; Step turns them into an object again
        // at the next write.
        sections = Json::Value();
        return true;
    }
    if (type == "deleteNotification")
        return ApplyDeleteNotification(sections, entry);
    if (type == "cloudObject" || type == "challengeProgress" || type == "challengeSystemMeta")
        return ApplyCarrier(sections, entry, type, now);
    // "reason", "iap", "marker", "msg" tell the service something without changing the sections;
    // anything else is not an operation it knows.
    return true;
}

} // namespace

bool ApplyOperationEntry(Json::Value& sections, const Json::Value& entry, uint32_t now)
{
    // An entry without a text type is ignored and counts as success, so it does not fail the batch
    // around it. The object test comes first because jsoncpp allows lookup by name only on objects
    // and null.
    if (!entry.isObject() || !entry["type"].isString())
        return true;
    Json::Value work = sections;
    if (!ApplyOne(work, entry, now))
        return false;
    sections = std::move(work);
    return true;
}

// All or nothing: if the third entry is refused, the changes of the first two are dropped as well.
// Later entries see the changes of earlier ones through the shared copy. The whole tree is copied
// again for each typed entry, so the cost grows with both sizes.
bool ApplyBatchEntry(Json::Value& sections, const Json::Value& batch, uint32_t now)
{
    if (!batch.isObject() || !batch["transactionals"].isArray())
        return true;
    Json::Value work = sections;
    for (const Json::Value& entry : batch["transactionals"])
    {
        if (!ApplyOperationEntry(work, entry, now))
            return false;
    }
    sections = std::move(work);
    return true;
}

bool RunUpdateProgram(const Json::Value& program, Json::Value& data, Json::Value& meta, uint32_t now)
{
    ProgramRun run(program, data, meta, now);
    return run.Run();
}

// Numbers hash by their text rounded to a whole number, so 5, 5.0 and the string "5" hash alike,
// as do true and "true". Null gives 0.
uint32_t HashValue(const Json::Value& value)
{
    if (value.isArray())
    {
        uint32_t hash = 0;
        for (Json::ArrayIndex i = 0; i < value.size(); ++i)
            hash ^= Crc(HashValue(value[i]), std::to_string(static_cast<int32_t>(i)));
        return hash;
    }
    if (value.isObject())
    {
        uint32_t hash = 0;
        for (auto it = value.begin(); it != value.end(); ++it)
        {
            // Null members are left out, so a member created by a mere lookup does not change an
            // object's hash. XOR makes the order of the members irrelevant.
            if (it->isNull())
                continue;
            const uint32_t member = HashValue(*it);
            if (member != 0)
                hash ^= Crc(member, it.name());
        }
        return hash;
    }
    // Bools are excluded because IsNumber accepts them; they hash as words below.
    if (IsNumber(value) && !value.isBool())
        return Crc(0, Format("%.0lf", AsDouble(value)));
    if (value.isBool())
        return Crc(0, value.asBool() ? "true" : "false");
    if (value.isString())
        return Crc(0, value.asString());
    return 0;
}

Json::Value Result(const Json::Value& result)
{
    Json::Value envelope(Json::objectValue);
    envelope["result"] = result;
    // Written out as null so that the member is present in a successful reply too.
    envelope["error"] = Json::Value();
    return envelope;
}

// The error is a two-element array, the code first and the word second; a result can travel beside
// it.
Json::Value ErrorReply(int code, const std::string& word, const Json::Value& result)
{
    Json::Value envelope(Json::objectValue);
    envelope["result"] = result;
    envelope["error"] = Json::Value(Json::arrayValue);
    envelope["error"].append(code);
    envelope["error"].append(word);
    return envelope;
}

} // namespace Peers
