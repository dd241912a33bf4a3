/*
 * Edits one line of text held in a TextInputField and shows it through the base component's
 * layout. Touches take the focus and place the caret; releasing the press, or gaining focus
 * without one, activates the field. Its change event then runs through KeyboardTextCallback to
 * SetRealText, which applies the filter and the character limit, and on to the edited events.
 * Losing the focus reports the finished edit and deactivates the field. Each Update works out the
 * blink, and while the caret shows or a scroll is under way ScrollToCaret moves the text and the
 * caret.
 */
#include "engine/ui/widgets/component_text_input.h"

#include "engine/resources/baked_string_box.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"
#include "engine/ui/widgets/component_quad.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Plinth
{
namespace
{
// The caret shows at once and for half a second whenever it moves or the text changes.
constexpr float c_blinkRestart = 0.42f;
// The caret is kept within the inner part of the field: the text scrolls once the caret comes
// within this fraction of the span of either end.
constexpr float c_scrollEdge = 0.2f;
// Pixels a second at full speed.
constexpr float c_scrollSpeed = 240.0f;
// Bounds the scroll position in both directions on both axes.
constexpr float c_scrollLimit = 1000000.0f;

// Matches without regard to case, and any unknown preference falls back to the default keyboard.
KeyboardType KeyboardTypeFor(const AsciiString& preference)
{
    if (preference.EqualsI(AsciiString("url")))
        return KeyboardTypeUrl;
    if (preference.EqualsI(AsciiString("emailaddress")))
        return KeyboardTypeEmailAddress;
    if (preference.EqualsI(AsciiString("numberpad")))
        return KeyboardTypeNumberPad;
    return KeyboardTypeDefault;
}

AsciiString ToAscii(const std::string& text)
{
    return AsciiString(text.c_str(), static_cast<unsigned int>(text.size()));
}
} // namespace

UIComponentTypeInfo ComponentTextInput::TypeInfo("ComponentTextInput", GenerateCustomTypeId(), 1,
                                                 &ComponentTextInput::GetContracts, &ComponentText::TypeInfo,
                                                 new GameCore::Entities::EntityBuilder<ComponentTextInput>(
                                                     "ComponentTextInput"));

void ComponentTextInput::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    ComponentText::GetContracts(sets);
}

ComponentTextInput::ComponentTextInput()
{
    AddEvent(UIEventName("OnTextInputEdited"), &m_onTextInputEdited);
    AddEvent(UIEventName("OnTextInputFinishedEdit"), &m_onTextInputFinishedEdit);
    m_maskText.Init(this, UIPropertyMapEntryGeneric::Name("maskText"), false);
    m_scrollOffset.Init(this, UIPropertyMapEntryGeneric::Name("scrollOffset"), 0.0f);
    m_unfocusColour.Init(this, UIPropertyMapEntryGeneric::Name("unfocusColour"), Colour::White);
    m_focusColour.Init(this, UIPropertyMapEntryGeneric::Name("focusColour"), Colour::White);
    m_unfocusAlign.Init(this, UIPropertyMapEntryGeneric::Name("unfocusAlign"), AsciiString());
    m_defaultText.Init(this, UIPropertyMapEntryGeneric::Name("defaultText"), AsciiString());
    m_useFocusColours.Init(this, UIPropertyMapEntryGeneric::Name("useFocusColours"), false);
    m_charsLimitEnabled.Init(this, UIPropertyMapEntryGeneric::Name("charsLimitEnabled"), false);
    m_charsLimit.Init(this, UIPropertyMapEntryGeneric::Name("charsLimit"), 0);
    m_keyboardTypePreference.Init(this, UIPropertyMapEntryGeneric::Name("KeyboardTypePreference"), AsciiString());
    GetOnFocusGainedEvent().AddDelegate(ComponentEvent::DelegateType(this, &ComponentTextInput::FocusGainedHandler));
    GetOnFocusLostEvent().AddDelegate(ComponentEvent::DelegateType(this, &ComponentTextInput::FocusLostHandler));
    // Changes made in the field reach the component through this listener, so the filter, the
    // limit and the edited events also apply to them.
    m_textField.changeEvent.Add(
        DelegateEvent<void(const TextInputField&)>::DelegateType(this, &ComponentTextInput::KeyboardTextCallback));
    UpdateKeyboardType();
}

