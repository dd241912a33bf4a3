/*
 * Holds one JSON value per node in a tagged union and keeps the tree around it consistent. A
 * container owns its children and keys through strong pointers, while children point back through
 * plain links that are cut before the container lets go of them. Edits clear cached hashes up
 * towards the root, and structural ones raise a change count that iterators compare. Object
 * members are ordered by key hash and then key text, and equality uses the same hashes and texts.
 * Most getters create what they are asked for, while a frozen value ignores edits and a shared
 * Null stands in for what cannot be returned.
 */
#include "online/client/json/json_value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "online/client/crypto/hash.h"

namespace Aerie
{

namespace
{

// The distance from 1.0 to the next double. It is an absolute tolerance: from 1.0 upwards
// neighbouring doubles lie at least this far apart, so the strict test in operator== accepts only
// equal values there.
constexpr double kEpsilon = 2.220446049250313e-16;

// Cuts the fraction towards zero, so 2.9 gives 2 and -2.9 gives -2. The limits are tested before
// the cast because converting a double outside the target's range is undefined.
int32_t SaturateToInt(double d)
{
    // NaN fails every comparison, so without this test it would fall through to the cast.
    if (std::isnan(d))
        return 0;
    if (d >= 2147483647.0)
        return 2147483647;
    if (d <= -2147483648.0)
        return INT32_MIN;
    return static_cast<int32_t>(d);
}

// Negative input gives 0 instead of wrapping: -5 becomes 0, and 4294967296 becomes 4294967295.
uint32_t SaturateToUInt(double d)
{
    if (std::isnan(d) || d <= 0.0)
        return 0;
    if (d >= 4294967295.0)
        return 4294967295u;
    return static_cast<uint32_t>(d);
}

// AsString's number texts live here until the next such call; one buffer per thread costs nothing
// and keeps two threads reading separate trees from trampling each other's text. Initialised so it
// sits in the file's thread-local image: Debian's linker can start a program's read-only-after-
// relocation range on an all-zero thread-local block lying below the writable pages, and the
// loader's protection of that unmapped page then fails ("cannot apply additional memory
// protection after relocation"), as it did for a test program built with the address sanitizer.
thread_local char t_numberText[512] = "0";

uint32_t HashOfText(const char* text)
{
    return Hash(text, static_cast<uint32_t>(std::strlen(text)));
}

// Eight bytes per hash, lowest byte first and the upper four zero, so 0x01020304 is stored as 04
// 03 02 01 00 00 00 00. Shifting keeps the layout, and so the container hashes, independent of the
// machine's byte order.
void AppendWord(std::string& buffer, uint32_t hash)
{
    const unsigned char word[8] = {static_cast<unsigned char>(hash),
                                   static_cast<unsigned char>(hash >> 8),
                                   static_cast<unsigned char>(hash >> 16),
                                   static_cast<unsigned char>(hash >> 24),
                                   0,
                                   0,
                                   0,
                                   0};
    buffer.append(reinterpret_cast<const char*>(word), sizeof(word));
}

} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and destruction

JsonValue::JsonValue() {}

// Such a value stays Null: assignments return before touching the storage, and Reset does nothing.
JsonValue::JsonValue(FrozenTag) : m_frozen(true) {}

JsonValue::JsonValue(const char* text) : m_type(JsonType_String)
{
    // The string shares its storage with the other kinds of content, so it has to be constructed
    // by hand here and destroyed by hand in Reset. A null text becomes an empty String, not a
    // Null.
    new (&m_string) std::string(text ? text : "");
}

JsonValue::JsonValue(int32_t number) : m_type(JsonType_Int), m_int(number) {}

JsonValue::JsonValue(uint32_t number) : m_type(JsonType_UInt), m_uint(number) {}

JsonValue::JsonValue(double number) : m_type(JsonType_Double), m_double(number) {}

JsonValue::JsonValue(bool flag) : m_type(JsonType_Bool), m_bool(flag) {}

// The RefCounted base is started afresh rather than copied, so the copy does not inherit the
// source's references. It is also a root, without owner or key.
JsonValue::JsonValue(const JsonValue& other) : RefCounted(), IValue()
{
    CopyContentFrom(other);
}

JsonValue& JsonValue::operator=(const JsonValue& other)
{
    Assign(other);
    return *this;
}

JsonValue::~JsonValue()
{
    // Reset leaves a frozen value alone, so the flag has to go first. The links are dropped last
    // because Reset still walks up through m_owner to clear hashes.
    m_frozen = false;
    Reset();
    m_key.Detach();
    m_owner.Detach();
}

// A single shared value, created on first use, lets getters answer for something that does not
// exist without returning a null pointer.
NullJsonValue& NullJsonValue::Instance()
{
    static NullJsonValue instance;
    return instance;
}

IValue* CreateValue()
{
    JsonValue* value = new JsonValue;
    // A new object starts with a count of 0; this is the caller's reference.
    value->AddRef();
    return value;
}

// ---------------------------------------------------------------------------------------------------
// Storage, links and hashes

void JsonValue::InvalidateHash() const
{
    // This value's own flag must not end the walk early: GetHash never caches a Null, so a Null
    // element can sit under an Array whose hash is valid.
    m_hashValid = false;
    m_hash = 0;
    // A container that computed its hash also cached the hash of every non-Null value below it, so
    // once an owner is found already cleared, everything above it is clear too.
    for (const JsonValue* owner = m_owner.Get(); owner && owner->m_hashValid; owner = owner->m_owner.Get())
    {
        owner->m_hashValid = false;
        owner->m_hash = 0;
    }
}

// Call it after a structural edit. The raised count is what makes iterators taken earlier report
// themselves as invalid.
void JsonValue::Changed()
{
    ++m_changeCount;
    InvalidateHash();
}

// Has to happen while the container still holds the child; otherwise a child that a caller keeps
// would go on pointing at an owner that may be gone.
void JsonValue::Disown(JsonValue* child)
{
    child->m_owner.Detach();
    child->m_key.Detach();
}

// Ends the lifetime of the current content and leaves a Null. It must run before other content is
// constructed in the same storage, and callers test m_frozen themselves because this returns
// without saying that it did nothing.
void JsonValue::Reset()
{
    if (m_frozen)
        return;
    InvalidateHash();
    switch (m_type)
    {
    case JsonType_String:
        m_string.~basic_string();
        break;
    case JsonType_Array:
        // A child that a caller still holds survives as a root, not as a member of a container that
        // no longer has it.
        for (StrongPtr<JsonValue>& element : m_array)
            Disown(element.Get());
        m_array.~ArrayContent();
        break;
    case JsonType_Object:
        for (auto& entry : m_object.members)
        {
            Disown(entry.second.value.Get());
            entry.second.key->m_owner.Detach();
        }
        m_object.~ObjectContent();
        break;
    default:
        break;
    }
    // From here on the storage counts as empty; the caller constructs the new content and only
    // then sets its type.
    m_type = JsonType_Null;
    ++m_changeCount;
}

// An existing Array is kept with its elements; anything else is dropped, not wrapped as a first
// element.
void JsonValue::BecomeArray()
{
    if (m_type == JsonType_Array)
        return;
    Reset();
    new (&m_array) ArrayContent();
    m_type = JsonType_Array;
}

// Also drops the elements of an Array. Callers that want to keep them under their index use
// ConvertArrayToObject instead.
void JsonValue::BecomeObject()
{
    if (m_type == JsonType_Object)
        return;
    Reset();
    new (&m_object) ObjectContent();
    m_type = JsonType_Object;
}

// The child has a count of 0 until the caller puts it into a StrongPtr.
JsonValue* JsonValue::NewChild()
{
    JsonValue* child = new JsonValue;
    child->m_owner.Attach(this);
    return child;
}

// Sets only the owner link; the value of an Object member needs its m_key attached as well.
void JsonValue::Adopt(JsonValue* child)
{
    child->m_owner.Attach(this);
}

// A deep copy that recurses through the copy constructor. It neither raises the change count nor
// clears the owners' hashes; callers that overwrite a visible value have that done by Reset.
void JsonValue::CopyContentFrom(const JsonValue& other)
{
    // Called on a Null value.
    switch (other.m_type)
    {
    case JsonType_Null:
        break;
    case JsonType_Bool:
        m_bool = other.m_bool;
        break;
    case JsonType_Int:
        m_int = other.m_int;
        break;
    case JsonType_UInt:
        m_uint = other.m_uint;
        break;
    case JsonType_Double:
        m_double = other.m_double;
        break;
    case JsonType_String:
        new (&m_string) std::string(other.m_string);
        break;
    case JsonType_Array:
        new (&m_array) ArrayContent();
        m_array.reserve(other.m_array.size());
        for (const StrongPtr<JsonValue>& element : other.m_array)
        {
            JsonValue* copy = new JsonValue(*element);
            Adopt(copy);
            m_array.emplace_back(copy);
        }
        break;
    case JsonType_Object:
        new (&m_object) ObjectContent();
        for (const auto& entry : other.m_object.members)
        {
            JsonValue* key = new JsonValue(*entry.second.key);
            JsonValue* value = new JsonValue(*entry.second.value);
            Adopt(key);
            Adopt(value);
            value->m_key.Attach(key);
            // The source is walked in key order, so each new entry belongs at the end and the hint
            // avoids a search. MapKey has to point at the copied key, since the map reads the
            // key's text through it.
            m_object.members.emplace_hint(m_object.members.end(), MapKey{entry.first.hash, key},
                                          Member{StrongPtr<JsonValue>(key), StrongPtr<JsonValue>(value)});
        }
        break;
    }
    // Equal content has an equal hash, so the cached one can be carried over together with its
    // flag.
    m_type = other.m_type;
    m_hash = other.m_hash;
    m_hashValid = other.m_hashValid;
}

// Moves children instead of copying them. Their owner links still name the other value, usually a
// local about to be destroyed, so each has to be pointed at this one.
void JsonValue::TakeContentFrom(JsonValue& other)
{
    // Called on a Null value; other is a root copy that nobody else sees.
    switch (other.m_type)
    {
    case JsonType_String:
        new (&m_string) std::string(std::move(other.m_string));
        break;
    case JsonType_Array:
        new (&m_array) ArrayContent(std::move(other.m_array));
        for (StrongPtr<JsonValue>& element : m_array)
            Adopt(element.Get());
        break;
    case JsonType_Object:
        new (&m_object) ObjectContent();
        // Swapping hands over the map nodes themselves, so the MapKey pointers stay correct.
        m_object.members.swap(other.m_object.members);
        for (auto& entry : m_object.members)
        {
            Adopt(entry.second.key.Get());
            Adopt(entry.second.value.Get());
        }
        break;
    default:
        CopyContentFrom(other);
        return;
    }
    // The other value keeps its type: its emptied container is still alive and has to be destroyed
    // by its own Reset.
    m_type = other.m_type;
    m_hash = other.m_hash;
    m_hashValid = other.m_hashValid;
}

// Climbs the owner links. A value counts as inside itself, so callers need no separate test for
// self-assignment.
bool JsonValue::IsInside(const JsonValue& container) const
{
    for (const JsonValue* value = this; value; value = value->m_owner.Get())
    {
        if (value == &container)
            return true;
    }
    return false;
}

// Gives the bytes that a scalar is hashed and compared by. Number texts live in this object's
// buffer and last only until its next call, so comparing two values takes two HashText objects; a
// String's view points into the value itself.
std::string_view JsonValue::HashText::Of(const JsonValue& value)
{
    switch (value.m_type)
    {
    case JsonType_Bool:
        // The same texts as Int 1 and 0, so true and 1 are the same key.
        return value.m_bool ? "1" : "0";
    case JsonType_Int:
    {
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value.m_int);
        return std::string_view(buffer, result.ptr - buffer);
    }
    case JsonType_UInt:
    {
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value.m_uint);
        return std::string_view(buffer, result.ptr - buffer);
    }
    case JsonType_Double:
    {
        // Four decimals: Double 3.0 gives 3.0000 and so does not hash like Int 3. Where two plain
        // numbers are compared directly, operator== goes by value instead.
        const int length = std::snprintf(buffer, sizeof(buffer), "%.4lf", value.m_double);
        return std::string_view(buffer, length < 0 ? 0 : static_cast<size_t>(length));
    }
    case JsonType_String:
        return value.m_string;
    default:
        return {};
    }
}

