/*
 * Holds the value of one UI property together with the optional features layered on it: a
 * short-lived override, a link to another entry, a lazy loader and a pooled origin. A read tries
 * the entry's own active modifier first, then the linked entry, then the loader and the stored
 * value. A write goes to the root of the link chain, and the change is then passed down to the
 * referrers, which keep copies. The untyped base lets code handle entries without knowing the
 * value type, and the type id guards the casts back to the typed class.
 */
#pragma once

#include "engine/core/delegate.h"
#include "engine/core/timing.h"
#include "engine/ui/core/id_string.h"
#include "engine/ui/core/loaded_property.h"
#include "engine/ui/core/property_definition.h"
#include "engine/ui/core/property_editor_header.h"
#include "engine/ui/core/property_types.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class Component;
class UIPropertyMap;

// The untyped base of every property entry: type, name, owning map and editor header.
class UIPropertyMapEntryGeneric
{
public:
    using Name = Lattice::Internal::IDString<Lattice::Internal::PropertyNameTable>;

    UIPropertyMapEntryGeneric() = default;
    // Virtual because entries are handed around and owned through this base, while the typed class
    // has links and heap blocks to release.
    virtual ~UIPropertyMapEntryGeneric() { m_editorHeader.SetPointer(nullptr); }

    // Copying is barred because linked entries hold each other's addresses and the typed class
    // owns raw pointers. CloneEntry is the way to duplicate an entry.
    UIPropertyMapEntryGeneric(const UIPropertyMapEntryGeneric&) = delete;
    UIPropertyMapEntryGeneric& operator=(const UIPropertyMapEntryGeneric&) = delete;

    virtual AsciiString ToSerializedString() const = 0;
    virtual void FromSerializedString(const AsciiString& text) = 0;
    virtual void BackupValue() = 0;
    virtual void RestoreBackupValue() = 0;
    virtual bool ApplyPooledOrigin() = 0;
    virtual void SetPooledOrigin(UIPropertyMapEntryGeneric& origin) = 0;
    virtual bool SerializedEquals(const AsciiString& text) const = 0;
    virtual bool CopyValueFrom(const UIPropertyMapEntryGeneric& other) = 0;
    virtual bool TrySetFromLoadedProperty(const Lattice::LoadedPropertyGeneric& property) = 0;
    virtual bool SetFromDefinitionDefault(const PropertyDefinitionGeneric& definition) = 0;
    virtual bool CopyBothValuesFrom(const UIPropertyMapEntryGeneric& other) = 0;
    virtual UIPropertyMapEntryGeneric* CloneEntry() const = 0;
    // The typed entry calls this after the new value is stored, so code reached from here already
    // reads the new value.
    virtual void OnValueChanged();
    virtual bool HasActiveModifier() const = 0;
    virtual void ResetModifier() = 0;
    virtual bool IsUnchangedSinceBackup() const = 0;
    virtual unsigned int GetMemoryFootprint() const = 0;
    virtual unsigned int GetMemoryAllocationsSize() const = 0;

    void SetParent(UIPropertyMap* map) { m_parent = map; }
    UIPropertyMap* GetParent() { return m_parent; }
    const UIPropertyMap* GetParent() const { return m_parent; }
    void SetName(const Name& name) { m_name = name; }
    const Name& GetName() const { return m_name; }
    int GetType() const { return m_type; }

    UIPropertyEditorHeader* GetEditorHeader() const;
    // Per-property headers are the editor tool chain's; the running system keeps the placeholder.
    void SetEditorHeader(UIPropertyEditorHeader*) {}

    // Whether the value came from loaded data (a loaded property or an entity file). Kept per entry:
    // the editor header is one record shared by every entry.
    void SetLoadedValueMark(bool marked) { m_loadedValueMark = marked; }
    bool HasLoadedValueMark() const { return m_loadedValueMark; }

protected:
    // Set by the constructor of the typed class. The typed methods compare it before a static_cast
    // from the base, so it must match the real value type.
    int m_type = UIPropertyType::UIPT_Invalid;
    Name m_name;
    // Not owned, and null until SetParent is called.
    UIPropertyMap* m_parent = nullptr;
    mutable UIPropertyEditorHeaderWrapper m_editorHeader;
    bool m_loadedValueMark = false;
};

template <typename T>
class UIPropertyMapEntry;

// A per-frame override written by animations: it wins over the stored value in the frame of its
// last write and the next one, then expires by itself.
template <typename T>
class UIPropertyModifier
{
public:
    explicit UIPropertyModifier(UIPropertyMapEntry<T>* owner, const T& value) : m_owner(owner), m_value(value) {}

