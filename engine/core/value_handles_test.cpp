/*
 * Checks that value handles and iterator handles share, repoint, write, copy and release the nodes
 * behind them. TestNode counts live nodes in g_nodesAlive and TestIterator counts live iterators
 * in g_iteratorsAlive; the fixture expects both at zero once a test's local handles are gone.
 * Tests grow a tree by indexing a writable handle, since TestNode adds a member when a writable
 * lookup by name misses, and then read it back through other handles. The iterator tests wrap
 * TestIterator objects of two sizes in ValueIterator and walk the same members with both.
 */
#include "engine/core/value_handles.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

using namespace Plinth;

namespace
{
// Besides counting, its address is the library tag of TestNode, so it must remain one object for
// the whole file.
int g_nodesAlive = 0;
int g_iteratorsAlive = 0;

// A deliberately small node library: null, integer, text or an object with named members. Enough to
// watch the handles forward, share and stay null-safe without the real tree behind them.
class TestNode : public IValue
{
public:
    enum Kind
    {
        Null,
        Int,
        Text,
        Object,
    };

    TestNode() { ++g_nodesAlive; }
    // Delegates to the default constructor so that the node is counted once, matching the one
    // decrement in the destructor.
    explicit TestNode(int number) : TestNode() { *this = number; }
    ~TestNode() override { --g_nodesAlive; }

    // Identifies nodes of this type by address. Assignment compares tags before it downcasts an
    // IValue to TestNode.
    const void* _GetLibraryTag() const override { return &g_nodesAlive; }
    SmartConstValue GetNullValue() const override { return SmartConstValue(new TestNode); }
    SmartValue CreateValue() const override { return SmartValue(new TestNode); }
    // Gives a separate tree: CopyFrom clones the members as well, so later writes to either side
    // stay there.
    SmartValue CreateCopy() const override
    {
        TestNode* copy = new TestNode;
        copy->CopyFrom(*this);
        return SmartValue(copy);
    }

    bool IsNull() const override { return m_kind == Null; }
    bool IsBool() const override { return false; }
    bool IsNumber() const override { return m_kind == Int; }
    bool IsString() const override { return m_kind == Text; }
    bool IsArray() const override { return false; }
    bool IsObject() const override { return m_kind == Object; }

    const char* AsSizedString(unsigned& length) const override
    {
        length = static_cast<unsigned>(m_text.size());
        return m_text.c_str();
    }
    const char* AsString(const char* def) const override { return m_kind == Text ? m_text.c_str() : def; }
    int AsInt(int def) const override { return m_kind == Int ? m_number : def; }
    unsigned AsUInt(unsigned def) const override
    {
        return m_kind == Int ? static_cast<unsigned>(m_number) : def;
    }
    float AsFloat(float def) const override { return m_kind == Int ? static_cast<float>(m_number) : def; }
    double AsDouble(double def) const override { return m_kind == Int ? m_number : def; }
    bool AsBool(bool def) const override { return m_kind == Int ? m_number != 0 : def; }