uint32_t JsonValue::GetHash() const
{
    if (m_hashValid)
        return m_hash;
    uint32_t hash = 0;
    switch (m_type)
    {
    case JsonType_Null:
        // Returned without setting m_hashValid; InvalidateHash depends on Nulls being the one kind
        // of value that stays uncached under a hashed container.
        return 0;
    case JsonType_Bool:
    {
        static const uint32_t kTrue = HashOfText("1");
        static const uint32_t kFalse = HashOfText("0");
        hash = m_bool ? kTrue : kFalse;
        break;
    }
    case JsonType_Int:
    case JsonType_UInt:
    case JsonType_Double:
    {
        HashText text;
        const std::string_view bytes = text.Of(*this);
        hash = Hash(bytes.data(), static_cast<uint32_t>(bytes.size()));
        break;
    }
    case JsonType_String:
        hash = Hash(m_string.data(), static_cast<uint32_t>(m_string.size()));
        break;
    case JsonType_Array:
    {
        std::string buffer;
        buffer.reserve(m_array.size() * 8);
        // A Null element adds a word of zeros, so [1,null] hashes 16 bytes and [1] only 8. An
        // Object leaves its Null members out instead.
        for (const StrongPtr<JsonValue>& element : m_array)
            AppendWord(buffer, element->GetHash());
        hash = Hash(buffer.data(), static_cast<uint32_t>(buffer.size()));
        break;
    }
    case JsonType_Object:
    {
        std::string buffer;
        buffer.reserve(m_object.members.size() * 16);
        for (const auto& entry : m_object.members)
        {
            // Skipping Null members makes {"a":null} hash like {}. The hash is tested first, but a
            // non-Null value could also hash to 0, so the type decides.
            const uint32_t valueHash = entry.second.value->GetHash();
            if (valueHash == 0 && entry.second.value->IsNull())
                continue;
            AppendWord(buffer, entry.first.hash);
            AppendWord(buffer, valueHash);
        }
        hash = Hash(buffer.data(), static_cast<uint32_t>(buffer.size()));
        break;
    }
    }
    // The children's hashes were computed above, so once this flag is set every non-Null value
    // below it is cached too, which is what InvalidateHash relies on.
    m_hash = hash;
    m_hashValid = true;
    return hash;
}