    void SetValue(const T& value)
    {
        // Stamp and value are both set before the owner reports the change, so a read made during
        // the report already gets the override.
        m_stamp = Timing::GetCurrentFrameCount();
        m_value = value;
        if (m_owner)
            m_owner->OnValueChanged();
    }
    void Reset()
    {
        // Reloads the value beneath the override but leaves the stamp alone, so an active modifier
        // stays active and returns that value until it expires.
        if (m_owner)
            m_value = m_owner->GetUnmodifiedValue();
    }
    bool IsActive() const
    {
        const uint64_t now = Timing::GetCurrentFrameCount();
        // A write in frame 10 is active in frames 10 and 11 and expired in frame 12.
        return m_stamp <= now && m_stamp >= now - 1;
    }
    const T& GetValue() const { return m_value; }

private:
    UIPropertyMapEntry<T>* m_owner;
    uint64_t m_stamp = 0;
    T m_value;
};

// The alias part of an entry: the entry it mirrors and the entries that mirror it. Allocated only
// for entries that take part, since most never do.
template <typename T>
struct UIPropertyAliasContainer
{
    // Only the entry is followed for reads and writes. The component is kept so that it can be
    // handed back and compared when the link is set again.
    struct Reference
    {
        Component* component;
        UIPropertyMapEntry<T>* entry;
    };
    Reference* reference = nullptr;
    // Created on the first referrer and kept, even when emptied again.
    std::vector<UIPropertyMapEntry<T>*>* referrers = nullptr;
};

template <typename T>
class UIPropertyMapEntry : public UIPropertyMapEntryGeneric
{
public:
    using LazyLoadHandler = Delegate<void(T&)>;

    // Value and backup start out equal, so a fresh entry counts as unchanged since its backup.
    UIPropertyMapEntry()
        : m_value(UIPropertyType_DefaultValue<T>()), m_backup(UIPropertyType_DefaultValue<T>())
    {
        m_type = UIPropertyType::GetPropertyTypeId<T>();
    }
    // Must run here, while the typed members still exist: it also unlinks this entry from its
    // neighbours, which would otherwise keep pointers to it.
    ~UIPropertyMapEntry() override { DeleteExtras(); }

    // Returns a reference into the entry, its modifier or a linked entry, so a later write can
    // change what the caller sees. Copy the value to keep it.
    const T& GetValue() const
    {
        if (m_extras && m_extras->modifier && m_extras->modifier->IsActive())
            return m_extras->modifier->GetValue();
        return GetUnmodifiedValue();
    }
    const T& GetUnmodifiedValue() const
    {
        // Only this entry's own modifier is left out. A linked entry is read with GetValue, so an
        // override active on the target still shows through.
        if (const UIPropertyMapEntry* referenced = GetReferencedEntry())
            return referenced->GetValue();
        // Loading writes into m_value from a const method, which is why that field is mutable.
        LazyLoadValue(m_value);
        return m_value;
    }
    void LazyLoadValue(T& value) const
    {
        // The handler stays installed after it has run, so it is called on each read that gets
        // this far and may overwrite the stored value again.
        if (m_extras && m_extras->lazyLoadHandler)
            (*m_extras->lazyLoadHandler)(value);
    }
    const T& GetBackupValue() const { return m_backup; }

    // Writes land on the root of the alias chain; its referrers hear of it even when the value was
    // equal, since their copies may differ.
    void SetValue(const T& value)
    {
        // If C mirrors B and B mirrors A, then C.SetValue(5) stores 5 in A, and NotifyReferrers
        // copies it to B and then to C.
        UIPropertyMapEntry& root = GetRootEntry();
        // While an override is active GetValue returns the override, so comparing with it would
        // tell nothing about the stored value. The value is therefore stored and reported without
        // a comparison.
        if (root.HasActiveModifier())
        {
            root.m_value = value;
            root.OnValueChanged();
        }
        else if (!PropertyValueEquals(root.GetValue(), value))
        {
            root.m_value = value;
            root.OnValueChanged();
        }
        root.NotifyReferrers();
    }

    void SetBothValues(const UIPropertyMapEntry& other)
    {
        // The backup is in place before SetValue reports the change. It is taken from the other
        // entry's root, where the chain's value is stored, and goes into this entry even when this
        // entry is itself an alias.
        m_backup = other.GetRootEntry().m_backup;
        SetValue(other.GetValue());
    }

