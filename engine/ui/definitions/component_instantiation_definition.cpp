/*
 * Builds, links, searches, copies and frees the tree of component descriptions that components are
 * later made from. LoadFromSerializedData reads a flat list of packets through DeserializePacket
 * and only then links the entries by parent index, because a packet may name a parent that comes
 * later. Children form a doubly linked sibling list with a pointer to each end, and the attach,
 * insert and detach methods keep those pointers in step. A parent owns its children, while a
 * detached node belongs to whoever detached it. Style lookup and saved-state notices go through
 * two function pointers shared by all definitions, and either may be null.
 */
#include "engine/ui/definitions/component_instantiation_definition.h"

#include "engine/ui/core/component_definition.h"
#include "engine/ui/core/component_screen.h"
#include "engine/ui/core/component_type_info.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/definitions/serialized_component_loaded_data_parser.h"
#include "engine/ui/definitions/serialized_screen_file.h"

namespace Plinth
{
namespace
{
ComponentInstantiationDefinition::StyleResolver s_styleResolver = nullptr;
ComponentInstantiationDefinition::SavedStateListener s_savedStateListener = nullptr;

// Null when no manager is current. A definition can still be made then, but GetPropertyType
// answers UIPT_Invalid for it.
ComponentDefinition* LoadTemplate(const AsciiString& typeName)
{
    UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    return manager ? manager->LoadComponentDefinitionXML(typeName) : nullptr;
}

// Whether the builder filed for the type makes screens; false when no builder is filed.
bool TypeIsScreen(const AsciiString& typeName)
{
    const GameCore::Entities::IEntityBuilder* builder = Lattice::ComponentBuilderManager::GetInstance().GetBuilder(typeName);
    return builder && builder->GetTypeInfo() && builder->GetTypeInfo()->GetInheritsFrom(&ComponentScreen::TypeInfo);
}

void NotifySavedState(ComponentInstantiationDefinition* screen)
{
    if (s_savedStateListener)
        s_savedStateListener(screen);
}
} // namespace

// Unlinks itself first, so deleting a node in the middle of a tree leaves no dangling pointer in
// its parent or siblings.
ComponentInstantiationDefinition::~ComponentInstantiationDefinition()
{
    if (m_parent)
        DetachFromParent();
    // Without recursion: a file can link its components into a chain as long as the file allows,
    // deeper than the stack would take.
    std::vector<ComponentInstantiationDefinition*> pending;
    TakeChildren(pending);
    while (!pending.empty())
    {
        ComponentInstantiationDefinition* definition = pending.back();
        pending.pop_back();
        // The children move to the worklist before the delete, so the destructor that runs next
        // finds no parent and no children and returns without going deeper. With children A
        // (holding a1) and B, the list goes from B, A to B, a1 and then B, freeing A, a1 and B in
        // that order.
        definition->TakeChildren(pending);
        delete definition;
    }
}

void ComponentInstantiationDefinition::TakeChildren(std::vector<ComponentInstantiationDefinition*>& out)
{
    // Last first, so that the worklist frees first to last.
    for (ComponentInstantiationDefinition* child = m_lastChild; child;)
    {
        // Read before the links are cleared, since the next line wipes the pointer the loop needs
        // to go on.
        ComponentInstantiationDefinition* previous = child->m_previousSibling;
        child->m_parent = child->m_previousSibling = child->m_nextSibling = nullptr;
        out.push_back(child);
        child = previous;
    }
    m_firstChild = m_lastChild = nullptr;
}

// The screen flag given to the constructor does not last: LoadTypeTemplate sets it again from the
// builder filed for the type. The caller owns the result.
ComponentInstantiationDefinition* ComponentInstantiationDefinition::NewScreen()
{
    ComponentInstantiationDefinition* definition = new ComponentInstantiationDefinition(true);
    definition->m_typeName = ComponentScreen::TypeInfo.GetName().GetValue();
    definition->LoadTypeTemplate();
    return definition;
}

void ComponentInstantiationDefinition::SetStyleResolver(StyleResolver resolver) { s_styleResolver = resolver; }
void ComponentInstantiationDefinition::SetSavedStateListener(SavedStateListener listener)
{
    s_savedStateListener = listener;
}

void ComponentInstantiationDefinition::SetTypeName(const AsciiString& name)
{
    m_typeName = name;
    // Must follow the assignment, because the template and the screen flag are looked up from
    // m_typeName.
    LoadTypeTemplate();
}

// The result tells whether the type is a screen, not whether a template was found: an ordinary
// type with a valid template also gives false. An empty type name drops the template and the
// screen flag of an earlier type.
bool ComponentInstantiationDefinition::LoadTypeTemplate()
{
    if (m_typeName.GetValue().GetLength() == 0)
    {
        m_componentDefinition = nullptr;
        m_isScreen = 0;
        return false;
    }
    m_componentDefinition = LoadTemplate(m_typeName.GetValue());
    m_isScreen = TypeIsScreen(m_typeName.GetValue()) ? 1 : 0;
    return m_isScreen == 1;
}

bool ComponentInstantiationDefinition::LoadFromSerializedData(Lattice::Serialization::SerializedScreenFileReader& reader)
{
    using namespace Lattice::Serialization;
    if (reader.GetFileVersion() != 0)
        return false;
    SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    if (!loader.LoadHeader(reader))
        return false;
    // Stored before the component list is read, so the size stays changed even when a later step
    // fails.
    m_workspaceSize[0] = loader.GetHeader().m_workspaceWidth;
    m_workspaceSize[1] = loader.GetHeader().m_workspaceHeight;
    loader.Init(&LoadTemplate);
    if (!loader.ReadComponentListHeader(reader))
        return false;
    const unsigned int count = loader.GetBody().m_componentCount;
    if (count == 0)
    {
        // An empty list counts as success. The definition keeps its type and children, and only
        // the workspace size has been taken from the file.
        loader.ReadEndWord(reader);
        return true;
    }
    // Gives the root the file's version whatever its type. DeserializePacket sets the version only
    // on entries whose type is a screen.
    m_version = SerializedComponentLoadedDataParser::Convert(loader.GetBody().m_screenVersion);

    // The format has no packet lengths: after a packet that fails nothing can be framed, so reading
    // stops there. Only packets read before it take part in the tree.
    std::vector<ComponentInstantiationDefinition*> entries(count, nullptr);
    std::vector<int> parents(count, -1);
    // Entry 0 is this definition, which the caller owns. The linking and deleting loops below
    // therefore start at 1.
    entries[0] = this;
    unsigned int read = 0;
    bool complete = true;
    while (read < count)
    {
        if (read > 0)
            entries[read] = New();
        int parent = -1;
        const PacketResult result = entries[read]->DeserializePacket(reader, parent);
        // A refused packet gets no parent but keeps its slot, so later indices still match the
        // file. If entry 2 is refused and entry 3 names 2 as parent, 3 is linked under 2 and both
        // are deleted at the end.
        parents[read] = result == PacketRead ? parent : -1;
        // Counted before the result is examined, so that an entry whose packet failed is within
        // the range that gets cleaned up.
        ++read;
        if (result == PacketRead)
            continue;
        complete = false;
        if (result == PacketUnframed)
            break;
    }
    // A link must name a packet read before the failure, never the root's own entry as a child,
    // the packet itself or one of its descendants.
    for (unsigned int i = 1; i < read; ++i)
    {
        const int parent = parents[i];
        // The sign test comes first, as a negative index cast to unsigned would turn into a huge
        // one. With 4 entries read, parents 0 to 3 pass, and -1 or 4 leaves the entry unlinked.
        if (parent < 0 || static_cast<unsigned int>(parent) >= read)
            continue;
        ComponentInstantiationDefinition* target = entries[static_cast<unsigned int>(parent)];
        // Only an entry that already has children can close a cycle; files written in tree order
        // never take this walk.
        if (entries[i]->m_firstChild != nullptr && entries[i]->Contains(target))
            continue;
        if (target == entries[i])
            continue;
        target->AttachChildToEnd(entries[i]);
    }
    // Entries left unlinked go with everything linked under them.
    std::vector<ComponentInstantiationDefinition*> unlinked;
    // Collected in full before anything is deleted. Deleting an entry frees its whole subtree, and
    // those nodes are in this list too, so testing m_parent while deleting would read freed
    // memory. No collected entry has a parent, so none lies under another and each is freed once.
    for (unsigned int i = 1; i < read; ++i)
    {
        if (entries[i]->m_parent == nullptr)
            unlinked.push_back(entries[i]);
    }
    for (ComponentInstantiationDefinition* entry : unlinked)
        delete entry;
    loader.ReadEndWord(reader);
    return complete;
}

bool ComponentInstantiationDefinition::Deserialize_Internal(Lattice::Serialization::SerializedScreenFileReader& reader,
                                                            int& parentIndex)
{
    return DeserializePacket(reader, parentIndex) == PacketRead;
}

ComponentInstantiationDefinition::PacketResult
ComponentInstantiationDefinition::DeserializePacket(Lattice::Serialization::SerializedScreenFileReader& reader,
                                                    int& parentIndex)
{
    using namespace Lattice::Serialization;
    // Set before anything can fail, so a caller never sees a stale index after a failure.
    parentIndex = -1;
    SerializedPacketComponent packet;
    if (!packet.Read(reader))
        return PacketUnframed;
    const SerializedLoaderPacket& loader = reader.GetLoaderPacket();
    // Checked before any member is written, which leaves a refused definition unchanged, and
    // before the name is dereferenced below. With 3 templates, index 2 is accepted and 3 is
    // refused.
    if (packet.m_body.m_templateIndex >= loader.GetTemplateCount())
        return PacketRefused;
    m_isTemplateChild = packet.m_header.m_isTemplateChild.GetWord() != 0 ? 1 : 0;
    m_typeName = *loader.GetTemplateName(packet.m_body.m_templateIndex);
    m_componentDefinition = loader.GetComponentTemplateAt(packet.m_body.m_templateIndex);
    if (TypeIsScreen(m_typeName.GetValue()))
    {
        m_isScreen = 1;
        m_version = SerializedComponentLoadedDataParser::Convert(loader.GetBody().m_screenVersion);
    }
    else
    {
        m_isScreen = 0;
    }
    SerializedComponentLoadedDataParser::DeserializeString(loader, packet.m_body.m_id, m_id);
    SerializedComponentLoadedDataParser::DeserializeString(loader, packet.m_body.m_style, m_style);
    SerializedComponentLoadedDataParser::DeserializePropertyMaps(*this, loader, packet);
    SerializedComponentLoadedDataParser::DeserializeAnimations(*this, loader, packet);
    SerializedComponentLoadedDataParser::DeserializeEvents(*this, loader, packet);
    SerializedComponentLoadedDataParser::DeserializeStates(*this, loader, packet);
    SerializedComponentLoadedDataParser::DeserializeDataBindings(*this, loader, packet);
    // Passed on as the file gives it. Checking the range and looking for cycles is up to the
    // caller, which alone knows how many entries there are.
    parentIndex = packet.m_body.m_parentIndex;
    return PacketRead;
}

// Tree.

unsigned int ComponentInstantiationDefinition::GetChildCount() const
{
    // Walks the whole sibling list on each call, so a loop over the children should follow
    // m_nextSibling instead of counting.
    unsigned int count = 0;
    for (const ComponentInstantiationDefinition* c = m_firstChild; c; c = c->m_nextSibling)
        ++count;
    return count;
}

// A null child, this definition itself or one of its ancestors is ignored without notice, and the
// caller then still owns it. A childless node cannot be an ancestor, so the walk up the tree is
// skipped for it.
void ComponentInstantiationDefinition::AttachChildToEnd(ComponentInstantiationDefinition* child)
{
    if (child == nullptr || child == this || (child->m_firstChild != nullptr && child->Contains(this)))
        return;
    // Must come before m_lastChild is read, since the child may already be in this list. With
    // children A, B, C, attaching A detaches it first and gives B, C, A.
    child->DetachFromParent();
    child->m_parent = this;
    child->m_previousSibling = m_lastChild;
    if (m_lastChild)
        m_lastChild->m_nextSibling = child;
    else
        m_firstChild = child;
    m_lastChild = child;
}

void ComponentInstantiationDefinition::AttachChildToBeginning(ComponentInstantiationDefinition* child)
{
    // Contains also answers true for the node itself, so this one test refuses both this
    // definition and its ancestors.
    if (child == nullptr || child->Contains(this))
        return;
    child->DetachFromParent();
    child->m_parent = this;
    child->m_nextSibling = m_firstChild;
    if (m_firstChild)
        m_firstChild->m_previousSibling = child;
    else
        m_lastChild = child;
    m_firstChild = child;
}

void ComponentInstantiationDefinition::InsertChildBefore(ComponentInstantiationDefinition* child,
                                                         ComponentInstantiationDefinition* before)
{
    if (before == nullptr || before == child || before->m_parent != this)
    {
        AttachChildToEnd(child);
        return;
    }
    if (child == nullptr || child == this || (child->m_firstChild != nullptr && child->Contains(this)))
        return;
    // Detaching can change before->m_previousSibling, so that link is read only afterwards. With
    // A, B, C, inserting C before B gives A, C, B; inserting A before B first leaves B at the
    // head, and A then becomes the first child again.
    child->DetachFromParent();
    child->m_parent = this;
    child->m_previousSibling = before->m_previousSibling;
    child->m_nextSibling = before;
    if (before->m_previousSibling)
        before->m_previousSibling->m_nextSibling = child;
    else
        m_firstChild = child;
    before->m_previousSibling = child;
}

// Moves the parent's end pointers, then joins the two neighbours, and clears its own links last
// because the earlier steps read them. The subtree stays attached to the node, nothing is deleted,
// and a node without a parent is left as it is.
void ComponentInstantiationDefinition::DetachFromParent()
{
    if (m_parent)
    {
        if (m_parent->m_firstChild == this)
            m_parent->m_firstChild = m_nextSibling;
        if (m_parent->m_lastChild == this)
            m_parent->m_lastChild = m_previousSibling;
    }
    if (m_previousSibling)
        m_previousSibling->m_nextSibling = m_nextSibling;
    if (m_nextSibling)
        m_nextSibling->m_previousSibling = m_previousSibling;
    m_parent = m_previousSibling = m_nextSibling = nullptr;
}

bool ComponentInstantiationDefinition::Contains(const ComponentInstantiationDefinition* other) const
{
    // Climbs from the other node towards the root, so the cost depends on its depth and not on the
    // size of this subtree. A null argument gives false.
    for (const ComponentInstantiationDefinition* d = other; d; d = d->m_parent)
    {
        if (d == this)
            return true;
    }
    return false;
}

// Lookups.

int ComponentInstantiationDefinition::GetPropertyType(const AsciiString& name) const
{
    return m_componentDefinition ? m_componentDefinition->GetPropertyType(name) : UIPropertyType::UIPT_Invalid;
}

const Lattice::LoadedPropertyGeneric* ComponentInstantiationDefinition::TryGetProperty(const AsciiString& name) const
{
    return m_properties.GetProperty(name);
}

Lattice::LoadedPropertyGeneric* ComponentInstantiationDefinition::TryGetProperty(const AsciiString& name)
{
    return m_properties.GetProperty(name);
}

// The pointer refers to the entry inside m_states, so it must not outlive this definition.
const Lattice::ComponentStateLoadedData* ComponentInstantiationDefinition::GetState(const AsciiString& name) const
{
    auto it = m_states.Find(DefaultName(name));
    return it == m_states.end() ? nullptr : &it->second;
}

const ComponentInstantiationDefinition* ComponentInstantiationDefinition::GetStyle() const
{
    if (m_style.GetValue().GetLength() == 0 || s_styleResolver == nullptr)
        return nullptr;
    return s_styleResolver(m_style.GetValue());
}

bool ComponentInstantiationDefinition::FindSkuAnimationMap(const AsciiString& name, const SkuAnimationMap** out) const
{
    auto it = m_animations.Find(AnimationName(name));
    *out = it == m_animations.end() ? nullptr : &it->second;
    return *out != nullptr;
}

// Matches exactly the SKU named and never tries a fallback; TryGetAnimation does that. The output
// is null on each failing path.
bool ComponentInstantiationDefinition::FindAnimation(const AsciiString& name, const AsciiString& skuName,
                                                     ComponentInstantiationAnimation** out)
{
    *out = nullptr;
    auto it = m_animations.Find(AnimationName(name));
    if (it == m_animations.end())
        return false;
    auto found = it->second.Find(DefaultName(skuName));
    if (found == it->second.end())
        return false;
    *out = &found->second;
    return true;
}

bool ComponentInstantiationDefinition::TryGetAnimation(const AsciiString& name, ComponentInstantiationAnimation** out)
{
    return TryGetAnimation(name, out, Lattice::GetCurrentSku());
}

// Tries the SKU itself, then the ones it falls back to, nearest first. If A falls back to B and B
// to the default SKU, A and B are looked up and the search then fails, even when the default has
// an entry. Asking for the default SKU directly does find its entry.
bool ComponentInstantiationDefinition::TryGetAnimation(const AsciiString& name, ComponentInstantiationAnimation** out,
                                                       const SkuDefinition* sku)
{
    *out = nullptr;
    if (sku == nullptr)
        return false;
    auto it = m_animations.Find(AnimationName(name));
    if (it == m_animations.end() || it->second.empty())
        return false;
    SkuAnimationMap& skus = it->second;
    auto found = skus.Find(DefaultName(sku->GetName()));
    if (found != skus.end())
    {
        *out = &found->second;
        return true;
    }
    // The default SKU is never reached through the chain, and a chain that loops is cut off after
    // as many steps as there are SKUs.
    const SkuDefinition* defaultSku = Lattice::GetDefaultSku();
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    // Without a manager the step count is zero, so only the exact match above can succeed.
    const unsigned int steps = manager ? manager->GetSkuCount() : 0;
    const SkuDefinition* current = sku;
    for (unsigned int step = 0; step < steps; ++step)
    {
        const SkuDefinition* next = Lattice::GetSkuFallback(current);
        if (next == nullptr || next == current || next == defaultSku)
            return false;
        found = skus.Find(DefaultName(next->GetName()));
        if (found != skus.end())
        {
            *out = &found->second;
            return true;
        }
        current = next;
    }
    return false;
}

ComponentInstantiationAnimation* ComponentInstantiationDefinition::AddAnimation(const AsciiString& name,
                                                                                const AsciiString& skuName)
{
    ComponentInstantiationAnimation* existing = nullptr;
    if (FindAnimation(name, skuName, &existing))
    {
        TryGetAnimation(name, &existing);
        return existing;
    }
    SkuAnimationMap& skus = m_animations[AnimationName(name)];
    ComponentInstantiationAnimation& animation = skus[DefaultName(skuName)];
    // Replaces the whole entry, so the name and SKU have to be filled in after it. The template is
    // the one held at this moment, which means the type should be set before animations are added.
    animation = ComponentInstantiationAnimation(m_componentDefinition);
    animation.name = name;
    animation.sku = skuName;
    return &animation;
}

// Saved state.

ComponentInstantiationDefinition* ComponentInstantiationDefinition::NearestScreen()
{
    // Starts with this definition, so a screen is its own nearest screen.
    for (ComponentInstantiationDefinition* d = this; d; d = d->m_parent)
    {
        if (d->m_isScreen)
            return d;
    }
    return nullptr;
}

// Marks only the nearest screen and leaves outer ones alone. The listener is called even when the
// screen was already marked saved.
void ComponentInstantiationDefinition::SetSaved()
{
    ComponentInstantiationDefinition* screen = NearestScreen();
    if (screen == nullptr)
        return;
    screen->m_saved = 1;
    NotifySavedState(screen);
}

// Marks each screen on the way up, so a change inside a nested screen reaches the outer ones too.
// For a button in screen S2 inside screen S1, the first call clears S2 and then S1, telling the
// listener each time; a second call finds S2 unsaved and returns at once.
void ComponentInstantiationDefinition::SetUnsaved()
{
    for (ComponentInstantiationDefinition* d = this; d; d = d->m_parent)
    {
        ComponentInstantiationDefinition* screen = d->NearestScreen();
        if (screen && screen->m_saved == 0)
            return;
        if (d->m_isScreen)
        {
            d->m_saved = 0;
            // The flag is already cleared when the listener runs. The walk reads this node's
            // parent afterwards, so the listener must not delete the node.
            NotifySavedState(d);
        }
    }
}

// Copies.

ComponentInstantiationDefinition* ComponentInstantiationDefinition::CloneNode() const
{
    ComponentInstantiationDefinition* copy = New();
    CloneNode(*copy);
    return copy;
}

// Copies the node's own data and leaves the target's parent, siblings and saved flag as they were.
// The target's former children are unlinked, not deleted, so a caller that needs them must hold
// pointers to them beforehand.
void ComponentInstantiationDefinition::CloneNode(ComponentInstantiationDefinition& target) const
{
    while (target.m_firstChild)
        target.m_firstChild->DetachFromParent();
    target.m_typeName = m_typeName;
    target.m_id = m_id;
    target.m_workspaceSize[0] = m_workspaceSize[0];
    target.m_workspaceSize[1] = m_workspaceSize[1];
    target.m_style = m_style;
    if (&target != this)
    {
        target.m_properties = m_properties;
        target.m_dataSourceBinding = m_dataSourceBinding;
        target.m_animations = m_animations;
        target.m_events = m_events;
        target.m_states = m_states;
    }
    target.m_isTemplateChild = m_isTemplateChild;
    target.m_isScreen = m_isScreen;
    target.m_version = m_version;
    target.m_isIncludedInSave = m_isIncludedInSave;
    target.m_contentIncludedInSave = m_contentIncludedInSave;
    // Both nodes then point to the same template; a definition never deletes it.
    target.m_componentDefinition = m_componentDefinition;
}

ComponentInstantiationDefinition* ComponentInstantiationDefinition::CloneTree() const
{
    ComponentInstantiationDefinition* copy = CloneNode();
    // Appending in sibling order keeps the children's order in the copy. The new root has no
    // parent yet, so the ancestor check in AttachChildToEnd ends after one step. The caller owns
    // the returned tree.
    for (const ComponentInstantiationDefinition* child = m_firstChild; child; child = child->m_nextSibling)
        copy->AttachChildToEnd(child->CloneTree());
    return copy;
}
} // namespace Plinth