// ---------------------------------------------------------------------------------------------------
// Object members

bool JsonValue::KeyLess::operator()(const MapKey& a, const MapKey& b) const
{
    // Hash first, since it is cheap and nearly always decides; the text separates different keys
    // whose hashes collide.
    if (a.hash != b.hash)
        return a.hash < b.hash;
    HashText textA;
    HashText textB;
    return textA.Of(*a.key) < textB.Of(*b.key);
}

// Lets the map be searched with a hash and a text alone, without creating a key node. It must
// order entries exactly as the overload for two stored keys does.
bool JsonValue::KeyLess::operator()(const MapKey& a, const KeyProbe& b) const
{
    if (a.hash != b.hash)
        return a.hash < b.hash;
    HashText text;
    return text.Of(*a.key) < b.text;
}

// The mirror image, needed by find and by the equality test in FindOrAddMember.
bool JsonValue::KeyLess::operator()(const KeyProbe& a, const MapKey& b) const
{
    if (a.hash != b.hash)
        return a.hash < b.hash;
    HashText text;
    return a.text < text.Of(*b.key);
}

namespace
{

// The text is a view into the object's own buffer, so it must not outlive the object or be used
// through a copy. The longest text, -2147483648, takes 11 of the 16 characters, and to_chars
// writes no terminating zero.
struct IntKeyText
{
    char buffer[16];
    std::string_view text;
    explicit IntKeyText(int32_t key)
    {
        const auto result = std::to_chars(buffer, buffer + sizeof(buffer), key);
        text = std::string_view(buffer, result.ptr - buffer);
    }
};

} // namespace

// Never creates a member; gives null when the key is absent or this is not an Object.
JsonValue* JsonValue::FindMember(std::string_view text) const
{
    if (m_type != JsonType_Object)
        return nullptr;
    const KeyProbe probe{Hash(text.data(), static_cast<uint32_t>(text.size())), text};
    const auto it = m_object.members.find(probe);
    return it == m_object.members.end() ? nullptr : it->second.value.Get();
}

// Numbers are looked up by their decimal text, so 7 finds a member whose key is the String "7".
JsonValue* JsonValue::FindMember(int32_t key) const
{
    const IntKeyText text(key);
    return FindMember(text.text);
}

// The key must be new, without an owner, and have the hash and text of the probe. The value starts
// as Null and refers to the key, which the map entry keeps alive.
JsonValue* JsonValue::AddMember(const KeyProbe& probe, JsonValue* key, MemberMap::iterator hint)
{
    Adopt(key);
    JsonValue* value = NewChild();
    value->m_key.Attach(key);
    m_object.members.emplace_hint(hint, MapKey{probe.hash, key},
                                  Member{StrongPtr<JsonValue>(key), StrongPtr<JsonValue>(value)});
    // An insertion shifts the positions of the entries after it, so the remembered one can no
    // longer be relied on.
    m_object.cursorPosition = UINT32_MAX;
    Changed();
    return value;
}

// Only for a value that is already an Object.
JsonValue* JsonValue::FindOrAddMember(const char* text, uint32_t length)
{
    const std::string_view bytes(text, length);
    const KeyProbe probe{Hash(text, length), bytes};
    // lower_bound gives the first entry not ordered before the probe. If the probe is not ordered
    // before that entry either, the two are the same key; if it is, the entry is the right hint
    // for the insertion, so one search serves both.
    const auto it = m_object.members.lower_bound(probe);
    if (it != m_object.members.end() && !m_object.members.key_comp()(probe, it->first))
        return it->second.value.Get();
    // Built from the pointer and length, because the constructor taking a C string would cut a key
    // at its first zero byte.
    JsonValue* key = new JsonValue;
    new (&key->m_string) std::string(bytes);
    key->m_type = JsonType_String;
    return AddMember(probe, key, it);
}

JsonValue* JsonValue::FindOrAddMember(int32_t keyNumber)
{
    const IntKeyText text(keyNumber);
    const KeyProbe probe{Hash(text.text.data(), static_cast<uint32_t>(text.text.size())), text.text};
    const auto it = m_object.members.lower_bound(probe);
    if (it != m_object.members.end() && !m_object.members.key_comp()(probe, it->first))
        return it->second.value.Get();
    // A new member keeps its key as an Int, although a String key with the same digits would have
    // been found above.
    return AddMember(probe, new JsonValue(keyNumber), it);
}

// A map can only be stepped through, so the last position is remembered: going from 4 to 5 takes
// one step, while going back from 5 to 3 starts again at the beginning. The cursor is updated even
// for const callers, so reading by position does write to the Object.
JsonValue::MemberMap::iterator JsonValue::MemberAtPosition(uint32_t position) const
{
    // Only reached with position below the member count.
    ObjectContent& object = const_cast<ObjectContent&>(m_object);
    MemberMap::iterator it;
    uint32_t at;
    // UINT32_MAX means that no position is remembered. Insertions and erasures set it, as the
    // stored iterator may then name a freed entry or another position.
    if (object.cursorPosition != UINT32_MAX && object.cursorPosition <= position)
    {
        it = object.cursor;
        at = object.cursorPosition;
    }
    else
    {
        it = object.members.begin();
        at = 0;
    }
    for (; at < position; ++at)
        ++it;
    object.cursor = it;
    object.cursorPosition = position;
    return it;
}

// The links are cut before the erase, since afterwards the entry that leads to them is gone.
void JsonValue::EraseMember(MemberMap::iterator it)
{
    Disown(it->second.value.Get());
    it->second.key->m_owner.Detach();
    m_object.members.erase(it);
    m_object.cursorPosition = UINT32_MAX;
    Changed();
}

// Each element moves under its index as key, so ["x","y"] becomes {"0":"x","1":"y"}.
void JsonValue::ConvertArrayToObject()
{
    JsonValue converted;
    new (&converted.m_object) ObjectContent();
    converted.m_type = JsonType_Object;
    for (uint32_t index = 0; index < m_array.size(); ++index)
    {
        JsonValue* key = new JsonValue(index);
        HashText text;
        const std::string_view bytes = text.Of(*key);
        const KeyProbe probe{Hash(bytes.data(), static_cast<uint32_t>(bytes.size())), bytes};
        // The end is only a hint; the map still places the entry by its hash, so the members do
        // not keep the order of the indexes.
        JsonValue* member = converted.AddMember(probe, key, converted.m_object.members.end());
        // AddMember has just made the member as a Null, which is what CopyContentFrom requires.
        // Because elements are copied, pointers to the old ones no longer lead into this tree.
        member->CopyContentFrom(*m_array[index]);
    }
    Reset();
    TakeContentFrom(converted);
}