    // Builds a new text node on each call, so the handle owns its own copy of the name and does
    // not point into m_members.
    SmartConstValue GetMemberName(unsigned index) const override
    {
        if (index >= m_members.size())
            return GetNullValue();
        TestNode* name = new TestNode;
        *name = m_members[index].first.c_str();
        return SmartConstValue(name);
    }
    // A miss is a write here: the node becomes an object and gains a null member under that name.
    // The returned handle points at the stored node, so root["a"]["b"] = 7 creates "a", then "b",
    // and sets the number in the tree.
    SmartValue GetMember(const char* name) override
    {
        for (auto& member : m_members)
        {
            if (member.first == name)
                return SmartValue(member.second.GetPtr());
        }
        m_kind = Object;
        m_members.emplace_back(name, new TestNode);
        return SmartValue(m_members.back().second.GetPtr());
    }
    // A negative index turns into a very large unsigned value, so the single bounds check in
    // GetMemberAt rejects it too.
    SmartValue GetMember(int index) override { return GetMemberAt(static_cast<unsigned>(index)); }
    SmartValue GetMemberAt(unsigned index) override
    {
        // Out of range gives a handle without a node, unlike the const overload, which gives a
        // null node. Iterators depend on this when they are read past the end.
        return index < m_members.size() ? SmartValue(m_members[index].second.GetPtr()) : SmartValue();
    }
    // Must not change the tree, so a miss answers with a detached null node instead of adding a
    // member.
    SmartConstValue GetMember(const char* name) const override
    {
        for (const auto& member : m_members)
        {
            if (member.first == name)
                return SmartConstValue(member.second.GetPtr());
        }
        return GetNullValue();
    }
    SmartConstValue GetMember(int index) const override { return GetMemberAt(static_cast<unsigned>(index)); }
    SmartConstValue GetMemberAt(unsigned index) const override
    {
        return index < m_members.size() ? SmartConstValue(m_members[index].second.GetPtr()) : GetNullValue();
    }
    int GetMemberCount() const override { return static_cast<int>(m_members.size()); }

    // Array appends do nothing, as this node type has no array kind.
    void PushBack(const char*) override {}
    void PushBack(int) override {}
    void PushBack(unsigned) override {}
    void PushBack(double) override {}
    void PushBack(float) override {}
    void PushBack(bool) override {}
    void PushBack(const SmartConstValue&) override {}
    void PushBack(const SmartValue&) override {}
    void SetSizedString(const char* text, unsigned length) override
    {
        Reset(Text);
        m_text.assign(text, length);
    }

    IValue& operator=(const char* text) override
    {
        Reset(Text);
        m_text = text;
        return *this;
    }
    IValue& operator=(int number) override
    {
        Reset(Int);
        m_number = number;
        return *this;
    }
    // The other number types are stored as int, so a fraction is cut off: 1.5 becomes 1. A bool
    // becomes 1 or 0.
    IValue& operator=(unsigned number) override { return *this = static_cast<int>(number); }
    IValue& operator=(double number) override { return *this = static_cast<int>(number); }
    IValue& operator=(float number) override { return *this = static_cast<int>(number); }
    IValue& operator=(bool flag) override { return *this = flag ? 1 : 0; }
    IValue& operator=(const SmartValue& value) override { return *this = SmartConstValue(value); }
    // Copies content into this node and keeps its identity, so existing handles to it see the new
    // value. A handle without a node clears it to null; assigning a node to itself, or a node with
    // a different library tag, changes nothing.
    IValue& operator=(const SmartConstValue& value) override
    {
        const IValue* other = value.GetPtr();
        if (!other)
            Reset(Null);
        else if (other != this && other->_GetLibraryTag() == _GetLibraryTag())
            CopyFrom(static_cast<const TestNode&>(*other));
        return *this;
    }

    bool operator==(const SmartConstValue& other) const override
    {
        // Equal means the same node or two integers of the same value. Two separate text nodes
        // differ even when their text matches.
        return other.GetPtr() == this || (other.IsNumber() && m_kind == Int && other.AsInt(0) == m_number);
    }

    SmartValue operator[](const char* name) override { return GetMember(name); }
    SmartValue operator[](int index) override { return GetMember(index); }
    SmartConstValue operator[](const char* name) const override { return GetMember(name); }
    SmartConstValue operator[](int index) const override { return GetMember(index); }

    // Being const, this picks the const lookup and adds nothing. A member that exists but is null
    // counts as absent here, while HasIndex looks only at the position.
    bool HasMember(const char* name) const override { return !GetMember(name).IsNull(); }
    bool HasMember(int index) const override { return HasIndex(static_cast<unsigned>(index)); }
    bool HasIndex(unsigned index) const override { return index < m_members.size(); }