    // The value for the running SKU, along its fallbacks; false and no change when none has one.
    bool TrySetValue(const Lattice::LoadedProperty<T>& property)
    {
        const T* value = property.GetNonDefaultValue(Lattice::GetCurrentSku());
        if (value == nullptr)
            return false;
        SetValue(*value);
        return true;
    }

    // Aliases.
    UIPropertyMapEntry* GetReferencedEntry() const
    {
        return m_extras && m_extras->aliases && m_extras->aliases->reference ? m_extras->aliases->reference->entry
                                                                            : nullptr;
    }
    Component* GetReferencedComponent() const
    {
        return m_extras && m_extras->aliases && m_extras->aliases->reference
                   ? m_extras->aliases->reference->component
                   : nullptr;
    }
    const std::vector<UIPropertyMapEntry*>* GetReferrers() const
    {
        return m_extras && m_extras->aliases ? m_extras->aliases->referrers : nullptr;
    }
    // The first entry of the chain that mirrors nothing.
    UIPropertyMapEntry& GetRootEntry()
    {
        // The walk ends because SetReference refuses links that would close a ring.
        UIPropertyMapEntry* entry = this;
        while (UIPropertyMapEntry* next = entry->GetReferencedEntry())
            entry = next;
        return *entry;
    }
    const UIPropertyMapEntry& GetRootEntry() const { return const_cast<UIPropertyMapEntry*>(this)->GetRootEntry(); }

    // Makes this entry mirror the target; null clears the link. A link that would lead back to
    // this entry is refused (false, nothing changed): writes follow the chain to its root, and a
    // ring has none. No value is copied.
    bool SetReference(Component* component, UIPropertyMapEntry* target)
    {
        // Setting the same link again is a no-op. The test for a null target matters: without it,
        // a call with two nulls on an unlinked entry would return here instead of going on to the
        // clearing path.
        if (GetReferencedEntry() == target && GetReferencedComponent() == component && target)
            return true;
        if (component && target)
        {
            // If A mirrors B, then B.SetReference(component, A) starts at A, steps to B, finds
            // itself and refuses.
            for (const UIPropertyMapEntry* e = target; e; e = e->GetReferencedEntry())
            {
                if (e == this)
                    return false;
            }
        }
        // Done after the ring check, so a refusal keeps the old link, and before the new link is
        // made, so the old target no longer lists this entry.
        ClearReference();
        if (component == nullptr || target == nullptr)
            return true;
        InitPropertyAliasContainer()->reference = new typename UIPropertyAliasContainer<T>::Reference{component, target};
        // Both ends must be recorded. The target uses its list to pass changes on and to clear
        // this link when it is destroyed.
        target->AddReferringProperty(this);
        return true;
    }
    // The entry keeps the last value it copied.
    void ClearReference()
    {
        if (m_extras == nullptr || m_extras->aliases == nullptr || m_extras->aliases->reference == nullptr)
            return;
        typename UIPropertyAliasContainer<T>::Reference* reference = m_extras->aliases->reference;
        // The link is taken off before the target is told, and the record is freed only after its
        // entry pointer has been used. DeleteExtrasIfEmpty comes last because it may free
        // m_extras.
        m_extras->aliases->reference = nullptr;
        reference->entry->RemoveReferringProperty(this);
        delete reference;
        DeleteExtrasIfEmpty();
    }
    void AddReferringProperty(UIPropertyMapEntry* referrer)
    {
        if (referrer == nullptr)
            return;
        UIPropertyAliasContainer<T>* aliases = InitPropertyAliasContainer();
        if (aliases->referrers == nullptr)
        {
            aliases->referrers = new std::vector<UIPropertyMapEntry*>();
            aliases->referrers->reserve(1);
        }
        // Duplicates are not checked here. SetReference keeps the list free of them by clearing
        // the old link first.
        aliases->referrers->push_back(referrer);
    }
    void RemoveReferringProperty(UIPropertyMapEntry* referrer)
    {
        if (m_extras == nullptr || m_extras->aliases == nullptr || m_extras->aliases->referrers == nullptr)
            return;
        std::vector<UIPropertyMapEntry*>& list = *m_extras->aliases->referrers;
        for (auto it = list.begin(); it != list.end(); ++it)
        {
            if (*it == referrer)
            {
                // Erasing keeps the order of the remaining referrers, which is the order in which
                // they are notified. The vector stays allocated even when it becomes empty.
                list.erase(it);
                break;
            }
        }
        DeleteExtrasIfEmpty();
    }
    // Depth first, in list order. Indexed, so a referrer that unlinks itself while it is told
    // shortens the walk instead of invalidating it.
    void NotifyReferrers()
    {
        for (size_t i = 0;; ++i)
        {
            // The list is fetched anew on each pass, because a notified referrer may change it or
            // cause the block that holds it to be freed.
            const std::vector<UIPropertyMapEntry*>* list = GetReferrers();
            if (list == nullptr || i >= list->size())
                return;
            (*list)[i]->AliasValueChanged();
        }
    }
    // The copy is written directly, never through SetValue, so nothing travels back up the chain.
    void AliasValueChanged()
    {
        const UIPropertyMapEntry* referenced = GetReferencedEntry();
        if (referenced == nullptr)
            return;
        const T& value = referenced->GetValue();
        // m_value is the last copy this entry took, so a report goes out only when that copy
        // changes. The walk below continues either way, since deeper copies may differ.
        if (!PropertyValueEquals(m_value, value))
        {
            m_value = value;
            OnValueChanged();
        }
        NotifyReferrers();
    }
    UIPropertyAliasContainer<T>* InitPropertyAliasContainer()
    {
        InitExtras();
        if (m_extras->aliases == nullptr)
            m_extras->aliases = new UIPropertyAliasContainer<T>();
        return m_extras->aliases;
    }
    // Former referrers keep the last value they copied.
    void DeletePropertyAliasContainer()
    {
        if (m_extras == nullptr || m_extras->aliases == nullptr)
            return;
        UIPropertyAliasContainer<T>* aliases = m_extras->aliases;
        std::vector<UIPropertyMapEntry*>* referrers = aliases->referrers;
        // The list is detached before the walk. Each ClearReference calls RemoveReferringProperty
        // on this entry, which would erase from the vector being iterated; with the pointer null
        // it returns at once.
        aliases->referrers = nullptr;
        if (referrers)
        {
            for (UIPropertyMapEntry* referrer : *referrers)
                referrer->ClearReference();
            delete referrers;
        }
        if (m_extras == nullptr)
            return;
        // The state is read again because the calls above ran code on other entries.
        aliases = m_extras->aliases;
        if (aliases == nullptr)
            return;
        if (aliases->reference)
        {
            // The target must forget this entry before the link record goes, as the record holds
            // the only pointer to the target.
            aliases->reference->entry->RemoveReferringProperty(this);
            delete aliases->reference;
            aliases->reference = nullptr;
        }
        if (m_extras)
        {
            delete m_extras->aliases;
            m_extras->aliases = nullptr;
        }
    }