// Reading past the end grows the Array and fills the gap with Nulls: asking [1] for index 3 leaves
// [1,null,null,null].
IValue* JsonValue::ElementGrowing(uint32_t index)
{
    if (index < m_array.size())
        return m_array[index].Get();
    // The cap keeps a single huge index from allocating that many nodes; the caller gets the
    // shared Null instead, on which writes have no effect.
    if (m_frozen || index >= kMaxIndexedGrowth)
        return &NullJsonValue::Instance();
    m_array.reserve(index + 1);
    while (m_array.size() <= index)
        m_array.emplace_back(NewChild());
    // Once for the whole growth. Iterators taken earlier become invalid even though the caller
    // only asked for an element.
    Changed();
    return m_array.back().Get();
}

// ---------------------------------------------------------------------------------------------------
// Factories

IValue* JsonValue::Null() const
{
    return &NullJsonValue::Instance();
}

IValue* JsonValue::CreateValue() const
{
    return Aerie::CreateValue();
}

IValue* JsonValue::CreateCopy() const
{
    JsonValue* copy = new JsonValue(*this);
    copy->AddRef();
    return copy;
}

IValue* JsonValue::CreateFromJson(const char* text) const
{
    JsonValue* value = new JsonValue;
    value->AddRef();
    // The result is not passed on: a refused text shows only as a Null value, which is also what
    // the text null gives.
    value->Parse(text);
    return value;
}

// ---------------------------------------------------------------------------------------------------
// Type tests and readings

bool JsonValue::IsNumber() const
{
    // A Bool counts as a number here, so arithmetic accepts true as 1; the ordering operators use
    // the stricter IsPlainNumber.
    return m_type == JsonType_Bool || m_type == JsonType_Int || m_type == JsonType_Double ||
           m_type == JsonType_UInt;
}

bool JsonValue::IsInt() const
{
    switch (m_type)
    {
    case JsonType_Bool:
    case JsonType_Int:
    case JsonType_UInt:
        return true;
    case JsonType_Double:
        // Converting there and back is exact only for whole numbers in range: 2.5 returns as 2,
        // 1e10 as 2147483647, and NaN equals nothing.
        return m_double == static_cast<double>(SaturateToInt(m_double));
    default:
        return false;
    }
}

bool JsonValue::IsUInt() const
{
    switch (m_type)
    {
    case JsonType_Bool:
    case JsonType_UInt:
        return true;
    case JsonType_Int:
        return m_int >= 0;
    case JsonType_Double:
        return m_double == static_cast<double>(SaturateToUInt(m_double));
    default:
        return false;
    }
}

// The length of a String includes its zero bytes. Other types go through AsString, so a number's
// pointer has the same short life, and a Null or container gives an empty text.
const char* JsonValue::AsSizedString(uint32_t* length) const
{
    if (m_type == JsonType_String)
    {
        if (length)
            *length = static_cast<uint32_t>(m_string.size());
        return m_string.c_str();
    }
    const char* text = AsString("");
    if (length)
        *length = static_cast<uint32_t>(std::strlen(text));
    return text;
}

// The pointer is borrowed. For a String it lasts until the value changes; for a number it is the
// thread's shared buffer, so two numbers cannot be used at once without copying the first. Nulls,
// Arrays and Objects return the default.
const char* JsonValue::AsString(const char* defaultValue) const
{
    switch (m_type)
    {
    case JsonType_Bool:
        return m_bool ? "true" : "false";
    case JsonType_Int:
        std::snprintf(t_numberText, sizeof(t_numberText), "%d", m_int);
        return t_numberText;
    case JsonType_UInt:
        std::snprintf(t_numberText, sizeof(t_numberText), "%u", m_uint);
        return t_numberText;
    case JsonType_Double:
        // Six decimals, so 0.5 gives 0.500000. The largest double has 309 digits before the point
        // and so fits the buffer.
        std::snprintf(t_numberText, sizeof(t_numberText), "%lf", m_double);
        return t_numberText;
    case JsonType_String:
        return m_string.c_str();
    default:
        return defaultValue;
    }
}

int32_t JsonValue::AsInt(int32_t defaultValue) const
{
    switch (m_type)
    {
    case JsonType_Bool:
        return m_bool ? 1 : 0;
    case JsonType_Int:
        return m_int;
    case JsonType_UInt:
        // A UInt keeps its bits, so 4294967295 gives -1, whereas a Double of the same size stops
        // at 2147483647.
        return static_cast<int32_t>(m_uint);
    case JsonType_Double:
        return SaturateToInt(m_double);
    case JsonType_String:
        // strtod reads the leading number and ignores the rest: 12abc gives 12, and text without a
        // number gives 0 rather than the default.
        return SaturateToInt(std::strtod(m_string.c_str(), nullptr));
    default:
        return defaultValue;
    }
}

uint32_t JsonValue::AsUInt(uint32_t defaultValue) const
{
    switch (m_type)
    {
    case JsonType_Bool:
        return m_bool ? 1u : 0u;
    case JsonType_Int:
        // The same rule the other way: Int -1 gives 4294967295, while Double -1 gives 0.
        return static_cast<uint32_t>(m_int);
    case JsonType_UInt:
        return m_uint;
    case JsonType_Double:
        return SaturateToUInt(m_double);
    case JsonType_String:
        return SaturateToUInt(std::strtod(m_string.c_str(), nullptr));
    default:
        return defaultValue;
    }
}

double JsonValue::AsDouble(double defaultValue) const
{
    switch (m_type)
    {
    case JsonType_Bool:
        return m_bool ? 1.0 : 0.0;
    case JsonType_Int:
        return m_int;
    case JsonType_UInt:
        return m_uint;
    case JsonType_Double:
        return m_double;
    case JsonType_String:
        return std::strtod(m_string.c_str(), nullptr);
    default:
        return defaultValue;
    }
}

bool JsonValue::AsBool(bool defaultValue) const
{
    switch (m_type)
    {
    // Containers are true even when empty.
    case JsonType_Object:
    case JsonType_Array:
        return true;
    case JsonType_Bool:
        return m_bool;
    case JsonType_Int:
        return m_int != 0;
    case JsonType_UInt:
        return m_uint != 0;
    case JsonType_Double:
        return m_double != 0.0;
    case JsonType_String:
        // Only the exact word true or a text starting with a non-zero number is true, so "2" is
        // true while "0" and "yes" are not.
        return m_string == "true" || AsDouble(0.0) != 0.0;
    default:
        return defaultValue;
    }
}

// ---------------------------------------------------------------------------------------------------
// Membership and access

bool JsonValue::HasMember(const char* name) const
{
    // Asking this way leaves the value alone, unlike GetMember, which would add the name.
    return name && FindMember(std::string_view(name)) != nullptr;
}

bool JsonValue::HasMember(int32_t key) const
{
    // On an Array the key is an index; a negative one turns into a large unsigned number and is
    // out of range.
    if (m_type == JsonType_Array)
        return static_cast<uint32_t>(key) < m_array.size();
    return FindMember(key) != nullptr;
}

bool JsonValue::HasIndex(uint32_t index) const
{
    return index < Size() && IsContainer();
}

// The iterator gets a position and the present change count instead of a map or vector iterator,
// so after an edit it can detect that it is stale without touching freed storage.
ValueIterator JsonValue::Begin() const
{
    if (m_type == JsonType_Object)
        return ValueIterator(this, ValueIterator::Kind_Object, 0, m_changeCount);
    if (m_type == JsonType_Array)
        return ValueIterator(this, ValueIterator::Kind_Array, 0, m_changeCount);
    return ValueIterator();
}

