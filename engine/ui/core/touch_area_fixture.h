/*
 * Lets a test build a component tree, send input through it and read back what each component
 * heard. Make and MakeArea create and attach components, and the areas append their events to a
 * log owned by the test. Changing a rectangle or enabling a component does not update the cached
 * bounds, so RefreshCachedBounds has to run on the root after such changes before anything reads
 * those bounds.
 */
#pragma once

// Components with an area of their own for the input tests and benchmarks: a screen that clips
// its subtree to the viewport, and rectangles (buttons, panels) that record what they hear and
// answer as told. Screen and client space are the same here.

#include "engine/render/ui_convex_hull.h"
#include "engine/ui/core/component.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace Plinth
{
namespace InputFixture
{
class TouchScreen : public Component
{
public:
    // Being inline, this is one object however many sources include the header. It is given no
    // contracts and no builder.
    static inline UIComponentTypeInfo TypeInfo{"InputFixtureScreen", GenerateCustomTypeId(), 1, nullptr,
                                               &Component::TypeInfo, nullptr};

    // Screens and buttons take input as their definitions would have them.
    TouchScreen() { SetInputEnabled(true); }

    void SetViewport(float width, float height)
    {
        m_rect = PlinthRectangleT<float>(0.0f, 0.0f, width, height);
        // The hull is computed from the rectangle, so both must change together; a new rectangle
        // alone would leave clipping at the old viewport.
        Lattice::Clipping::SetConvexHullFromRectangle(m_rect, m_hull);
    }
    PlinthRectangleT<float> GetClientBounds() const override { return m_rect; }
    const Lattice::Clipping::UIConvexHull& GetScreenSpaceClippingBounds() const override { return m_hull; }

private:
    PlinthRectangleT<float> m_rect;
    Lattice::Clipping::UIConvexHull m_hull;
};

// A rectangle whose answers are set through public flags. The single-touch and key handlers log
// first and then call the base class, so the log follows the order of arrival whatever the base
// does.
class TouchArea : public Component
{
public:
    static inline UIComponentTypeInfo TypeInfo{"InputFixtureArea", GenerateCustomTypeId(), 1, nullptr,
                                               &Component::TypeInfo, nullptr};

    TouchArea() { SetInputEnabled(true); }

    // What the area answers to each kind of event.
    bool takeDown = true;
    bool takeDownOutside = false;
    // Covers moves inside the area and moves outside it alike.
    bool takeMoved = false;
    bool takeUp = true;
    bool takeUpOutside = false;
    // One answer for multi-touch down, moved and up.
    bool takeMulti = true;
    bool takeKey = false;
    bool focusOnDown = false;
    bool multiTouch = false;
    bool blocks = false;
    // Zero means that no key is used, so UsesKey(0) is false as well.
    unsigned int usesKey = 0;
    // Runs after a touch-down was noted.
    std::function<void()> onDown;
    // Lines of "<id> <what>", shared by every area of a test.
    std::vector<std::string>* log = nullptr;

    // Leaves the cached bounds as they were.
    void SetRect(float left, float top, float right, float bottom)
    {
        m_rect = PlinthRectangleT<float>(left, top, right, bottom);
    }
    using Component::SetReceivesObscuredKeyPressed;
    using Component::SetReceivesObscuredTouchDown;
    using Component::SetReceivesOthersTouchMoves;

    PlinthRectangleT<float> GetClientBounds() const override { return m_rect; }
    bool GetMultiTouchEnabled() const override { return multiTouch; }
    bool GetBlocksInputFromGame() const override { return blocks; }
    bool UsesKey(unsigned int key) const override { return usesKey != 0 && key == usesKey; }

    void OnTouchDown(const _Vector2<float>& point, bool& handled) override
    {
        Note("down", point);
        Component::OnTouchDown(point, handled);
        // The flag can only add to the answer: with takeDown false, a touch already handled by the
        // base class stays handled.
        handled = handled || takeDown;
        if (handled && focusOnDown)
            RequestFocus();
        // Runs last, so the hook sees the area after any focus request has been made.
        if (onDown)
            onDown();
    }
    // No flag applies here; handled stays as the base class leaves it.
    void OnTouchDownObscured(const _Vector2<float>& point, bool& handled) override
    {
        Note("down-obscured", point);
        Component::OnTouchDownObscured(point, handled);
        if (onDown)
            onDown();
    }
    void OnTouchDownOutside(const _Vector2<float>& point, bool& handled) override
    {
        Note("down-outside", point);
        Component::OnTouchDownOutside(point, handled);
        handled = handled || takeDownOutside;
    }
    void OnTouchMoved(const _Vector2<float>& point, bool& handled) override
    {
        Note("moved", point);
        Component::OnTouchMoved(point, handled);
        handled = handled || takeMoved;
    }
    void OnTouchMovedOutside(const _Vector2<float>& point, bool& handled) override
    {
        Note("moved-outside", point);
        Component::OnTouchMovedOutside(point, handled);
        handled = handled || takeMoved;
    }
    void OnTouchUp(const _Vector2<float>& point, bool& handled) override
    {
        Note("up", point);
        Component::OnTouchUp(point, handled);
        handled = handled || takeUp;
    }
    void OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled) override
    {
        Note("up-outside", point);
        Component::OnTouchUpHeldOutside(point, handled);
        handled = handled || takeUpOutside;
    }
    void OnMultiTouchDown(const UITouchInfo& touch, bool& handled) override
    {
        NoteTouch("multi-down", touch);
        // Unlike the single-touch handlers, this skips the base class and overwrites the answer,
        // so takeMulti set to false also clears an earlier true.
        handled = takeMulti;
    }
    void OnMultiTouchMoved(const UITouchInfo& touch, bool& handled) override
    {
        NoteTouch("multi-moved", touch);
        handled = takeMulti;
    }
    void OnMultiTouchUp(const UITouchInfo& touch, bool& handled) override
    {
        NoteTouch("multi-up", touch);
        handled = takeMulti;
    }
    void OnKeyPressed(unsigned int key, bool& handled) override
    {
        if (log)
            log->push_back(std::string(GetId()._GetPtr()) + " key " + std::to_string(key));
        Component::OnKeyPressed(key, handled);
        handled = handled || takeKey;
    }

private:
    // Shortens the six decimals of std::to_string to keep expected log lines readable: 10 goes
    // from "10.000000" to "10." and then "10", and 0.5 becomes "0.5". The point stops the
    // trimming, so 100 keeps its zeros.
    static std::string Number(float value)
    {
        std::string text = std::to_string(value);
        text.erase(text.find_last_not_of('0') + 1);
        if (!text.empty() && text.back() == '.')
            text.pop_back();
        return text;
    }
    // An area with id "a" touched at 10, 20.5 logs "a down 10,20.5". Without a log nothing is
    // recorded.
    void Note(const char* what, const _Vector2<float>& point)
    {
        if (log)
            log->push_back(std::string(GetId()._GetPtr()) + " " + what + " " + Number(point.x) + "," +
                           Number(point.y));
    }
    void NoteTouch(const char* what, const UITouchInfo& touch)
    {
        if (log)
            log->push_back(std::string(GetId()._GetPtr()) + " " + what + " " + Number(touch.position[0]) + "," +
                           Number(touch.position[1]));
    }

    PlinthRectangleT<float> m_rect;
};

// The id is set before the component is attached, so code that runs on insertion already sees it.
// With a null parent the component stays detached.
template <typename T>
T* Make(Component* parent, const char* id)
{
    T* component = GameCore::CreateEntity<T>();
    component->SetId(AsciiString(id));
    if (parent)
        parent->AddChild(component, GameCore::HierarchyChangeReason::Insert);
    return component;
}

inline TouchArea* MakeArea(Component* parent, const char* id, float left, float top, float right, float bottom,
                           std::vector<std::string>* log)
{
    TouchArea* area = Make<TouchArea>(parent, id);
    area->SetRect(left, top, right, bottom);
    // Areas given the same log interleave their lines, which lets a test check the order of events
    // across components.
    area->log = log;
    return area;
}

// Stands in for the update pass: every component's cached bounds become the union of its own
// client rectangle (when it has one) and its enabled children's cached bounds.
inline void RefreshCachedBounds(Component* component)
{
    bool valid = false;
    float bounds[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    auto merge = [&](float l, float t, float r, float b) {
        // The first rectangle replaces the zeros instead of being merged with them; otherwise an
        // area at 10,10 to 20,20 would grow to reach the origin.
        if (!valid)
        {
            bounds[0] = l;
            bounds[1] = t;
            bounds[2] = r;
            bounds[3] = b;
            valid = true;
            return;
        }
        bounds[0] = std::min(bounds[0], l);
        bounds[1] = std::min(bounds[1], t);
        bounds[2] = std::max(bounds[2], r);
        bounds[3] = std::max(bounds[3], b);
    };
    const PlinthRectangleT<float> own = component->GetClientBounds();
    // An empty or inverted rectangle adds nothing, but the component can still get bounds from its
    // children.
    if (own.right > own.left && own.bottom > own.top)
        merge(own.left, own.top, own.right, own.bottom);
    for (Component* child = component->GetFirstChild(); child; child = child->GetNextSibling())
    {
        // The whole subtree of a disabled child is passed over, and its old cached bounds stay in
        // place.
        if (!child->IsEnabled())
            continue;
        // The child is refreshed before it is read, so its bounds already include its own
        // children. A parent at 0,0 to 10,10 with a child at 5,5 to 30,8 ends up with 0,0 to
        // 30,10.
        RefreshCachedBounds(child);
        if (child->GetCachedBoundsValid())
        {
            const float* b = child->GetCachedBounds();
            merge(b[0], b[1], b[2], b[3]);
        }
    }
    // With nothing to cover, the cache is cleared so that bounds from an earlier pass do not
    // linger.
    if (valid)
        component->SetCachedBounds(bounds[0], bounds[1], bounds[2], bounds[3]);
    else
        component->ClearCachedBounds();
}
} // namespace InputFixture
} // namespace Plinth