ComponentTextInput::~ComponentTextInput()
{
    // The field deactivates itself as it goes; the listener must not reach this half-destroyed
    // component meanwhile.
    m_textField.changeEvent.Clear();
    m_textField.DeactivateField();
    if (IsMasked())
        Utf8Text::Wipe(m_placeholderText);
}

// --- What the text lays out ----------------------------------------------------------------------

AsciiString ComponentTextInput::GetString()
{
    return ToAscii(m_textField.GetText());
}

// The placeholder is tested first, so it reads in clear even in a masked field, and it is the one
// case that goes through translation. A masked text gives one star per character rather than per
// byte: a three-character text shows "***" even if it takes five bytes, which keeps caret indices
// in step with the glyphs.
AsciiString ComponentTextInput::GetDisplayedString()
{
    if (!HasFocus() && m_textField.GetText().empty())
        return TranslateString(ToAscii(m_placeholderText), GetLocaliseText());
    if (IsMasked())
        return ToAscii(std::string(Utf8Text::CountCharacters(m_textField.GetText()), '*'));
    return GetString();
}

// --- From keyboard to text and back --------------------------------------------------------------

void ComponentTextInput::TextboxSelected()
{
    if (!HasFocus())
    {
        // The focus-gained handler comes back here.
        RequestFocus();
        return;
    }
    if (UIPropertyMapEntry<AsciiString>* alignment = GetPropertyMap().GetProperty<AsciiString>(AsciiString("alignment")))
        alignment->SetValue(AsciiString("textbox"));
    SetColour(m_focusColour.GetValue());
    // Gaining the focus hides the placeholder of an empty field, so the displayed string changes
    // although the text does not.
    HandleTextChanged();
    const PlinthRectangleT<float> bounds = GetScreenBounds();
    m_textField.SetPosition(PlinthRectangleT<int>(static_cast<int>(bounds.left), static_cast<int>(bounds.top),
                                                  static_cast<int>(bounds.right), static_cast<int>(bounds.bottom)));
    m_textField.ActivateField();
    m_caretVisible = true;
    m_caretBlinkPhase = c_blinkRestart;
    // A text being edited keeps its size and runs on in one line rather than shrinking to fit.
    if (BakedStringBox* box = GetBakedStringBox())
        box->DisableFitToSize();
}

// The field already holds the typed text here. If filter and limit leave it alone, SetRealText
// returns early and the edit is reported below; if they alter it, SetRealText reports it and the
// comparison with the copy fails. Either way the edit is reported once.
void ComponentTextInput::KeyboardTextCallback(const TextInputField& field)
{
    const std::string copy = field.GetText();
    SetRealText(copy);
    if (m_textField.GetText() == copy)
        TriggerOnTextInputEdited();
    // Turns off only the quad; the next Update sets it again from the blink state.
    SetCaretEnabled(false);
}

// Common path for typed, loaded and cleared text. The text argument may refer to the field's own
// string, so the work is done on a copy and the argument is not read after the field's SetText.
void ComponentTextInput::SetRealText(const std::string& text)
{
    std::string result = text;
    HandleTextChanged();
    // Listeners get the incoming text and may rewrite result. The limit is applied afterwards, so
    // a filter cannot lengthen the text past it.
    m_keyboardInputEvent.Dispatch(this, text, result);
    if (m_charsLimitEnabled.GetValue())
    {
        // A negative limit counts as zero, which empties the text; the cast alone would turn -1
        // into a huge limit. With a limit of 3, "hello" becomes "hel".
        const uint32_t limit = static_cast<uint32_t>(std::max(m_charsLimit.GetValue(), 0));
        if (Utf8Text::CountCharacters(result) > limit)
            result = Utf8Text::FirstCharacters(result, limit);
    }
    // An unchanged text raises no edited event; the working copy of a masked text is wiped on this
    // way out as well.
    if (result == m_textField.GetText())
    {
        if (IsMasked())
            Utf8Text::Wipe(result);
        return;
    }
    m_textField.SetText(result);
    if (IsMasked())
        Utf8Text::Wipe(result);
    TriggerOnTextInputEdited();
}