ValueIterator JsonValue::End() const
{
    if (m_type == JsonType_Object)
        return ValueIterator(this, ValueIterator::Kind_Object, Size(), m_changeCount);
    if (m_type == JsonType_Array)
        return ValueIterator(this, ValueIterator::Kind_Array, Size(), m_changeCount);
    return ValueIterator();
}

uint32_t JsonValue::Size() const
{
    if (m_type == JsonType_Array)
        return static_cast<uint32_t>(m_array.size());
    if (m_type == JsonType_Object)
        return static_cast<uint32_t>(m_object.members.size());
    return 0;
}

// Positions follow the map's order, by hash and then text, not the order of insertion, and any
// insertion may shift them.
IValue* JsonValue::GetMemberName(uint32_t position)
{
    if (m_type != JsonType_Object || position >= m_object.members.size())
        return &NullJsonValue::Instance();
    return MemberAtPosition(position)->second.key.Get();
}

// Makes the value an Object if it is not one, so asking can change it: an Array keeps its elements
// under their indexes, while a scalar is dropped. A name not found is added as a Null.
IValue* JsonValue::GetMember(const char* name)
{
    // Returning the frozen value itself lets a chain of lookups continue on it without creating
    // anything.
    if (m_frozen)
        return this;
    if (m_type == JsonType_Array)
        ConvertArrayToObject();
    else
        BecomeObject();
    if (!name)
        name = "";
    return FindOrAddMember(name, static_cast<uint32_t>(std::strlen(name)));
}

// On an Object the number is a key, and on anything else an index: a Null asked for 3 becomes an
// Array of four Nulls.
IValue* JsonValue::GetMember(int32_t index)
{
    if (m_frozen)
        return this;
    if (m_type == JsonType_Object)
        return FindOrAddMember(index);
    BecomeArray();
    return ElementGrowing(static_cast<uint32_t>(index));
}

IValue* JsonValue::GetMemberAt(uint32_t position)
{
    if (m_frozen)
        return this;
    if (m_type == JsonType_Object)
    {
        // An Object is never extended by position, since there would be no key for the new member;
        // an Array below does grow.
        if (position >= m_object.members.size())
            return &NullJsonValue::Instance();
        return MemberAtPosition(position)->second.value.Get();
    }
    BecomeArray();
    return ElementGrowing(position);
}

// Differs from GetMember on an Array: the elements are dropped instead of being kept under their
// indexes.
IValue* JsonValue::GetObjectMember(const char* name)
{
    if (m_frozen)
        return this;
    BecomeObject();
    if (!name)
        name = "";
    return FindOrAddMember(name, static_cast<uint32_t>(std::strlen(name)));
}

// An Array is still indexed, but anything else becomes an Object, so a Null asked for 3 turns into
// {"3":null} and not into four elements.
IValue* JsonValue::GetObjectMember(int32_t index)
{
    if (m_frozen)
        return this;
    if (m_type == JsonType_Array)
        return ElementGrowing(static_cast<uint32_t>(index));
    BecomeObject();
    return FindOrAddMember(index);
}

// Never changes the type: a scalar or Null answers with the shared Null. An Array can still grow.
IValue* JsonValue::GetAt(uint32_t position)
{
    if (m_type == JsonType_Array && !m_frozen)
        return ElementGrowing(position);
    if (m_type == JsonType_Object && position < m_object.members.size())
        return MemberAtPosition(position)->second.value.Get();
    return &NullJsonValue::Instance();
}

// ---------------------------------------------------------------------------------------------------
// Array edits

template <typename T>
void JsonValue::Insert(bool front, T scalar)
{
    if (m_frozen)
        return;
    // Pushing onto a scalar or an Object discards it: 5 followed by PushBack(1) gives [1].
    BecomeArray();
    JsonValue* element = NewChild();
    *element = scalar;
    if (front)
        m_array.emplace(m_array.begin(), element);
    else
        m_array.emplace_back(element);
    Changed();
}

// The cast relies on each IValue passed in being a JsonValue, as do the other methods here that
// take one.
void JsonValue::InsertCopy(bool front, const IValue& value)
{
    if (m_frozen)
        return;
    // Copy first: the value may be this one or lie inside it, and becoming an Array would drop it.
    JsonValue* element = new JsonValue(static_cast<const JsonValue&>(value));
    // Holds the copy from the start, so it is freed even if growing the Array throws.
    StrongPtr<JsonValue> hold(element);
    BecomeArray();
    Adopt(element);
    if (front)
        m_array.emplace(m_array.begin(), std::move(hold));
    else
        m_array.emplace_back(std::move(hold));
    Changed();
}

void JsonValue::PushBack(const char* text)
{
    Insert(false, text);
}
void JsonValue::PushBack(int32_t number)
{
    Insert(false, number);
}
void JsonValue::PushBack(uint32_t number)
{
    Insert(false, number);
}
void JsonValue::PushBack(double number)
{
    Insert(false, number);
}
void JsonValue::PushBack(bool flag)
{
    Insert(false, flag);
}
void JsonValue::PushBack(const IValue& value)
{
    InsertCopy(false, value);
}
void JsonValue::PushFront(const char* text)
{
    Insert(true, text);
}
void JsonValue::PushFront(int32_t number)
{
    Insert(true, number);
}
void JsonValue::PushFront(uint32_t number)
{
    Insert(true, number);
}
void JsonValue::PushFront(double number)
{
    Insert(true, number);
}
void JsonValue::PushFront(bool flag)
{
    Insert(true, flag);
}
void JsonValue::PushFront(const IValue& value)
{
    InsertCopy(true, value);
}

void JsonValue::PopBack()
{
    if (m_type != JsonType_Array || m_array.empty())
        return;
    // Taking the reference out first keeps the element alive past pop_back, so that Disown can
    // still reach it.
    StrongPtr<JsonValue> removed = std::move(m_array.back());
    m_array.pop_back();
    Disown(removed.Get());
    Changed();
}

void JsonValue::PopFront()
{
    RemoveAt(0);
}

void JsonValue::RemoveAt(uint32_t position)
{
    if (m_type == JsonType_Array && position < m_array.size())
    {
        // As in PopBack, the element is held until its links are cut; if nobody else holds it, it
        // is destroyed at the end of this block.
        StrongPtr<JsonValue> removed = std::move(m_array[position]);
        m_array.erase(m_array.begin() + position);
        Disown(removed.Get());
        Changed();
    }
    else if (m_type == JsonType_Object && position < m_object.members.size())
    {
        EraseMember(MemberAtPosition(position));
    }
}

// Goes by the key's text, so 7 also removes a member whose key is the String "7".
void JsonValue::RemoveMember(int32_t key)
{
    if (m_type != JsonType_Object)
        return;
    const IntKeyText text(key);
    const auto it = m_object.members.find(
        KeyProbe{Hash(text.text.data(), static_cast<uint32_t>(text.text.size())), text.text});
    if (it != m_object.members.end())
        EraseMember(it);
}