    // Stores without a change report, for clones and the member set-up before the entry is filed.
    void SetValueSilently(const T& value) { m_value = value; }
    // For an entry to count as unchanged, the backup has to be set along with the value.
    void SetBackupSilently(const T& value) { m_backup = value; }

    void SetLazyLoadHandler(const LazyLoadHandler& handler)
    {
        InitExtras();
        // The old handler is freed first, and the new one is a heap copy owned by the extras. An
        // empty handler just removes the current one.
        delete m_extras->lazyLoadHandler;
        m_extras->lazyLoadHandler = handler.IsEmpty() ? nullptr : new LazyLoadHandler(handler);
    }

    UIPropertyModifier<T>* InitPropertyModifier()
    {
        InitExtras();
        // Seeded with the value visible now. Its stamp is still 0, so once the frame count has
        // passed 1 it has no effect until its first SetValue. The entry owns it, so the returned
        // pointer dies with DeletePropertyModifier or DeleteExtras.
        if (m_extras->modifier == nullptr)
            m_extras->modifier = new UIPropertyModifier<T>(this, GetValue());
        return m_extras->modifier;
    }
    UIPropertyModifier<T>* GetModifier() const { return m_extras ? m_extras->modifier : nullptr; }
    void DeletePropertyModifier()
    {
        if (m_extras)
        {
            delete m_extras->modifier;
            m_extras->modifier = nullptr;
        }
    }
    // Allocates a slot that holds a null pointer. IsExtrasEmpty treats such a slot as no origin,
    // and so does ApplyPooledOrigin.
    void InitPooledEntityPropertyOrigin()
    {
        InitExtras();
        if (m_extras->pooledOrigin == nullptr)
            m_extras->pooledOrigin = new const UIPropertyMapEntry*(nullptr);
    }