// Lays the text out again before telling anyone, then notifies the manager's listeners ahead of
// the component's own. There may be no current manager, and the component's event is raised
// regardless.
void ComponentTextInput::TriggerOnTextInputEdited()
{
    HandleTextChanged();
    m_caretBlinkPhase = c_blinkRestart;
    m_caretVisible = true;
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->m_onTextInputEdited.Dispatch(this);
    m_onTextInputEdited.Raise(this);
}

void ComponentTextInput::TextboxDeselected()
{
    m_caretBlinkPhase = 0.0f;
    if (UIPropertyMapEntry<AsciiString>* alignment = GetPropertyMap().GetProperty<AsciiString>(AsciiString("alignment")))
        alignment->SetValue(m_unfocusAlign.GetValue());
    // Only an empty field goes back to the unfocused colour, so entered text keeps the colour it
    // was edited in. The new layout is needed because the placeholder can now appear without any
    // change of text.
    if (m_textField.GetText().empty())
    {
        if (m_useFocusColours.GetValue())
            SetColour(m_unfocusColour.GetValue());
        HandleTextChanged();
    }
    // Both finished events go out before the field is deactivated below, so their listeners run
    // ahead of that step.
    if (UserInterfaceManager* manager = UserInterfaceManager::GetCurrent())
        manager->m_onTextInputFinishedEdit.Dispatch(this);
    m_onTextInputFinishedEdit.Raise(this);
    m_textField.DeactivateField();
}

void ComponentTextInput::ApplyUnfocusColour()
{
    if (m_useFocusColours.GetValue())
        SetColour(m_unfocusColour.GetValue());
}

// Clearing goes through SetRealText, so the filter sees the empty string and the edited events
// fire if the field held text. The base text is then set to the placeholder, or emptied if there
// is none.
void ComponentTextInput::ClearText()
{
    SetRealText(std::string());
    if (m_placeholderText.empty())
    {
        SetText(AsciiString());
        return;
    }
    ApplyUnfocusColour();
    SetText(ToAscii(m_placeholderText));
}

void ComponentTextInput::UpdateKeyboardType()
{
    m_textField.SetType(KeyboardTypeFor(m_keyboardTypePreference.GetValue()));
}

// Turns a touch point into a caret index by making x relative to the start of the laid-out line.
// Without a laid-out line the caret stays where it is.
void ComponentTextInput::PickCaretPos(const _Vector2<float>& point)
{
    const std::vector<GlyphTTF*>* glyphs = nullptr;
    float lineX = 0.0f;
    PlinthRectangleT<int> boxBounds;
    if (!GetLastLineGlyphs(glyphs, lineX, boxBounds))
        return;
    const PlinthRectangleT<float> client = GetClientBounds();
    // The client edges are put in order first because std::clamp needs its lower bound not to
    // exceed the upper one. A finger dragged outside the box counts as being on its nearest edge.
    const float x =
        std::clamp(point.x, std::min(client.left, client.right), std::max(client.left, client.right)) -
        GetTextboxPosition().x - lineX;
    // A line without a glyph list gives the largest index, which the limit below turns into the
    // end of the text.
    const uint32_t index =
        glyphs != nullptr ? CaretIndexAt(*glyphs, x) : std::numeric_limits<uint32_t>::max();
    // The laid-out line may still be the placeholder's (the first tap selects before the box is
    // re-texted), so the caret never lands past the field's own text.
    m_textField.SetCaretPosition(std::min(index, Utf8Text::CountCharacters(m_textField.GetText())));
}

// Expects glyphs in left-to-right order. With three glyphs 10 wide at 0, 10 and 20 the middles are
// 5, 15 and 25: x = 4 gives 0, x = 12 gives 1 and x = 30 gives 3, the place after the last glyph.
uint32_t ComponentTextInput::CaretIndexAt(const std::vector<GlyphTTF*>& glyphs, float x)
{
    auto midpoint = [&glyphs](size_t i) { return glyphs[i]->m_x + glyphs[i]->m_boxWidth * 0.5f; };
    if (glyphs.empty() || x < midpoint(0))
        return 0;
    if (glyphs.size() == 1)
        return 1;
    for (size_t i = 1; i < glyphs.size(); ++i)
    {
        if (midpoint(i - 1) <= x && x <= midpoint(i))
            return static_cast<uint32_t>(i);
    }
    return static_cast<uint32_t>(glyphs.size());
}