void JsonValue::RemoveMember(const char* name)
{
    if (m_type != JsonType_Object || !name)
        return;
    const std::string_view text(name);
    const auto it =
        m_object.members.find(KeyProbe{Hash(text.data(), static_cast<uint32_t>(text.size())), text});
    if (it != m_object.members.end())
        EraseMember(it);
}

void JsonValue::Append(const IValue& array)
{
    const JsonValue& other = static_cast<const JsonValue&>(array);
    if (m_frozen || other.m_type != JsonType_Array)
        return;
    // A Null takes over a copy of the whole Array; any other type that is not an Array is left
    // unchanged.
    if (m_type == JsonType_Null)
    {
        Assign(other);
        return;
    }
    if (m_type != JsonType_Array)
        return;
    // Copies first, so that appending an array to itself appends each element once.
    std::vector<StrongPtr<JsonValue>> copies;
    copies.reserve(other.m_array.size());
    for (const StrongPtr<JsonValue>& element : other.m_array)
        copies.emplace_back(new JsonValue(*element));
    for (StrongPtr<JsonValue>& copy : copies)
    {
        Adopt(copy.Get());
        m_array.push_back(std::move(copy));
    }
    Changed();
}

void JsonValue::AppendString(const char* text)
{
    if (m_type != JsonType_String || !text || m_frozen)
        return;
    m_string.append(text);
    // Only the hashes are cleared. The change count guards iterators, and a String has none.
    InvalidateHash();
}

// Keeps zero bytes, unlike assignment from a C string. Null bytes give an empty String whatever
// the length says.
void JsonValue::SetSizedString(const char* bytes, uint32_t length)
{
    if (m_frozen)
        return;
    // The bytes may be this value's own.
    std::string text = bytes ? std::string(bytes, length) : std::string();
    Reset();
    new (&m_string) std::string(std::move(text));
    m_type = JsonType_String;
}

// ---------------------------------------------------------------------------------------------------
// Assignment

JsonValue& JsonValue::operator=(const char* text)
{
    if (m_frozen)
        return *this;
    // The text may be this String's own, as in value = value.AsString(), so it is copied before
    // Reset destroys it.
    std::string copy(text ? text : "");
    Reset();
    new (&m_string) std::string(std::move(copy));
    m_type = JsonType_String;
    return *this;
}

// Like the other scalar assignments, this tests m_frozen itself: Reset would return quietly and
// the lines after it would still change the type. Reset also clears the hashes and raises the
// count.
JsonValue& JsonValue::operator=(int32_t number)
{
    if (m_frozen)
        return *this;
    Reset();
    m_int = number;
    m_type = JsonType_Int;
    return *this;
}

JsonValue& JsonValue::operator=(uint32_t number)
{
    if (m_frozen)
        return *this;
    Reset();
    m_uint = number;
    m_type = JsonType_UInt;
    return *this;
}

JsonValue& JsonValue::operator=(double number)
{
    if (m_frozen)
        return *this;
    Reset();
    m_double = number;
    m_type = JsonType_Double;
    return *this;
}

JsonValue& JsonValue::operator=(bool flag)
{
    if (m_frozen)
        return *this;
    Reset();
    m_bool = flag;
    m_type = JsonType_Bool;
    return *this;
}

void JsonValue::Assign(const IValue& otherValue)
{
    const JsonValue& other = static_cast<const JsonValue&>(otherValue);
    if (m_frozen)
        return;
    // Covers self-assignment and cases such as root = root["a"], where dropping the root's content
    // would free the source.
    if (other.IsInside(*this))
    {
        // Resetting would drop the source: copy it aside first.
        JsonValue copy(other);
        Reset();
        TakeContentFrom(copy);
        return;
    }
    Reset();
    CopyContentFrom(other);
}

// Ends with the same content as Assign but reuses the nodes whose type matches, so pointers into
// the unchanged parts of the tree stay usable. If either value contains the other, reuse would
// overwrite the source while it is being read, so Assign takes over.
void JsonValue::AssignInPlace(const IValue& otherValue)
{
    const JsonValue& other = static_cast<const JsonValue&>(otherValue);
    if (m_frozen || &other == this)
        return;
    if (other.IsInside(*this) || IsInside(other))
    {
        Assign(other);
        return;
    }
    // Clears the hashes up to the root once; the recursive calls then find their owner already
    // cleared and need not climb again.
    InvalidateHash();
    OverwriteFrom(other);
}

// Requires that the two trees do not overlap and that the owner's cached hash has been cleared.
void JsonValue::OverwriteFrom(const JsonValue& other)
{
    if (m_type != other.m_type)
    {
        Reset();
        CopyContentFrom(other);
        return;
    }
    if (!IsContainer())
    {
        // The owner's hash is already cleared, so a scalar of the same type only takes the value.
        switch (m_type)
        {
        case JsonType_Bool:
            m_bool = other.m_bool;
            break;
        case JsonType_Int:
            m_int = other.m_int;
            break;
        case JsonType_UInt:
            m_uint = other.m_uint;
            break;
        case JsonType_Double:
            m_double = other.m_double;
            break;
        case JsonType_String:
            if (m_string != other.m_string)
                m_string = other.m_string;
            break;
        default:
            break;
        }
        // Raised even when the new value equals the old one.
        ++m_changeCount;
        m_hash = other.m_hash;
        m_hashValid = other.m_hashValid;
        return;
    }
    // Cleared first, so that the changes below stop their walk up here.
    m_hashValid = false;
    if (m_type == JsonType_Array)
    {
        // Writing [7,8] over [1,2,3] reuses the first two nodes, then disowns and drops the third;
        // a longer source adds copies at the end.
        const size_t common = std::min(m_array.size(), other.m_array.size());
        for (size_t i = 0; i < common; ++i)
            m_array[i]->OverwriteFrom(*other.m_array[i]);
        // Before the resize, which releases these elements.
        for (size_t i = common; i < m_array.size(); ++i)
            Disown(m_array[i].Get());
        m_array.resize(common);
        for (size_t i = common; i < other.m_array.size(); ++i)
        {
            JsonValue* copy = new JsonValue(*other.m_array[i]);
            Adopt(copy);
            m_array.emplace_back(copy);
        }
    }
    else
    {
        // Both maps are in key order: one walk pairs the keys they share.
        MemberMap& members = m_object.members;
        const KeyLess less;
        // For keys ordered a, b, c, writing {b,c} over {a,c} erases a, inserts b before c and then
        // overwrites c in place.
        auto it = members.begin();
        for (const auto& entry : other.m_object.members)
        {
            HashText ours;
            HashText theirs;
            const std::string_view text = theirs.Of(*entry.second.key);
            // Keys that share the hash and the text are the same key: one comparison settles it.
            const auto same = [&](const MemberMap::iterator& at) {
                return at->first.hash == entry.first.hash && ours.Of(*at->first.key) == text;
            };
            while (it != members.end() && !same(it) && less(it->first, entry.first))
            {
                Disown(it->second.value.Get());
                it->second.key->m_owner.Detach();
                it = members.erase(it);
            }
            if (it != members.end() && same(it))
            {
                // The same text; an Int key and a String key of that text are one key, and the
                // key keeps the other side's form as a copy would.
                JsonValue& key = *it->second.key;
                // Replacing the key's content in place leaves its hash and text as they were, so
                // its place in the map stays right.
                if (key.m_type != entry.second.key->m_type)
                {
                    key.Reset();
                    key.CopyContentFrom(*entry.second.key);
                }
                it->second.value->OverwriteFrom(*entry.second.value);
                ++it;
                continue;
            }
            JsonValue* key = new JsonValue(*entry.second.key);
            JsonValue* value = new JsonValue(*entry.second.value);
            Adopt(key);
            Adopt(value);
            value->m_key.Attach(key);
            // The iterator stands at the first entry of ours after the new key, which makes it the
            // exact hint.
            members.emplace_hint(it, MapKey{entry.first.hash, key},
                                 Member{StrongPtr<JsonValue>(key), StrongPtr<JsonValue>(value)});
        }
        // What remains sorts after the last key of the other side and so is not in it.
        while (it != members.end())
        {
            Disown(it->second.value.Get());
            it->second.key->m_owner.Detach();
            it = members.erase(it);
        }
        m_object.cursorPosition = UINT32_MAX;
    }
    // The hash is copied last, once the children match. If it is valid, the children's hashes
    // copied from the other side are valid too, which keeps the rule behind InvalidateHash.
    ++m_changeCount;
    m_hash = other.m_hash;
    m_hashValid = other.m_hashValid;
}