    ValueIterator<SmartValue> Begin() const override;
    ValueIterator<SmartValue> End() const override;

private:
    // Clears every payload, not just the one for the new kind, so no members or text survive a
    // change of kind.
    void Reset(Kind kind)
    {
        m_kind = kind;
        m_members.clear();
        m_text.clear();
        m_number = 0;
    }
    // Recursive deep copy. Each member gets a new node, because sharing the SmartPtr would let a
    // write to the copy show up in the original.
    void CopyFrom(const TestNode& other)
    {
        Reset(other.m_kind);
        m_number = other.m_number;
        m_text = other.m_text;
        for (const auto& member : other.m_members)
        {
            TestNode* copy = new TestNode;
            copy->CopyFrom(*member.second);
            m_members.emplace_back(member.first, copy);
        }
    }

    Kind m_kind = Null;
    int m_number = 0;
    std::string m_text;
    // Insertion order is the member index and the iteration order. Growing the vector moves the
    // pointers but not the nodes, so member handles stay valid.
    std::vector<std::pair<std::string, SmartPtr<TestNode>>> m_members;
};

// Walks the members by position. Padding grows it past the handle's in-place storage on demand.
template <unsigned Padding>
class TestIterator : public IValueIterator
{
public:
    TestIterator(const TestNode* node, unsigned position) : m_node(node), m_position(position)
    {
        ++g_iteratorsAlive;
        std::memset(m_padding, 0xA5, sizeof(m_padding));
    }
    // Delegates to the counting constructor. An implicit copy would skip the increment while the
    // destructor still decrements, leaving the count below zero.
    TestIterator(const TestIterator& other) : TestIterator(other.m_node.GetPtr(), other.m_position) {}
    ~TestIterator() override { --g_iteratorsAlive; }

    // Constructs a copy in memory supplied by the caller, which needs at least GetSize() bytes and
    // must run the destructor itself.
    IValueIterator* CopyTo(void* storage) const override { return new (storage) TestIterator(*this); }
    unsigned GetSize() const override { return sizeof(TestIterator); }
    const IValue* GetContainer() const override { return m_node.GetPtr(); }
    unsigned GetPosition() const override { return m_position; }
    void Next() override { ++m_position; }
    SmartValue GetValue() const override
    {
        // The iterator holds a const node, but its interface hands out writable handles. The cast
        // selects the non-const GetMemberAt, which returns the stored member, so writes reach the
        // tree.
        return const_cast<TestNode*>(m_node.GetPtr())->GetMemberAt(m_position);
    }
    SmartConstValue GetKey() const override { return m_node->GetMemberName(m_position); }

private:
    SmartPtr<const TestNode> m_node;
    unsigned m_position;
    unsigned char m_padding[Padding + 1];
};

using SmallIterator = TestIterator<8>;
using LargeIterator = TestIterator<200>;
// WalkNames expects the small iterator inside the handle and the large one outside it, so the two
// sizes must stay on either side of this limit.
static_assert(sizeof(SmallIterator) <= 64 && sizeof(LargeIterator) > 64);

ValueIterator<SmartValue> TestNode::Begin() const
{
    // This local is destroyed on return, so the handle has to hold its own copy and not the
    // pointer.
    SmallIterator start(this, 0);
    return ValueIterator<SmartValue>(&start);
}

ValueIterator<SmartValue> TestNode::End() const
{
    // The end position is fixed when End is called; members added later lie beyond it.
    SmallIterator end(this, static_cast<unsigned>(m_members.size()));
    return ValueIterator<SmartValue>(&end);
}

class ValueHandlesTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The counters are global and are not reset, so a leak in one test also makes the later
        // tests of this fixture fail.
        EXPECT_EQ(0, g_nodesAlive) << "a handle leaked or over-released its node";
        EXPECT_EQ(0, g_iteratorsAlive) << "an iterator object was not destroyed exactly once";
    }
};

