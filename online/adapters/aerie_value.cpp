/*
 * Presents a JSON value of the online client as a node of the engine's value tree. Nodes keep no
 * data of their own: reads and edits go straight to the client's value, on which the node holds a
 * reference. Member lookups and iteration wrap the value they reach in a new node, so two lookups
 * of one member give different nodes over the same data. Read-only lookups test for presence first
 * and answer with a null node, while writable ones go directly to the client and may change the
 * tree. Values coming in as engine handles pass a library tag check before they are treated as
 * client values.
 */
#include "online/adapters/aerie_value.h"

#include "online/client/json/json_value.h"

#include <new>

namespace Plinth
{

namespace
{
// Its address is the library tag every AerieValue answers.
const char s_libraryTag = 0;

// A position in the client's iteration, kept in the engine iterator's in-place storage.
class AerieValueIterator : public IValueIterator
{
public:
    AerieValueIterator(const AerieValue* node, const Aerie::ValueIterator& position)
        : m_node(node), m_container(node->GetAerieValue()), m_position(position)
    {
    }

    IValueIterator* CopyTo(void* storage) const override { return new (storage) AerieValueIterator(*this); }
    unsigned GetSize() const override { return sizeof(AerieValueIterator); }
    const IValue* GetContainer() const override { return m_node; }
    unsigned GetPosition() const override { return m_position.GetPosition(); }
    void Next() override { ++m_position; }

    SmartValue GetValue() const override
    {
        // An empty position must give an empty handle; passing null on to AerieValue would turn it
        // into a node over the shared null. Walking [1,2] and pushing 3 leaves the old position
        // reading as empty.
        Aerie::IValue* value = m_position.GetValue();
        return value ? SmartValue(new AerieValue(value)) : SmartValue();
    }

