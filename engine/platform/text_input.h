#pragma once

// The editing side of text input: the edited text, the selection and the marked (composing)
// range, changed by the host's typing and reported to the keyboard after every complete edit.
// Positions and lengths count UTF-16 code units, and reach the engine unchanged beside the text
// in UTF-8.

#include "engine/core/delegate.h"
#include "engine/platform/linux/host_events.h"
#include "engine/platform/linux/screen_keyboard.h"

#include <string>

namespace Plinth
{

struct TextRange
{
    int32_t m_location = 0;
    int32_t m_length = 0;
    int32_t End() const { return m_location + m_length; }
};

// What a keyboard notice says of the keyboard's move: where it starts and ends (in view points),
// how long it takes and along which curve.
struct KeyboardAnimationDetails
{
    Linux::ViewRect m_beginFrame;
    Linux::ViewRect m_endFrame;
    double m_duration = 0.0;
    int m_curve = 0;

    static KeyboardAnimationDetails FromNotification(const Linux::KeyboardNotice& notice);
};

class PlinthViewKeyboardExtensionImpl : private Linux::IKeyboardNoticeObserver
{
public:
    // The report of one complete edit: text, selection start and end, compose start and end
    // (-1 and -1 without a composition).
    using UpdateSink = Delegate<void(const char*, int, int, int, int)>;
    // Called with false when typing ends the editing (return) and the keyboard goes away.
    using ShownSink = Delegate<void(bool)>;

    static constexpr int c_returnKeyDefault = 0;
    static constexpr int c_returnKeyDone = 9;

    // Called with the keyboard's height in view points when a screen keyboard comes up, and with
    // 0 when it goes away.
    using FitSink = Delegate<void(float)>;

    PlinthViewKeyboardExtensionImpl();
    ~PlinthViewKeyboardExtensionImpl() override;
    PlinthViewKeyboardExtensionImpl(const PlinthViewKeyboardExtensionImpl&) = delete;
    PlinthViewKeyboardExtensionImpl& operator=(const PlinthViewKeyboardExtensionImpl&) = delete;
    void SetSinks(const UpdateSink& update, const ShownSink& shown);
    void SetFitSink(const FitSink& fit) { m_fitSink = fit; }

    // Where the edited field lies, in window points: the system's text input is started with it.
    void SetFieldRect(const Linux::ViewRect& rect) { m_fieldRect = rect; }
    // The first time, starts listening to the keyboard notices; starts the system's text input.
    void ShowKeyboard(int keyboardType);
    // Stops the system's text input.
    void HideKeyboard();
    void SetKeyboardText(const char* utf8);
    void InsertText(const std::u16string& text);
    void DeleteBackward();
    void ReplaceRange(int32_t start, int32_t end, const std::u16string& text);
    void ReplaceNSRange(TextRange range, const std::u16string& text);
    void SetMarkedText(const std::u16string& text, TextRange selected);
    void UnmarkText();
    bool HasText() const { return !m_textBuilder.empty(); }
    std::u16string TextInRange(TextRange range) const;

    void BeginDelayUpdateKeyboard() { ++m_delayUpdateKeyboardCount; }
    void EndDelayUpdateKeyboard();

    // The host's keyboard and text events, acted on while the keyboard is shown: text is
    // inserted, backspace deletes backward, return types a line break (which ends the editing).
    void OnKey(const Linux::KeyEvent& event);
    void OnText(const char* utf8);

    const std::u16string& GetText() const { return m_textBuilder; }
    std::string GetTextUtf8() const;
    TextRange GetSelectRange() const { return m_selectRange; }
    // Location -1 when there is no composition.
    TextRange GetComposeRange() const { return m_composeRange; }
    bool ShouldKeyboardBeShown() const { return m_shouldKeyboardBeShown; }
    int GetKeyboardType() const { return m_keyboardType; }
    int GetReturnKeyType() const { return m_returnKeyType; }

    // The index just after the last blank, line break or punctuation character among
    // [start, end) of the text; -1 when there is none.
    int32_t GetLastWordBreakPos(int32_t start, int32_t end) const;
    // A range (start, end) after the range (m, m + k) was replaced by n characters.
    static TextRange AdjustRange(TextRange range, TextRange modified, int32_t newLength);

    static std::u16string FromUtf8(const char* utf8);
    static std::string ToUtf8(const std::u16string& text);

private:
    // IKeyboardNoticeObserver
    void KeyboardNoticed(const Linux::KeyboardNotice& notice) override;
    void UpdateKeyboard();
    // Drops line breaks when the return key ends the editing; heldBreak tells whether there were.
    std::u16string FilterIncoming(const std::u16string& text, bool& heldBreak) const;
    void DeleteRange(TextRange range);
    TextRange Clamp(TextRange range) const;
    void HideAfterLineBreak(bool heldBreak);

    std::u16string m_textBuilder;
    TextRange m_selectRange;
    TextRange m_composeRange{-1, 0};
    bool m_shouldKeyboardBeShown = false;
    int m_delayUpdateKeyboardCount = 0;
    bool m_wasUpdateKeyboardDelayed = false;
    int m_keyboardType = 0;
    int m_returnKeyType = c_returnKeyDefault;
    bool m_hasInitialized = false;
    Linux::ViewRect m_fieldRect;
    UpdateSink m_updateSink;
    ShownSink m_shownSink;
    FitSink m_fitSink;
};

} // namespace Plinth
