/*
 * Turns "param" elements into objects that give a key and a text value for an event. The factory
 * picks the class by the "type" attribute, lets it read its element through Init and hands it to a
 * list, which owns and deletes it. A Json parameter holds such a list itself, so Init, Copy, Merge
 * and GetValue recurse through the nesting. Lists are combined by key through Copy and Merge, for
 * which each object must be independent of its source. The factory is one shared instance and its
 * depth counter is plain state, so loading belongs on one thread.
 */
#include "engine/services/analytic_parameters.h"

#include "engine/core/event.h"
#include "engine/platform/platform_log.h"

#include <tinyxml.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>

namespace Plinth
{
namespace
{
// A null element and an absent attribute both read as empty text, so Init needs no null checks for
// them.
AsciiString AttributeText(const TiXmlElement* element, const char* name)
{
    const char* text = element != nullptr ? element->Attribute(name) : nullptr;
    return AsciiString(text != nullptr ? text : "");
}

// Builds a T by its default constructor; the name is a bare pointer and must outlive the creator.
template <typename T>
class Creator : public IAnalyticParameterCreator
{
public:
    explicit Creator(const char* name) : m_name(name) {}
    const char* GetName() const override { return m_name; }
    IAnalyticParameter* Create() const override { return new T(); }

private:
    const char* m_name;
};

// The length of the valid UTF-8 sequence at the text, or 0 when it is not one.
size_t Utf8Length(const unsigned char* text, size_t available)
{
    // At least one byte must be available, since the lead is read before the length is checked.
    // The lead's high bits give the sequence length and its low bits start the code point. C0 and
    // C1 could only begin overlong forms and are left out of the two-byte range.
    const unsigned char lead = text[0];
    size_t length = 0;
    unsigned int code = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        code = lead & 0x1Fu;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        code = lead & 0x0Fu;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        code = lead & 0x07u;
    }
    else
    {
        return 0;
    }
    // A sequence cut off by the end of the text is refused before its missing bytes are read.
    if (length > available)
        return 0;
    for (size_t i = 1; i < length; ++i)
    {
        // Continuation bytes have the form 10xxxxxx and add six bits each.
        if ((text[i] & 0xC0u) != 0x80u)
            return 0;
        code = (code << 6) | (text[i] & 0x3Fu);
    }
    // Overlong forms, surrogates and values past the last code point are not UTF-8.
    const unsigned int smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The table is indexed by length. For example, ED A0 80 has a well-formed shape but decodes to
    // 0xD800, a surrogate, and is refused; E0 80 AF decodes to 0x2F, below the 0x800 that three
    // bytes require.
    if (code < smallest[length] || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
        return 0;
    return length;
}
} // namespace

void AppendJsonString(std::string& out, const char* text, size_t length)
{
    static const char c_hex[] = "0123456789abcdef";
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    out += '"';
    for (size_t i = 0; i < length;)
    {
        const unsigned char c = bytes[i];
        if (c >= 0x80)
        {
            // Valid sequences are copied whole and skipped over. On 0 the byte falls through to
            // the switch alone, and the next byte is tried as a new lead.
            const size_t sequence = Utf8Length(bytes + i, length - i);
            if (sequence > 0)
            {
                out.append(text + i, sequence);
                i += sequence;
                continue;
            }
        }
        switch (c)
        {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\b':
            out += "\\b";
            break;
        case '\f':
            out += "\\f";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (c < 0x20 || c >= 0x80)
            {
                out += "\\u00";
                out += c_hex[c >> 4];
                out += c_hex[c & 0x0F];
            }
            else
            {
                out += static_cast<char>(c);
            }
            break;
        }
        ++i;
    }
    out += '"';
}

// The list.

AnalyticParameterList::~AnalyticParameterList()
{
    Clear();
}

// Without copy the list takes ownership of the pointer and will delete it, so the caller must not.
// With copy the caller keeps its own object. Duplicate keys are not checked here.
void AnalyticParameterList::AddParam(IAnalyticParameter* parameter, bool copy)
{
    if (parameter == nullptr)
        return;
    m_parameters.push_back(copy ? parameter->Copy() : parameter);
}

void AnalyticParameterList::Clear()
{
    for (IAnalyticParameter* parameter : m_parameters)
        delete parameter;
    m_parameters.clear();
}

// Replaces the target's content with deep copies. The self check is vital: clearing the target
// would otherwise delete the very parameters about to be copied.
void AnalyticParameterList::Copy(AnalyticParameterList& target) const
{
    if (&target == this)
        return;
    target.Clear();
    for (const IAnalyticParameter* parameter : m_parameters)
        target.m_parameters.push_back(parameter->Copy());
}

// For each incoming key the first own parameter of that key absorbs it in place; a new key is
// appended as a copy. Merging y=5, z=9 into x=1, y=2 gives x=1, y=5, z=9.
void AnalyticParameterList::Merge(const AnalyticParameterList& other)
{
    // Merging a list into itself would append while walking it; each key already merges with itself.
    if (&other == this)
        return;
    for (const IAnalyticParameter* incoming : other.m_parameters)
    {
        IAnalyticParameter* match = nullptr;
        for (IAnalyticParameter* own : m_parameters)
        {
            if (own->GetKey() == incoming->GetKey())
            {
                match = own;
                break;
            }
        }
        if (match != nullptr)
            match->Merge(incoming);
        else
            m_parameters.push_back(incoming->Copy());
    }
}

// The factory.

AnalyticParameterFactory* AnalyticParameterFactory::GetInstance()
{
    static AnalyticParameterFactory s_instance;
    return &s_instance;
}

// The creators are statics because the map stores only their addresses.
AnalyticParameterFactory::AnalyticParameterFactory()
{
    static const Creator<AnalyticParameter_Basic> s_basic("Basic");
    static const Creator<AnalyticParameter_EventArg> s_eventArg("EventArg");
    static const Creator<AnalyticParameter_Json> s_json("Json");
    static const Creator<AnalyticParameter_RegisteredVar> s_registeredVar("RegisteredVar");
    Register(&s_basic);
    Register(&s_eventArg);
    Register(&s_json);
    Register(&s_registeredVar);
}

void AnalyticParameterFactory::Register(const IAnalyticParameterCreator* creator)
{
    if (creator == nullptr || creator->GetName() == nullptr)
        return;
    // Assignment through the index operator lets a later creator of the same name replace the
    // earlier one.
    m_creators[AsciiString(creator->GetName())] = creator;
}

// Returns a new object that the caller owns, or null for a missing or unregistered type. It is
// still unconfigured until Init has run.
IAnalyticParameter* AnalyticParameterFactory::Create(const char* typeName) const
{
    if (typeName == nullptr)
        return nullptr;
    const auto found = m_creators.find(AsciiString(typeName));
    return found != m_creators.end() ? found->second->Create() : nullptr;
}

// Appends the direct "param" children to the list, which it does not clear first.
void AnalyticParameterFactory::CreateParameters(const TiXmlElement* parent, AnalyticParameterList& list) const
{
    if (parent == nullptr)
        return;
    // A JSON parameter reads its own children through here, so the depth counts the nesting.
    AnalyticParameterFactory* self = const_cast<AnalyticParameterFactory*>(this);
    // The depth is 0 for the outermost list, so level 16 is read at depth 15 and level 17 is
    // refused. This bounds the recursion that deeply nested XML could cause.
    if (m_depth >= c_maxDepth)
    {
        static bool s_logged = false;
        if (!s_logged)
        {
            s_logged = true;
            PlatformLog("Analytics mapping: parameters nested deeper than 16 levels are skipped");
        }
        return;
    }
    // Raised around the whole loop because Init of a Json child comes back into this method. It
    // must be lowered again on the way out, or later loads would start with less depth left.
    ++self->m_depth;
    for (const TiXmlElement* child = parent->FirstChildElement("param"); child != nullptr;
         child = child->NextSiblingElement("param"))
    {
        IAnalyticParameter* parameter = Create(child->Attribute("type"));
        if (parameter == nullptr)
            continue;
        parameter->Init(child);
        // Ownership passes to the list, with no copy made.
        list.AddParam(parameter, false);
    }
    --self->m_depth;
}

// Basic: a literal.

void AnalyticParameter_Basic::Init(const TiXmlElement* element)
{
    m_key = AttributeText(element, "key");
    m_value = AttributeText(element, "value");
}

IAnalyticParameter* AnalyticParameter_Basic::Copy() const
{
    return new AnalyticParameter_Basic(*this);
}

// Takes the other's source text whatever its kind, so an EventArg's argument name becomes the
// literal. A different key changes nothing.
void AnalyticParameter_Basic::Merge(const IAnalyticParameter* other)
{
    if (other != nullptr && other->GetKey() == m_key)
        m_value = other->GetSourceText();
}

// EventArg: one of the event's values.

void AnalyticParameter_EventArg::Init(const TiXmlElement* element)
{
    m_key = AttributeText(element, "key");
    m_argument = AttributeText(element, "arg");
}

IAnalyticParameter* AnalyticParameter_EventArg::Copy() const
{
    return new AnalyticParameter_EventArg(*this);
}

// The other's source text becomes the argument name to look up, even when it came from a literal.
void AnalyticParameter_EventArg::Merge(const IAnalyticParameter* other)
{
    if (other != nullptr && other->GetKey() == m_key)
        m_argument = other->GetSourceText();
}

AsciiString AnalyticParameter_EventArg::GetValue(const Event& event) const
{
    return event.AsString(m_argument._GetPtr());
}

// Json: an object of further parameters, as compact text.

void AnalyticParameter_Json::Init(const TiXmlElement* element)
{
    m_key = AttributeText(element, "key");
    // Init can run again on the same object without keeping the members of the earlier element.
    m_parameters.Clear();
    AnalyticParameterFactory::GetInstance()->CreateParameters(element, m_parameters);
}

IAnalyticParameter* AnalyticParameter_Json::Copy() const
{
    // Built member by member because the list owns raw pointers, and each object must delete its
    // own set.
    auto* copy = new AnalyticParameter_Json();
    copy->m_key = m_key;
    m_parameters.Copy(copy->m_parameters);
    return copy;
}

// The kind check is what makes the cast below valid, and the member lists then merge by key.
void AnalyticParameter_Json::Merge(const IAnalyticParameter* other)
{
    if (other == nullptr || other->GetKey() != m_key || other->GetKind() != Kind_Json)
        return;
    m_parameters.Merge(static_cast<const AnalyticParameter_Json*>(other)->m_parameters);
}

bool AnalyticParameter_Json::IsValid() const
{
    if (m_key.IsEmpty())
        return false;
    // One invalid member fails the whole object; with no members only the key counts.
    for (auto it = m_parameters.GetBeginIterator(); it != m_parameters.GetEndIterator(); ++it)
    {
        if (!(*it)->IsValid())
            return false;
    }
    return true;
}

AsciiString AnalyticParameter_Json::GetValue(const Event& event) const
{
    // Members in key order, a later parameter of a key replacing the earlier one: the order and the
    // text of a compact JSON writer, without building a tree for every dispatch.
    struct Member
    {
        const AsciiString* key;
        AsciiString value;
    };
    // The first 32 members live on the stack and the rest go to the vector, so member 32, counting
    // from 0, is more[0].
    Member members[32];
    std::vector<Member> more;
    size_t count = 0;
    // Searches linearly over both stores. The returned pointer is good only until the next push
    // into the vector, and is used at once.
    auto find = [&](const AsciiString& key) -> Member*
    {
        for (size_t i = 0; i < count; ++i)
        {
            Member& member = i < 32 ? members[i] : more[i - 32];
            if (*member.key == key)
                return &member;
        }
        return nullptr;
    };
    for (auto it = m_parameters.GetBeginIterator(); it != m_parameters.GetEndIterator(); ++it)
    {
        const IAnalyticParameter* parameter = *it;
        // Invalid or empty members are omitted, so an empty later one does not erase an earlier
        // value of its key.
        if (!parameter->IsValid())
            continue;
        AsciiString value = parameter->GetValue(event);
        if (value.IsEmpty())
            continue;
        if (Member* member = find(parameter->GetKey()))
        {
            member->value = std::move(value);
            continue;
        }
        // The key is stored as a pointer into the parameter, which the list keeps alive during the
        // call; only the value is moved in.
        if (count < 32)
            members[count] = {&parameter->GetKey(), std::move(value)};
        else
            more.push_back({&parameter->GetKey(), std::move(value)});
        ++count;
    }
    // Both an object without members and one whose members were all skipped end here. Inside
    // another object this appears as the string "null".
    if (count == 0)
        return AsciiString("null");
    // Pointers are gathered only after the last insertion, since growth of the vector would move
    // its members.
    std::vector<const Member*> ordered;
    ordered.reserve(count);
    for (size_t i = 0; i < count; ++i)
        ordered.push_back(i < 32 ? &members[i] : &more[i - 32]);
    // Byte order of the keys. They are unique by now, so the unstable sort still gives one fixed
    // result.
    std::sort(ordered.begin(), ordered.end(),
              [](const Member* a, const Member* b)
              { return std::strcmp(a->key->_GetPtr(), b->key->_GetPtr()) < 0; });
    std::string text = "{";
    for (size_t i = 0; i < count; ++i)
    {
        if (i > 0)
            text += ',';
        AppendJsonString(text, ordered[i]->key->_GetPtr(), ordered[i]->key->GetLength());
        text += ':';
        // Values are written as strings, whatever they hold: a number gives "7" in quotes, and a
        // nested object's text is escaped.
        AppendJsonString(text, ordered[i]->value._GetPtr(), ordered[i]->value.GetLength());
    }
    text += '}';
    return AsciiString(text.c_str(), static_cast<unsigned int>(text.size()));
}

// RegisteredVar: a registered variable's value, or its remainder by the mod.

AnalyticParameter_RegisteredVar::AnalyticParameter_RegisteredVar()
{
    // Binds a getter at once, so GetValue has one to call even before Init.
    ChooseGetter();
}

// Reads the name and mod, then binds the getter by whether the mod attribute is present, not by
// its value.
void AnalyticParameter_RegisteredVar::Init(const TiXmlElement* element)
{
    m_key = AttributeText(element, "key");
    m_name = AttributeText(element, "value");
    m_reader.SetNewVarName(m_name);
    m_mod = 0;
    const char* mod = element != nullptr ? element->Attribute("mod") : nullptr;
    if (mod != nullptr)
    {
        // Anything but a whole 32-bit integer leaves the mod at 0.
        char* end = nullptr;
        // strtol reports overflow only through errno and does not reset it on success, so an old
        // error must be cleared first.
        errno = 0;
        const long value = std::strtol(mod, &end, 10);
        // The pointer tests reject text without digits and trailing characters, such as "10x". The
        // range test matters where long is wider than int.
        if (end != mod && *end == '\0' && errno == 0 && value >= INT_MIN && value <= INT_MAX)
            m_mod = static_cast<int>(value);
        m_getter = Delegate<AsciiString()>(this, &AnalyticParameter_RegisteredVar::RemainderForm);
    }
    else
    {
        m_getter = Delegate<AsciiString()>(this, &AnalyticParameter_RegisteredVar::TextForm);
    }
}

// Rebinds the getter to this object and must follow any change of m_mod made outside Init.
void AnalyticParameter_RegisteredVar::ChooseGetter()
{
    if (m_mod != 0)
        m_getter = Delegate<AsciiString()>(this, &AnalyticParameter_RegisteredVar::RemainderForm);
    else
        m_getter = Delegate<AsciiString()>(this, &AnalyticParameter_RegisteredVar::TextForm);
}

IAnalyticParameter* AnalyticParameter_RegisteredVar::Copy() const
{
    auto* copy = new AnalyticParameter_RegisteredVar();
    copy->m_key = m_key;
    copy->m_name = m_name;
    copy->m_reader = m_reader;
    copy->m_mod = m_mod;
    // The getter is bound to its own object, never to the one copied.
    copy->ChooseGetter();
    return copy;
}

// Name, reader and mod are replaced together, so a source without a mod also removes the
// receiver's.
void AnalyticParameter_RegisteredVar::Merge(const IAnalyticParameter* other)
{
    if (other == nullptr || other->GetKey() != m_key || other->GetKind() != Kind_RegisteredVar)
        return;
    const auto* source = static_cast<const AnalyticParameter_RegisteredVar*>(other);
    m_name = source->m_name;
    m_reader = source->m_reader;
    m_mod = source->m_mod;
    ChooseGetter();
}

// Looks the variable up at the time of the call, so the answer can change as variables are
// registered.
bool AnalyticParameter_RegisteredVar::IsValid() const
{
    return !m_key.IsEmpty() && m_reader.TryGetVar();
}

AsciiString AnalyticParameter_RegisteredVar::GetValue(const Event&) const
{
    return m_getter.Call();
}

AsciiString AnalyticParameter_RegisteredVar::TextForm() const
{
    if (!m_reader.TryGetVar())
        return AsciiString();
    return m_reader.ToString();
}

// Works on the value as a 32-bit integer. With a mod of 0 it stays whole, which avoids a division
// by zero; 1234 with mod 10 gives "4", and the sign follows the value, so -7 with mod 3 gives
// "-1".
AsciiString AnalyticParameter_RegisteredVar::RemainderForm() const
{
    if (!m_reader.TryGetVar())
        return AsciiString();
    const int value = m_reader.ToS32();
    int result = value;
    // -1 is its own case: the remainder is 0 anyway, and INT_MIN % -1 would overflow.
    if (m_mod == -1)
        result = 0;
    else if (m_mod != 0)
        result = value % m_mod;
    AsciiString text;
    text.Append(result);
    return text;
}
} // namespace Plinth