// Takes either handle type. The defaults passed in are mostly distinctive values such as 7 and 8u,
// so a handle that answered zero instead of the given default would be noticed.
template <typename Handle>
void ExpectNeutral(const Handle& handle)
{
    EXPECT_EQ(nullptr, handle.GetPtr());
    EXPECT_TRUE(handle.IsNull());
    EXPECT_FALSE(handle.IsBool());
    EXPECT_FALSE(handle.IsNumber());
    EXPECT_FALSE(handle.IsString());
    EXPECT_FALSE(handle.IsArray());
    EXPECT_FALSE(handle.IsObject());
    EXPECT_EQ(0, handle.GetMemberCount());
    EXPECT_EQ(7, handle.AsInt(7));
    EXPECT_EQ(8u, handle.AsUInt(8u));
    EXPECT_EQ(2.5f, handle.AsFloat(2.5f));
    EXPECT_TRUE(handle.AsBool(true));
    EXPECT_STREQ("fallback", handle.AsString("fallback"));
    EXPECT_FALSE(handle.HasMember("a"));
    EXPECT_EQ(nullptr, handle.CreateValue().GetPtr());
    EXPECT_EQ(nullptr, handle.CreateCopy().GetPtr());
    EXPECT_EQ(nullptr, handle.GetMemberName(0).GetPtr());
}

TEST_F(ValueHandlesTest, HandlesWithoutANodeAnswerNeutrallyAllTheWayDown)
{
    const SmartConstValue constant;
    ExpectNeutral(constant);
    // Each lookup on a handle without a node must give another such handle, so that chains of any
    // depth need no check in between.
    ExpectNeutral(constant["settings"]);
    ExpectNeutral(constant.GetMember("settings").GetMember("volume"));
    ExpectNeutral(constant[3][0]);
    ExpectNeutral(constant.GetMemberAt(0).GetMember(1));

    SmartValue writable;
    ExpectNeutral(writable);
    ExpectNeutral(writable["settings"]["volume"]);
    // Writes through a null handle have nowhere to go and must not fail.
    writable = 5;
    writable = "text";
    writable = true;
    writable["a"] = 1.5;
    writable = SmartConstValue();
    ExpectNeutral(writable);
}

TEST_F(ValueHandlesTest, HandlesForwardToTheNodeAndMissingMembersAreNullNodes)
{
    SmartValue root(new TestNode);
    // Indexing adds the member and makes root an object; assigning to the returned temporary then
    // sets the new node to 80.
    root["volume"] = 80;
    root["name"] = "runner";
    const SmartConstValue view(root);

    EXPECT_TRUE(view.IsObject());
    EXPECT_EQ(2, view.GetMemberCount());
    EXPECT_TRUE(view.HasMember("volume"));
    EXPECT_EQ(80, view["volume"].AsInt(0));
    EXPECT_EQ(80u, view.GetMember("volume").AsUInt(0));
    EXPECT_EQ(80.0f, view.GetMemberAt(0).AsFloat(0.0f));
    EXPECT_TRUE(view["volume"].AsBool(false));
    EXPECT_STREQ("runner", view["name"].AsString(nullptr));
    // Index 1 is "name" because it was added second.
    EXPECT_STREQ("name", view.GetMemberName(1).AsString(nullptr));
    // A member of a kind the conversion does not read falls back to the default.
    EXPECT_EQ(-1, view["name"].AsInt(-1));

    // A missing member is a node (not a null handle) that reads as null, and so are its members.
    const SmartConstValue missing = view["missing"];
    EXPECT_NE(nullptr, missing.GetPtr());
    EXPECT_TRUE(missing.IsNull());
    EXPECT_TRUE(missing["deeper"].IsNull());
    EXPECT_EQ(3, missing.AsInt(3));
    EXPECT_FALSE(view.HasMember("missing")) << "reading through a const handle must not add members";
}

