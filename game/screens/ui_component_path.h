#pragma once

#include "engine/core/ascii_string.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_weak_ptr.h"

namespace Plinth
{
class ComponentVisual;
class ComponentButton;
class ComponentText;
class ComponentTexture;
} // namespace Plinth

// The game's handle to one UI component named by a path (".MainMenu@SettingsButton"): game code
// keeps paths, never component pointers, across frames. The path resolves through the running UI
// manager when asked and remembers what it found through a weak reference, so a repeated request is
// a pointer test and a destroyed component is never handed out. Building one looks nothing up, so
// file-level constants made before any screen exists bind on first use. Main thread.
class UIComponentPath
{
public:
    UIComponentPath() = default;
    UIComponentPath(const char* text);
    UIComponentPath(const UIComponentPath& other);
    // A move is a copy: the weak reference is a node of the component's own list and cannot be
    // handed over, so the new path registers its own and the old one keeps its binding.
    UIComponentPath(UIComponentPath&& other) : UIComponentPath(static_cast<const UIComponentPath&>(other)) {}
    ~UIComponentPath() = default;

    UIComponentPath& operator=(const UIComponentPath& other);
    // Replaces the text and empties the cache: the old binding named another component.
    UIComponentPath& operator=(const char* text);

    // The text followed by the other's text, or by the index in decimal; never bound.
    UIComponentPath operator+(const UIComponentPath& other) const;
    UIComponentPath operator[](int index) const;

    // Whether the tree holds a component at the path now; the cache is neither used nor changed.
    bool isLoaded() const;
    // True at once while bound; otherwise the tree is asked, as isLoaded does.
    bool isValid() const;
    // The bound component, or the result of a fresh lookup, which binds the path; null when the
    // path names nothing (the next call looks again).
    Plinth::Component* get();
    // The same, typed: null when the component is not of that kind (or derived from it), so a
    // screen that changed a component's type gives null instead of a miscast pointer.
    Plinth::ComponentVisual* getVisual();
    Plinth::ComponentButton* getButton();
    Plinth::ComponentText* getText();
    Plinth::ComponentTexture* getTexture();
    template <typename T>
    T* getAs()
    {
        return Plinth::Component::TryCast<T>(get());
    }
    void ForceRefresh() { m_cached.Set(nullptr); }

    const Plinth::AsciiString& GetText() const { return m_text; }
    const char* c_str() const { return m_text._GetPtr(); }
    bool IsBound() const { return m_cached.Get() != nullptr; }

private:
    static Plinth::Component* Find(const Plinth::AsciiString& text);

    Plinth::AsciiString m_text;
    Plinth::GameCore::GameCoreEntityWeakPtr<Plinth::Component> m_cached;
};