// ---------------------------------------------------------------------------------------------------
// Comparison

namespace
{

// Leaves Bool out, so true is compared with 1 by text and found equal, yet neither true < 2 nor
// true > 0 holds.
bool IsPlainNumber(const JsonValue& v)
{
    return v.GetType() == JsonType_Int || v.GetType() == JsonType_UInt || v.GetType() == JsonType_Double;
}

} // namespace

// Values that hash alike are the same value only when the texts and structures their hashes come from
// are the same bytes; the hash is the quick refusal.
bool JsonValue::Equivalent(const JsonValue& a, const JsonValue& b)
{
    // A Null equals only another Null. It is settled here because a Null's hash of 0 is not
    // computed from any bytes.
    if (a.m_type == JsonType_Null || b.m_type == JsonType_Null)
        return a.m_type == b.m_type;
    if (a.GetHash() != b.GetHash())
        return false;
    // Scalars of different types are equal if their texts are, so the String "1" equals Int 1
    // here.
    if (!a.IsContainer() && !b.IsContainer())
    {
        HashText textA;
        HashText textB;
        return textA.Of(a) == textB.Of(b);
    }
    if (a.m_type == JsonType_Array && b.m_type == JsonType_Array)
    {
        if (a.m_array.size() != b.m_array.size())
            return false;
        for (size_t i = 0; i < a.m_array.size(); ++i)
        {
            if (!Equivalent(*a.m_array[i], *b.m_array[i]))
                return false;
        }
        return true;
    }
    // Null members take no part in an Object's hash, so they take none here.
    auto nextNonNull = [](MemberMap::const_iterator it, MemberMap::const_iterator end)
    {
        while (it != end && it->second.value->IsNull())
            ++it;
        return it;
    };
    if (a.m_type == JsonType_Object && b.m_type == JsonType_Object)
    {
        auto itA = nextNonNull(a.m_object.members.begin(), a.m_object.members.end());
        auto itB = nextNonNull(b.m_object.members.begin(), b.m_object.members.end());
        while (itA != a.m_object.members.end() && itB != b.m_object.members.end())
        {
            // Both maps are in the same order, so the first pair of non-Null members with
            // different keys already shows a difference.
            if (itA->first.hash != itB->first.hash)
                return false;
            HashText keyA;
            HashText keyB;
            if (keyA.Of(*itA->second.key) != keyB.Of(*itB->second.key))
                return false;
            if (!Equivalent(*itA->second.value, *itB->second.value))
                return false;
            itA = nextNonNull(++itA, a.m_object.members.end());
            itB = nextNonNull(++itB, b.m_object.members.end());
        }
        // Both sides must be used up; a non-Null member left over on either one makes them differ.
        return itA == a.m_object.members.end() && itB == b.m_object.members.end();
    }
    // An Array and an Object hash the same buffer only when both contribute nothing to it.
    const JsonValue& array = a.m_type == JsonType_Array ? a : b;
    const JsonValue& object = a.m_type == JsonType_Object ? a : b;
    // Also refuses a container paired with a scalar. What remains is an empty Array, which equals
    // an Object with no members or only Null ones.
    if (array.m_type != JsonType_Array || object.m_type != JsonType_Object || !array.m_array.empty())
        return false;
    return nextNonNull(object.m_object.members.begin(), object.m_object.members.end()) ==
           object.m_object.members.end();
}

bool JsonValue::operator==(const IValue& otherValue) const
{
    const JsonValue& other = static_cast<const JsonValue&>(otherValue);
    if (IsPlainNumber(*this) && IsPlainNumber(other))
    {
        if (m_type == JsonType_Double || other.m_type == JsonType_Double)
            return std::fabs(AsDouble() - other.AsDouble()) < kEpsilon;
        return AsUInt() == other.AsUInt();
    }
    return Equivalent(*this, other);
}

bool JsonValue::operator<(const IValue& otherValue) const
{
    const JsonValue& other = static_cast<const JsonValue&>(otherValue);
    // All four orderings are false unless both sides are plain numbers, so a false a < b does not
    // imply a >= b.
    if (!IsPlainNumber(*this) || !IsPlainNumber(other))
        return false;
    if (m_type == JsonType_Double || other.m_type == JsonType_Double)
        return AsDouble() < other.AsDouble();
    if (m_type == JsonType_Int && other.m_type == JsonType_Int)
        return m_int < other.m_int;
    if (m_type == JsonType_UInt && other.m_type == JsonType_UInt)
        return m_uint < other.m_uint;
    // The sign is tested before the cast, as -1 would become 4294967295. Below, a UInt from
    // 2147483648 up exceeds every Int and so is never less.
    if (m_type == JsonType_Int)
        return m_int < 0 || static_cast<uint32_t>(m_int) < other.m_uint;
    return m_uint < 2147483648u && static_cast<int32_t>(m_uint) < other.m_int;
}

bool JsonValue::operator>(const IValue& other) const
{
    return static_cast<const JsonValue&>(other) < *this;
}

bool JsonValue::operator<=(const IValue& otherValue) const
{
    const JsonValue& other = static_cast<const JsonValue&>(otherValue);
    if (!IsPlainNumber(*this) || !IsPlainNumber(other))
        return false;
    if (m_type == JsonType_Double && other.m_type == JsonType_Double)
        return m_double <= other.m_double;
    // A Double against an integer gets the tolerance; two Doubles are compared exactly above.
    if (m_type == JsonType_Double || other.m_type == JsonType_Double)
        return AsDouble() <= other.AsDouble() + kEpsilon;
    if (m_type == JsonType_Int && other.m_type == JsonType_Int)
        return m_int <= other.m_int;
    if (m_type == JsonType_UInt && other.m_type == JsonType_UInt)
        return m_uint <= other.m_uint;
    if (m_type == JsonType_Int)
        return m_int < 0 || static_cast<uint32_t>(m_int) <= other.m_uint;
    return m_uint < 2147483648u && static_cast<int32_t>(m_uint) <= other.m_int;
}