// The counterpart of CaretIndexAt. With the same three glyphs index 1 gives 10, and index 3 or
// more gives 30, the right edge of the last one. An empty line puts the caret at 0.
float ComponentTextInput::CaretXInLine(const std::vector<GlyphTTF*>* glyphs, uint32_t index)
{
    if (glyphs == nullptr || glyphs->empty())
        return 0.0f;
    if (index < glyphs->size())
        return (*glyphs)[index]->m_x;
    const GlyphTTF* last = glyphs->back();
    return last->m_x + last->m_boxWidth;
}

// --- Touches and focus ---------------------------------------------------------------------------

void ComponentTextInput::OnTouchDown(const _Vector2<float>& point, bool& handled)
{
    // Must be set before the focus is requested, since FocusGainedHandler reads it to leave the
    // selection to the release.
    m_dragging = true;
    RequestFocus();
    PickCaretPos(point);
    m_lastTouch = point;
    handled = true;
    ComponentText::OnTouchDown(point, handled);
}

void ComponentTextInput::OnTouchUp(const _Vector2<float>& point, bool& handled)
{
    // Cleared before the focus request so that gaining the focus now selects the box. If the focus
    // was already held since the press, the check of the field below does the selecting instead.
    m_dragging = false;
    RequestFocus();
    if (!m_textField.IsActive())
        TextboxSelected();
    m_lastTouch = point;
    // Comes after the selection, so the caret goes where the finger lifted.
    PickCaretPos(point);
    handled = true;
    ComponentText::OnTouchUp(point, handled);
}

void ComponentTextInput::OnTouchUpHeldOutside(const _Vector2<float>& point, bool& handled)
{
    m_dragging = false;
    // A release outside requests no focus and leaves the caret alone; it only opens a field that
    // still has the focus from the press.
    if (HasFocus() && !m_textField.IsActive())
        TextboxSelected();
    m_lastTouch = point;
    handled = true;
    ComponentText::OnTouchUpHeldOutside(point, handled);
}

void ComponentTextInput::OnTouchMoved(const _Vector2<float>& point, bool& handled)
{
    if (m_dragging)
        PickCaretPos(point);
    m_lastTouch = point;
    handled = true;
    ComponentText::OnTouchMoved(point, handled);
}

void ComponentTextInput::OnTouchMovedOutside(const _Vector2<float>& point, bool& handled)
{
    if (m_dragging)
        PickCaretPos(point);
    m_lastTouch = point;
    handled = true;
    ComponentText::OnTouchMovedOutside(point, handled);
}

void ComponentTextInput::FocusGainedHandler(Component*, bool& handled)
{
    // A press takes the focus while dragging: the release selects, so the keyboard opens then.
    if (!m_dragging)
        TextboxSelected();
    handled = true;
}

void ComponentTextInput::FocusLostHandler(Component*, bool& handled)
{
    // A drag cut short by losing the focus must end here, or later moves would still place the
    // caret and the next focus gain would be taken for a press.
    m_dragging = false;
    TextboxDeselected();
    handled = true;
}

// --- Loading, changes and the frame --------------------------------------------------------------