    SmartConstValue GetKey() const override
    {
        Aerie::IValue* key = m_position.GetKey();
        return key ? SmartConstValue(new AerieValue(key)) : SmartConstValue();
    }

private:
    // Only compared, never followed: the client's container is what the position points into, and
    // holding it rather than the node keeps a walk safe whoever owns the node.
    const AerieValue* m_node;
    // Declared before m_position so that it is destroyed after it, and the position never outlasts
    // its container.
    Aerie::StrongPtr<Aerie::IValue> m_container;
    Aerie::ValueIterator m_position;
};

static_assert(sizeof(AerieValueIterator) <= 64, "walking a tree should not allocate");
static_assert(alignof(AerieValueIterator) <= alignof(void*), "the iterator's storage is pointer-aligned");
} // namespace

// ---------------------------------------------------------------------------------------------------
// Construction and bridging

AerieValue::AerieValue() : m_value(Aerie::StrongPtr<Aerie::IValue>::Adopt(Aerie::CreateValue())) {}

// Adds a reference of its own, unlike the default constructor, which adopts the one CreateValue
// hands over.
AerieValue::AerieValue(Aerie::IValue* value)
    : m_value(value ? value : static_cast<Aerie::IValue*>(&Aerie::NullJsonValue::Instance()))
{
}

AerieValue::~AerieValue() {}

const void* AerieValue::_GetLibraryTag() const
{
    return &s_libraryTag;
}

// A null result covers both a null handle and a foreign node, so callers that treat a null handle
// as a null value must test for it beforehand. The tag is compared by address, and the cast is
// valid only after it matches.
const Aerie::IValue* AerieValue::ClientValueOf(const SmartConstValue& value)
{
    const IValue* node = value.GetPtr();
    if (!node || node->_GetLibraryTag() != &s_libraryTag)
        return nullptr;
    return static_cast<const AerieValue*>(node)->m_value.Get();
}

SmartValue AerieValue::Wrap(Aerie::IValue* value)
{
    return SmartValue(new AerieValue(value));
}

// The client's factories hand over one reference, which the new node's own reference replaces.
SmartValue AerieValue::Take(Aerie::IValue* created)
{
    // Wrapping comes before releasing: the count goes from 1 to 2 and back to 1, where the reverse
    // order would drop it to 0 and destroy the value. A null result wraps the shared null and has
    // no reference to give back.
    SmartValue node = Wrap(created);
    if (created)
        created->Release();
    return node;
}

SmartConstValue AerieValue::GetNullValue() const
{
    return SmartConstValue(new AerieValue(m_value->Null()));
}

SmartValue AerieValue::CreateValue() const
{
    return Take(m_value->CreateValue());
}

SmartValue AerieValue::CreateCopy() const
{
    return Take(m_value->CreateCopy());
}

// ---------------------------------------------------------------------------------------------------
// Readings and member access

const char* AerieValue::AsSizedString(unsigned& length) const
{
    uint32_t size = 0;
    const char* text = m_value->AsSizedString(&size);
    length = size;
    return text;
}

SmartConstValue AerieValue::GetMemberName(unsigned index) const
{
    // Arrays have a size too, so the kind is tested as well as the range. With four members, index
    // 4 already gives the null node.
    if (!m_value->IsObject() || index >= m_value->Size())
        return GetNullValue();
    return Wrap(Mutable()->GetMemberName(index));
}

SmartValue AerieValue::GetMember(const char* name)
{
    return Wrap(m_value->GetMember(name));
}

SmartValue AerieValue::GetMember(int index)
{
    // Index 2 on a number turns it into an array of three, the first two elements null.
    return Wrap(m_value->GetMember(static_cast<int32_t>(index)));
}

SmartValue AerieValue::GetMemberAt(unsigned index)
{
    return Wrap(m_value->GetMemberAt(index));
}

SmartConstValue AerieValue::GetMember(const char* name) const
{
    // The accessor below would add a missing name, so presence is settled first; this also screens
    // out a null name.
    if (!HasMember(name))
        return GetNullValue();
    return Wrap(Mutable()->GetMember(name));
}

SmartConstValue AerieValue::GetMember(int index) const
{
    // For arrays this also rejects negative indexes, which the unsigned cast below would turn into
    // huge ones: -1 would become 4294967295.
    if (!HasMember(index))
        return GetNullValue();
    // An array's member by index is its element; an object's is the member keyed by the number's text.
    if (m_value->IsArray())
        return Wrap(Mutable()->GetAt(static_cast<uint32_t>(index)));
    return Wrap(Mutable()->GetMember(static_cast<int32_t>(index)));
}

SmartConstValue AerieValue::GetMemberAt(unsigned index) const
{
    if (!(m_value->IsArray() || m_value->IsObject()) || index >= m_value->Size())
        return GetNullValue();
    return Wrap(Mutable()->GetAt(index));
}

// ---------------------------------------------------------------------------------------------------
// Edits

void AerieValue::PushBack(const SmartConstValue& value)
{
    // A null handle appends a null element, whereas a foreign node appends nothing.
    if (!value.GetPtr())
    {
        m_value->PushBack(*m_value->Null());
        return;
    }
    if (const Aerie::IValue* client = ClientValueOf(value))
        m_value->PushBack(*client);
}

IValue& AerieValue::operator=(const char* text)
{
    *m_value = text;
    return *this;
}

IValue& AerieValue::operator=(int number)
{
    *m_value = static_cast<int32_t>(number);
    return *this;
}

IValue& AerieValue::operator=(unsigned number)
{
    *m_value = static_cast<uint32_t>(number);
    return *this;
}

IValue& AerieValue::operator=(double number)
{
    *m_value = number;
    return *this;
}

IValue& AerieValue::operator=(float number)
{
    *m_value = static_cast<double>(number);
    return *this;
}

IValue& AerieValue::operator=(bool flag)
{
    *m_value = flag;
    return *this;
}

// Copies the other value's content, so later edits to the source don't show here. A null handle
// writes null; a foreign node leaves the old value in place.
IValue& AerieValue::operator=(const SmartConstValue& value)
{
    if (!value.GetPtr())
        m_value->Assign(*m_value->Null());
    else if (const Aerie::IValue* client = ClientValueOf(value))
        m_value->Assign(*client);
    return *this;
}

bool AerieValue::operator==(const SmartConstValue& other) const
{
    // Must precede the tag check, which would make a null handle look foreign and so unequal even
    // to null. A foreign node never compares equal, whatever it holds.
    if (!other.GetPtr())
        return m_value->IsNull();
    const Aerie::IValue* client = ClientValueOf(other);
    return client && *m_value == *client;
}

// ---------------------------------------------------------------------------------------------------
// Iteration

ValueIterator<SmartValue> AerieValue::Begin() const
{
    // This local ends with the call, so the returned iterator depends on a copy of it, container
    // reference included.
    const AerieValueIterator start(this, m_value->Begin());
    return ValueIterator<SmartValue>(&start);
}

ValueIterator<SmartValue> AerieValue::End() const
{
    const AerieValueIterator end(this, m_value->End());
    return ValueIterator<SmartValue>(&end);
}

} // namespace Plinth