TEST_F(ValueHandlesTest, CopiesShareTheNodeSoAChangeIsSeenThroughEveryHandle)
{
    SmartValue first(new TestNode(1));
    SmartValue second = first;
    SmartConstValue reader = second;
    SmartConstValue rebound;
    rebound.SetPtr(reader);
    EXPECT_EQ(first.GetPtr(), second.GetPtr());
    EXPECT_EQ(first.GetPtr(), rebound.GetPtr());
    // The four owners are first, second, reader and rebound. GetPtr returns a plain pointer and
    // adds none.
    EXPECT_EQ(4u, first.GetPtr()->GetRefCount());

    // Assigning a plain value writes into the shared node and does not repoint second, so the
    // other three handles read 42.
    second = 42;
    EXPECT_EQ(42, first.AsInt(0));
    EXPECT_EQ(42, reader.AsInt(0));
    EXPECT_EQ(42, rebound.AsInt(0));

    first = "changed";
    EXPECT_STREQ("changed", rebound.AsString(nullptr));
}

TEST_F(ValueHandlesTest, HandlesKeepTheirNodeAliveUntilTheLastOneGoes)
{
    SmartConstValue survivor;
    {
        SmartValue owner(new TestNode(5));
        // A const handle is repointed by assignment, so survivor becomes a second owner of the
        // node and keeps it when owner goes.
        survivor = owner;
        EXPECT_EQ(1, g_nodesAlive);
    }
    EXPECT_EQ(1, g_nodesAlive);
    EXPECT_EQ(5, survivor.AsInt(0));
    survivor = SmartConstValue();
    EXPECT_EQ(0, g_nodesAlive);

    // A member handle outlives the tree it came from.
    SmartValue member;
    {
        SmartValue root(new TestNode);
        // member has no node yet and is repointed to the newly created child. The next line writes
        // 9 into that child, which remains after root and its node are gone.
        member = root["kept"];
        member = 9;
    }
    EXPECT_EQ(9, member.AsInt(0));
}

TEST_F(ValueHandlesTest, DeepCopiesAndNewValuesAreIndependentNodes)
{
    SmartValue root(new TestNode);
    root["a"] = 1;
    SmartValue copy = root.CreateCopy();
    // CreateValue gives an empty node of the same library, reached here through a const handle;
    // nothing of root's content comes along.
    SmartValue fresh = SmartConstValue(root).CreateValue();
    copy["a"] = 2;

    EXPECT_EQ(1, root["a"].AsInt(0));
    EXPECT_EQ(2, copy["a"].AsInt(0));
    EXPECT_TRUE(fresh.IsNull());
    EXPECT_NE(root.GetPtr(), fresh.GetPtr());
}

TEST_F(ValueHandlesTest, AssigningAHandleVariableRepointsItButATemporaryHandleWrites)
{
    SmartValue root(new TestNode);
    root["a"]["b"] = 7;
    root["other"] = 3;

    // Walking down re-points the variable and leaves the tree as it was.
    SmartValue cursor = root;
    // Had this written instead, the root node would have taken over the content of "a" and lost
    // "other", which the checks below would catch.
    cursor = cursor["a"];
    cursor = cursor["b"];
    EXPECT_EQ(7, cursor.AsInt(0));
    EXPECT_EQ(3, root["other"].AsInt(0));
    EXPECT_EQ(7, root["a"]["b"].AsInt(0));

    // Member access returns a temporary: assigning to it writes a copy of the value into the member.
    SmartValue source(new TestNode(11));
    // Indexing first creates "copied" as a null node, then the node's own assignment copies 11
    // into it, so the two nodes stay distinct.
    root["copied"] = source;
    EXPECT_EQ(11, root["copied"].AsInt(0));
    EXPECT_NE(source.GetPtr(), root["copied"].GetPtr());
    source = 12; // the copy does not follow the source
    EXPECT_EQ(11, root["copied"].AsInt(0));

    // A SmartConstValue is a value to write, whether the target is a variable or a temporary.
    SmartValue target = root["other"];
    // target shares the node of "other", so writing 12 through it must show up in the tree.
    target = SmartConstValue(source);
    EXPECT_EQ(12, root["other"].AsInt(0));
}