void ComponentTextInput::OnFinishedLoading()
{
    ComponentText::OnFinishedLoading();
    // Sets a property only if the component has it, so a missing one is skipped.
    auto setString = [this](const char* name, const char* value) {
        if (UIPropertyMapEntry<AsciiString>* entry = GetPropertyMap().GetProperty<AsciiString>(AsciiString(name)))
            entry->SetValue(AsciiString(value));
    };
    // These settings replace whatever was loaded: one line, clipped locally, not confined to the
    // height.
    if (UIPropertyMapEntry<int>* maxLines = GetPropertyMap().GetProperty<int>(AsciiString("maxLines")))
        maxLines->SetValue(1);
    setString("clip", "local");
    if (UIPropertyMapEntry<bool>* confine = GetPropertyMap().GetProperty<bool>(AsciiString("confineToHeight")))
        confine->SetValue(false);
    setString("alignment", "textbox");
    m_placeholderText = m_defaultText.GetValue()._GetPtr();
    // The field is marked sensitive before it receives any loaded text.
    m_textField.SetSensitive(IsMasked());
    // Text already in the field wins over the text property. Both go through SetRealText, so
    // loaded content is filtered and limited like typed content.
    if (!m_textField.GetText().empty())
        SetRealText(m_textField.GetText());
    else
        SetRealText(GetText()._GetPtr());
    // A masked field's content lives in the field alone, so no description of the component
    // (its properties, debug text, logs) carries it.
    if (IsMasked() && !GetText().IsEmpty())
        GetTextEntry()->SetValueSilently(AsciiString());
    ApplyUnfocusColour();
    m_caretBlinkPhase = 0.0f;
    m_caretVisible = false;
    // The child is looked up once even if loading finishes again, and a missing caret stays null,
    // which later uses check for.
    if (!m_caretLookedUp)
    {
        m_caretLookedUp = true;
        m_caret = Component::TryCast<ComponentQuad>(GetComponent(AsciiString("caret")));
        if (m_caret != nullptr)
            m_caret->SetEnabled(false);
    }
    UpdateKeyboardType();
}

void ComponentTextInput::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentText::OnPropertyChanged(entry);
    // Changes made during loading are left to OnFinishedLoading, which reads the final values.
    if (entry == nullptr || !GetFinishedLoading())
        return;
    if (entry == m_defaultText.GetEntry())
    {
        m_placeholderText = m_defaultText.GetValue()._GetPtr();
    }
    else if ((entry == m_charsLimit.GetEntry() && m_charsLimitEnabled.GetValue()) ||
             (entry == m_charsLimitEnabled.GetEntry() && m_charsLimitEnabled.GetValue()))
    {
        // Switching the limit on, or changing it while on, cuts the present text at once.
        // Switching it off needs nothing, as characters cut earlier are not kept.
        SetRealText(m_textField.GetText());
    }
    else if (entry == m_keyboardTypePreference.GetEntry())
    {
        UpdateKeyboardType();
    }
    else if (entry == m_maskText.GetEntry())
    {
        m_textField.SetSensitive(IsMasked());
        // The text stays the same, but its display switches between stars and letters.
        HandleTextChanged();
    }
}

void ComponentTextInput::SetCaretEnabled(bool enabled)
{
    if (m_caret != nullptr && m_caret->GetEnabledEntry()->GetValue() != enabled)
        m_caret->SetEnabled(enabled);
}

// The caret blinks in a cycle of one second, shown while the phase is in its upper half. Moving it
// sets the phase to 0.5, so it stays visible for the next half second.
void ComponentTextInput::Update(float dt)
{
    if (HasFocus() && m_textField.IsActive())
    {
        const int32_t caret = static_cast<int32_t>(m_textField.GetCaretPosition());
        if (caret == m_lastCaretPosition)
        {
            m_caretBlinkPhase += dt;
            // Keeps only the fraction, so even a frame longer than a second leaves the phase in
            // range: 0.9 + 1.3 = 2.2 becomes 0.2.
            m_caretBlinkPhase -= std::floor(m_caretBlinkPhase);
            m_caretVisible = m_caretBlinkPhase >= 0.5f;
        }
        else
        {
            m_lastCaretPosition = caret;
            m_caretBlinkPhase = 0.5f;
            m_caretVisible = true;
        }
        SetRTTDirty();
    }
    else
    {
        m_caretVisible = false;
    }
    SetCaretEnabled(m_caretVisible);
    // A scroll under way continues through the hidden half of the blink; otherwise the text would
    // move in bursts.
    if (m_caretVisible || m_autoScrolling)
        ScrollToCaret(dt);
    ComponentText::Update(dt);
}