    bool IsExtrasEmpty() const
    {
        if (m_extras == nullptr)
            return true;
        // A container with neither a link nor a referrer vector counts as empty. A vector without
        // elements still counts as content.
        if (m_extras->aliases && (m_extras->aliases->reference || m_extras->aliases->referrers))
            return false;
        if (m_extras->lazyLoadHandler)
            return false;
        if (m_extras->pooledOrigin && *m_extras->pooledOrigin)
            return false;
        // An expired modifier is still content; an active one is re-created by its next write.
        if (m_extras->modifier && !m_extras->modifier->IsActive())
            return false;
        return true;
    }
    void DeleteExtrasIfEmpty()
    {
        if (m_extras && IsExtrasEmpty())
            DeleteExtras();
    }
    void DeleteExtras()
    {
        if (m_extras == nullptr)
            return;
        // Must come first: unlinking goes through m_extras and tells the neighbours to drop their
        // pointers to this entry.
        DeletePropertyAliasContainer();
        if (m_extras == nullptr)
            return;
        delete m_extras->modifier;
        // Frees only the slot. The origin entry it points to is not owned here.
        delete m_extras->pooledOrigin;
        delete m_extras->lazyLoadHandler;
        delete m_extras;
        m_extras = nullptr;
    }

    // Saves the value beneath this entry's own modifier, so an animation running on it does not
    // end up in the text.
    AsciiString ToSerializedString() const override { return Serialize(GetUnmodifiedValue()); }
    void FromSerializedString(const AsciiString& text) override { SetValue(Deserialize<T>(text._GetPtr())); }
    // Takes the visible value, so an override that is active at this moment becomes the backup.
    void BackupValue() override { m_backup = GetValue(); }
    void RestoreBackupValue() override { SetValue(GetRootEntry().m_backup); }
    bool ApplyPooledOrigin() override
    {
        if (m_extras == nullptr || m_extras->pooledOrigin == nullptr || *m_extras->pooledOrigin == nullptr)
            return false;
        // Copies what the origin holds now, so a repeated call picks up changes made to the origin
        // since the last one.
        SetBothValues(**m_extras->pooledOrigin);
        return true;
    }
    void SetPooledOrigin(UIPropertyMapEntryGeneric& origin) override
    {
        // An origin of another type is ignored, and a previously set origin stays. Passing this
        // test is what makes the cast below valid.
        if (origin.GetType() != m_type)
            return;
        InitPooledEntityPropertyOrigin();
        *m_extras->pooledOrigin = static_cast<const UIPropertyMapEntry*>(&origin);
        // The origin's values are taken over at once. The pointer is kept for later calls, so the
        // origin must outlive its use here.
        ApplyPooledOrigin();
    }
    bool SerializedEquals(const AsciiString& text) const override
    {
        return PropertyValueEquals(Deserialize<T>(text._GetPtr()), GetUnmodifiedValue());
    }
    bool CopyValueFrom(const UIPropertyMapEntryGeneric& other) override
    {
        if (other.GetType() != m_type)
            return false;
        // Copies the visible value and leaves this entry's backup alone, unlike
        // CopyBothValuesFrom.
        SetValue(static_cast<const UIPropertyMapEntry&>(other).GetValue());
        return true;
    }
    bool TrySetFromLoadedProperty(const Lattice::LoadedPropertyGeneric& property) override
    {
        if (property.GetType() != m_type)
            return false;
        return TrySetValue(static_cast<const Lattice::LoadedProperty<T>&>(property));
    }
    bool SetFromDefinitionDefault(const PropertyDefinitionGeneric& definition) override
    {
        if (definition.GetType() != m_type)
            return false;
        SetValue(static_cast<const PropertyDefinition<T>&>(definition).GetDefaultValue());
        return true;
    }
    bool CopyBothValuesFrom(const UIPropertyMapEntryGeneric& other) override
    {
        if (other.GetType() != m_type)
            return false;
        SetBothValues(static_cast<const UIPropertyMapEntry&>(other));
        return true;
    }
    UIPropertyMapEntryGeneric* CloneEntry() const override
    {
        // The clone gets no parent, link, modifier, loader or pooled origin. What the source shows
        // at this moment, through a link or an override, becomes the clone's own stored value.
        UIPropertyMapEntry* clone = new UIPropertyMapEntry();
        clone->SetName(m_name);
        clone->m_value = GetValue();
        clone->m_backup = GetRootEntry().m_backup;
        // A copy of loaded data is still loaded data, and is written back as such.
        clone->m_loadedValueMark = m_loadedValueMark;
        return clone;
    }
    bool HasActiveModifier() const override
    {
        return m_extras && m_extras->modifier && m_extras->modifier->IsActive();
    }
    void ResetModifier() override
    {
        if (m_extras && m_extras->modifier)
            m_extras->modifier->Reset();
    }
    bool IsUnchangedSinceBackup() const override
    {
        if (m_loadedValueMark)
            return false;
        // Compares the stored value, not the visible one, so a running animation does not make the
        // entry look changed.
        return PropertyValueEquals(m_value, m_backup);
    }
    unsigned int GetMemoryFootprint() const override
    {
        return static_cast<unsigned int>(sizeof(*this)) + GetMemoryAllocationsSize();
    }
    unsigned int GetMemoryAllocationsSize() const override
    {
        if (m_extras == nullptr)
            return 0;
        unsigned int size = m_extras->lazyLoadHandler ? 40u : 0u;
        if (const UIPropertyAliasContainer<T>* aliases = m_extras->aliases)
        {
            size += static_cast<unsigned int>(sizeof(*aliases));
            if (aliases->reference)
                size += static_cast<unsigned int>(sizeof(*aliases->reference));
            // Counts capacity, not size, because reserved slots take memory too: three referrers
            // in a vector with room for four count as four pointers.
            if (aliases->referrers)
                size += static_cast<unsigned int>(sizeof(*aliases->referrers) +
                                                  aliases->referrers->capacity() * sizeof(UIPropertyMapEntry*));
        }
        return size;
    }

private:
    // Kept apart so that a plain entry pays for one pointer only. The block owns what its fields
    // point to, and DeleteExtras frees it.
    struct UIPropertyMapEntryExtras
    {
        UIPropertyAliasContainer<T>* aliases = nullptr;
        LazyLoadHandler* lazyLoadHandler = nullptr;
        UIPropertyModifier<T>* modifier = nullptr;
        const UIPropertyMapEntry** pooledOrigin = nullptr;
    };