template <typename Iterator>
std::vector<std::string> WalkNames(const TestNode& node, bool large)
{
    std::vector<std::string> names;
    Iterator startObject(&node, 0);
    Iterator endObject(&node, static_cast<unsigned>(node.GetMemberCount()));
    ValueIterator<SmartValue> it(&startObject);
    const ValueIterator<SmartValue> end(&endObject);
    const unsigned char* self = reinterpret_cast<const unsigned char*>(&it);
    const unsigned char* held = reinterpret_cast<const unsigned char*>(it.GetIterator());
    // Tells where the iterator object lives: an address within the bytes of the handle itself
    // means in-place storage, any other means a separate allocation.
    const bool inPlace = held >= self && held < self + sizeof(it);
    EXPECT_EQ(!large, inPlace);
    // Names come from GetKey and numbers from the dereferenced handle, giving entries such as
    // "x=1". A member that is not a number would show as -1.
    for (; it != end; ++it)
        names.push_back(it.GetIterator()->GetKey().AsString("") + std::string("=") +
                        std::to_string((*it).AsInt(-1)));
    EXPECT_TRUE((*it).IsNull()) << "past the end reads as a null handle";
    return names;
}

TEST_F(ValueHandlesTest, IteratorsWalkMembersWithTheObjectInPlaceOrOnTheHeap)
{
    SmartValue root(new TestNode);
    root["x"] = 1;
    root["y"] = 2;
    // The cast is valid because root was created from a TestNode just above, and root keeps that
    // node alive during both walks.
    const TestNode& node = static_cast<const TestNode&>(*root.GetPtr());
    const std::vector<std::string> expected = {"x=1", "y=2"};
    EXPECT_EQ(expected, WalkNames<SmallIterator>(node, false));
    EXPECT_EQ(expected, WalkNames<LargeIterator>(node, true));

    // Through the node interface, and with copies that move on their own.
    ValueIterator<SmartValue> it = root.GetPtr()->Begin();
    ValueIterator<SmartValue> copy = it;
    ++copy;
    EXPECT_EQ(1, (*it).AsInt(0));
    EXPECT_EQ(2, (*copy).AsInt(0));
    EXPECT_NE(it.GetIterator(), copy.GetIterator());
    // Assignment takes over the position of copy, which is 1. One more step reaches 2, the member
    // count, and so equals End.
    it = copy;
    EXPECT_TRUE(it == copy);
    ++it;
    EXPECT_TRUE(it == root.GetPtr()->End());

    // Writes through the iterator's handle reach the tree.
    *root.GetPtr()->Begin() = 100;
    EXPECT_EQ(100, root["x"].AsInt(0));
}

TEST_F(ValueHandlesTest, EmptyIteratorsAreEqualOnlyToEachOther)
{
    SmartValue root(new TestNode);
    const ValueIterator<SmartValue> empty;
    const ValueIterator<SmartValue> alsoEmpty(nullptr);
    EXPECT_EQ(nullptr, empty.GetIterator());
    EXPECT_TRUE(empty == alsoEmpty);
    // An iterator over an empty node still has an iterator object, so it differs from a handle
    // that has none.
    EXPECT_FALSE(empty == root.GetPtr()->Begin());
    EXPECT_TRUE((*empty).IsNull());
    ValueIterator<SmartValue> stepped;
    // Stepping without an iterator object must do nothing and leave the handle empty.
    ++stepped;
    EXPECT_TRUE(stepped == empty);
    // An empty node's walk is over before it starts.
    EXPECT_TRUE(root.GetPtr()->Begin() == root.GetPtr()->End());
}
} // namespace