// Works in two steps: it scrolls the text if the caret is near an end of the span, then sizes and
// places the caret quad if it is visible.
void ComponentTextInput::ScrollToCaret(float dt)
{
    BakedStringBox* box = GetBakedStringBox();
    if (box == nullptr)
        return;
    _Vector3<float> pos = GetTextboxPosition();
    int marginLeft = 0;
    int marginTop = 0;
    int marginRight = 0;
    int marginBottom = 0;
    GetMargins(marginLeft, marginTop, marginRight, marginBottom);
    const PlinthRectangleT<float> client = GetClientBounds();
    const float caretWidth = m_caret != nullptr ? m_caret->GetWidth() : 0.0f;
    const float spanLeft = client.left + float(marginLeft);
    // The caret's width is kept free at the right so that it fits after the last letter. A client
    // from 0 to 200 with side margins of 10 and a caret 2 wide gives a span from 10 to 188. The
    // maximum keeps the bounds in order for the clamp below.
    const float spanRight = std::max(spanLeft, client.right - (float(marginRight) + caretWidth));
    const float spanWidth = spanRight - spanLeft;

    const std::vector<GlyphTTF*>* glyphs = nullptr;
    float lineX = 0.0f;
    PlinthRectangleT<int> boxBounds;
    // A field too narrow for any span has nowhere to scroll to.
    if (GetLastLineGlyphs(glyphs, lineX, boxBounds) && spanWidth > 0.0f)
    {
        pos.x = std::clamp(pos.x + CaretXInLine(glyphs, m_textField.GetCaretPosition()) + lineX, spanLeft,
                           spanRight);
        // t runs from 0 at the span's left end to 1 at its right end. At 0.1, f is 0.5; at 0.9 it
        // is -0.5; between 0.2 and 0.8 it stays 0 and nothing scrolls. Squared with its sign kept,
        // 0.5 gives a quarter of full speed, 60 pixels a second.
        const float t = (pos.x - spanLeft) / spanWidth;
        float f = 0.0f;
        if (t < c_scrollEdge)
            f = (c_scrollEdge - t) / c_scrollEdge;
        else if (t > 1.0f - c_scrollEdge)
            f = (1.0f - c_scrollEdge - t) / c_scrollEdge;
        m_autoScrolling = f != 0.0f;
        if (m_autoScrolling)
        {
            // Faster the nearer the caret is to the edge; positive moves the text right.
            float delta = f * std::fabs(f) * c_scrollSpeed * dt;
            // Scrolling stops once the text's end reaches the span's end, or its start the span's start.
            if (float(boxBounds.right) + delta < spanWidth)
            {
                delta = spanWidth - float(boxBounds.right);
                m_autoScrolling = false;
            }
            // Checked last so that the start of the text wins. A text from 0 to 50 in a span of
            // 200 first gets a delta of 150 from the check above, and this one brings it back to
            // 0, so a short text stays put.
            if (float(boxBounds.left) + delta > 0.0f)
            {
                delta = -float(boxBounds.left);
                m_autoScrolling = false;
            }
            if (delta != 0.0f)
            {
                _Vector2<float> scroll = box->GetScrollPos();
                scroll.x = std::clamp(scroll.x + delta, -c_scrollLimit, c_scrollLimit);
                scroll.y = std::clamp(scroll.y, -c_scrollLimit, c_scrollLimit);
                box->SetScrollPos(scroll);
                MarkClippingChanged();
                SetRTTDirty();
                // The caret follows a held finger while the text moves under it.
                if (m_dragging)
                    PickCaretPos(m_lastTouch);
            }
        }
    }

    // With the caret hidden, the call was only needed for the scroll.
    if (!m_caretVisible || m_caret == nullptr)
        return;
    const float spacing = float(box->GetCurrentVerticalSpacing());
    // The caret is a fifth taller than the line spacing, and its origin is shifted by half of that
    // extra. A spacing of 20 gives a height of 24 and an origin of 2.
    if (std::fabs(m_caret->GetHeight() - 1.2f * spacing) > 0.001f)
    {
        m_caret->SetHeight(1.2f * spacing);
        m_caret->SetOrigin(_Vector3<float>(0.0f, 0.1f * spacing, 0.0f));
    }
    // The quad is moved only if its position differs by more than the tolerance, so a resting
    // caret is not set again each frame.
    const _Vector3<float>& at = m_caret->GetPosition();
    if (std::fabs(at.x - pos.x) > 0.001f || std::fabs(at.y - pos.y) > 0.001f ||
        std::fabs(at.z - pos.z) > 0.001f)
        m_caret->SetPosition(pos);
}
} // namespace Plinth