bool JsonValue::operator>=(const IValue& otherValue) const
{
    const JsonValue& other = static_cast<const JsonValue&>(otherValue);
    if (!IsPlainNumber(*this) || !IsPlainNumber(other))
        return false;
    if (m_type == JsonType_Double && other.m_type == JsonType_Double)
        return m_double >= other.m_double;
    if (m_type == JsonType_Double || other.m_type == JsonType_Double)
        return AsDouble() >= other.AsDouble() - kEpsilon;
    if (m_type == JsonType_Int && other.m_type == JsonType_Int)
        return m_int >= other.m_int;
    if (m_type == JsonType_UInt && other.m_type == JsonType_UInt)
        return m_uint >= other.m_uint;
    // A negative Int is below every UInt; in the reverse case below, any UInt is above a negative
    // Int.
    if (m_type == JsonType_Int)
        return m_int >= 0 && static_cast<uint32_t>(m_int) >= other.m_uint;
    return other.m_int < 0 || m_uint >= static_cast<uint32_t>(other.m_int);
}

// ---------------------------------------------------------------------------------------------------
// Arithmetic

void JsonValue::StoreArithmetic(double r)
{
    // Keeps an integer type while the result fits, cutting the fraction: Int 7 times 0.5 stores 3.
    // Otherwise the value becomes a Double, as with UInt 3 minus 5, which gives -2.0. NaN fails
    // both range tests, and a Bool or String on the left also ends up as a Double.
    if (m_type == JsonType_UInt && r >= 0.0 && r <= 4294967295.0)
        *this = static_cast<uint32_t>(r);
    else if (m_type == JsonType_Int && r >= -2147483648.0 && r <= 2147483647.0)
        *this = static_cast<int32_t>(r);
    else
        *this = r;
}

void JsonValue::ToInt()
{
    // The type test avoids a needless Reset, which would raise the change count. A Null or a
    // container becomes 0.
    if (m_type != JsonType_Int)
        *this = AsInt(0);
}

void JsonValue::ToUInt()
{
    if (m_type != JsonType_UInt)
        *this = AsUInt(0);
}

void JsonValue::ToDouble()
{
    if (m_type != JsonType_Double)
        *this = AsDouble(0.0);
}

JsonValue& JsonValue::operator+=(const IValue& other)
{
    if (m_frozen || !other.IsNumber())
        return *this;
    // A Null takes the operand as it is, type included, so adding UInt 5 gives UInt 5 rather than
    // a Double.
    if (m_type == JsonType_Null)
        Assign(other);
    else
        StoreArithmetic(AsDouble(0.0) + other.AsDouble(0.0));
    return *this;
}

JsonValue& JsonValue::operator-=(const IValue& otherValue)
{
    const JsonValue& other = static_cast<const JsonValue&>(otherValue);
    if (m_frozen || !other.IsNumber())
        return *this;
    if (m_type != JsonType_Null)
    {
        StoreArithmetic(AsDouble(0.0) - other.AsDouble(0.0));
        return *this;
    }
    // Negated in unsigned arithmetic, where -2147483648 wraps to itself instead of overflowing.
    // UInt 5 gives Int -5, but 3000000000 has no Int counterpart and goes to the Double branch.
    if (other.m_type == JsonType_Int || (other.m_type == JsonType_UInt && other.m_uint < 2147483648u))
        *this = static_cast<int32_t>(0u - static_cast<uint32_t>(other.AsInt(0)));
    else if (other.m_type == JsonType_Double || other.m_type == JsonType_UInt)
        *this = -other.AsDouble(0.0);
    return *this;
}

JsonValue& JsonValue::operator*=(const IValue& other)
{
    if (m_frozen || !other.IsNumber() || m_type == JsonType_Null)
        return *this;
    StoreArithmetic(AsDouble(0.0) * other.AsDouble(0.0));
    return *this;
}

JsonValue& JsonValue::operator/=(const IValue& other)
{
    if (m_frozen || !other.IsNumber() || m_type == JsonType_Null)
        return *this;
    // Integer division rounds down, so -7 / 2 gives -4 where C++ would give -3. Dividing as
    // doubles turns a zero divisor into an infinity or NaN, which StoreArithmetic keeps as a
    // Double.
    if (m_type == JsonType_Int)
        StoreArithmetic(std::floor(static_cast<double>(m_int) / other.AsDouble(0.0)));
    else if (m_type == JsonType_UInt)
        StoreArithmetic(std::floor(static_cast<double>(m_uint) / other.AsDouble(0.0)));
    else
        StoreArithmetic(AsDouble(0.0) / other.AsDouble(0.0));
    return *this;
}

JsonValue& JsonValue::operator%=(const IValue& otherValue)
{
    const JsonValue& other = static_cast<const JsonValue&>(otherValue);
    if (m_frozen)
        return *this;
    auto either = [&](JsonType type) { return m_type == type || other.m_type == type; };
    // The wider type on either side decides: Double before Int, and Int before UInt. With none of
    // these on either side the value stays as it is.
    if (either(JsonType_Double))
    {
        // Read before this value is converted, since both operands may be the same object.
        const double divisor = other.AsDouble(0.0);
        ToDouble();
        *this = std::fmod(m_double, divisor);
    }
    else if (either(JsonType_Int))
    {
        const int32_t divisor = other.AsInt(0);
        ToInt();
        // -2147483648 % -1 overflows in C++, and the remainder is 0 for any dividend. Otherwise
        // the sign follows the dividend, so -7 % 3 gives -1. A zero divisor leaves the converted
        // value as it is.
        if (divisor == -1)
            *this = 0;
        else if (divisor != 0)
            *this = m_int % divisor;
    }
    else if (either(JsonType_UInt))
    {
        const uint32_t divisor = other.AsUInt(0);
        ToUInt();
        if (divisor != 0)
            *this = m_uint % divisor;
    }
    return *this;
}

// ---------------------------------------------------------------------------------------------------
// Iterators

bool ValueIterator::IsValid() const
{
    return m_kind != Kind_Empty &&
           static_cast<const JsonValue*>(m_container)->GetChangeCount() == m_changeCount;
}

// Unlike the getters of JsonValue, gives a null pointer when the iterator is stale or at the end,
// and never creates an element.
IValue* ValueIterator::GetValue() const
{
    if (!IsValid())
        return nullptr;
    const JsonValue* container = static_cast<const JsonValue*>(m_container);
    if (m_position >= container->Size())
        return nullptr;
    if (m_kind == Kind_Array)
        return container->m_array[m_position].Get();
    // The Object's cursor follows a forward loop, so each step moves one entry; asking for the key
    // at the same position moves none.
    return container->MemberAtPosition(m_position)->second.value.Get();
}

IValue* ValueIterator::GetKey() const
{
    if (!IsValid() || m_kind != Kind_Object)
        return nullptr;
    const JsonValue* container = static_cast<const JsonValue*>(m_container);
    if (m_position >= container->Size())
        return nullptr;
    return container->MemberAtPosition(m_position)->second.key.Get();
}

} // namespace Aerie