    void InitExtras()
    {
        // Callers may use m_extras without a null test after this, until something runs that can
        // delete the extras.
        if (m_extras == nullptr)
            m_extras = new UIPropertyMapEntryExtras();
    }

    mutable T m_value;
    T m_backup;
    UIPropertyMapEntryExtras* m_extras = nullptr;
};

// The declaration of one property of an entity class: name, default and editor settings, built
// once per class.
template <typename T>
class UIPropertyDeclarationHeader
{
public:
    using Annotation = GameCore::PropertyAnnotations::Abstract::AbstractAnnotation;

    // Takes up to ten annotations, with unused places left null. Only the pointers are stored and
    // the destructor does not free them, so the annotations must stay alive until the editor
    // header has been built.
    UIPropertyDeclarationHeader(const char* name, const T& defaultValue, const Annotation* a0 = nullptr,
                                const Annotation* a1 = nullptr, const Annotation* a2 = nullptr,
                                const Annotation* a3 = nullptr, const Annotation* a4 = nullptr,
                                const Annotation* a5 = nullptr, const Annotation* a6 = nullptr,
                                const Annotation* a7 = nullptr, const Annotation* a8 = nullptr,
                                const Annotation* a9 = nullptr)
        : m_name(name), m_default(defaultValue), m_annotations{a0, a1, a2, a3, a4, a5, a6, a7, a8, a9}
    {
    }
    ~UIPropertyDeclarationHeader() { delete m_editorHeader; }

    UIPropertyDeclarationHeader(const UIPropertyDeclarationHeader&) = delete;
    UIPropertyDeclarationHeader& operator=(const UIPropertyDeclarationHeader&) = delete;

    const UIPropertyMapEntryGeneric::Name& GetName() const { return m_name; }
    const T& GetDefault() const { return m_default; }

    // The editor header of the declaration itself, for editing tools.
    UIPropertyEditorHeader* GetOrCreateEditorHeader() const
    {
        // Built on the first request, so a declaration that no tool asks about never pays for a
        // header. Later calls return the same object, which the declaration owns.
        if (m_editorHeader == nullptr)
        {
            const Annotation* const* a = m_annotations;
            m_editorHeader = new UIPropertyEditorHeader(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9]);
        }
        return m_editorHeader;
    }

private:
    UIPropertyMapEntryGeneric::Name m_name;
    T m_default;
    const Annotation* m_annotations[10];
    mutable UIPropertyEditorHeader* m_editorHeader = nullptr;
};
} // namespace Plinth
