#pragma once

#include "engine/ui/widgets/component_text.h"

#include <cstdint>

namespace Plinth
{
// A text that shows a duration in weeks, days, hours, minutes, seconds and parts of a second,
// optionally inside a template from the default string table, and that can count it down itself
// and report when it reaches zero.
class ComponentTimer : public ComponentText
{
public:
    static UIComponentTypeInfo TypeInfo;
    static void GetContracts(UIComponentTypeInfo::EntityContractSets& sets);

    enum Format : uint8_t
    {
        Short = 0,
        Medium = 1,
        Long = 2,
    };
    // The largest and smallest units; any other name is seconds.
    enum Unit : int32_t
    {
        Seconds = 0,
        Minutes = 1,
        Hours = 2,
        Days = 3,
        Weeks = 4,
    };

    ComponentTimer();
    ~ComponentTimer() override = default;

    GameCore::GameCoreEntity* Clone() const override;
    void Update(float dt) override;
    void OnFinishedLoading() override;
    void OnPropertyChanged(const UIPropertyMapEntryGeneric* entry) override;

    void UpdateFullTime();
    void UpdateTimeProperties();
    static int32_t StringToTimeItem(const AsciiString& text);
    void PopulateFormatEnum();
    void SubtractTime(float seconds);
    // Whether this step finished the countdown.
    bool SubtractSeconds(float seconds, bool fireEvent);
    void BuildText();

    int32_t GetTotalSeconds() const { return m_totalSeconds; }
    float GetFraction() const { return m_fraction; }
    Format GetFormat() const { return Format(m_format); }
    const AsciiString& GetTextTemplate() const { return m_textTemplate; }
    ComponentEvent& GetCountdownFinishedEvent() { return m_countdownFinishedEvent; }

private:
    AsciiString TimeText() const;

    UIPropertyMapEntry<AsciiString>* m_timeFormat = nullptr;
    UIPropertyMapEntry<AsciiString>* m_maxDisplayItem = nullptr;
    UIPropertyMapEntry<AsciiString>* m_minDisplayItem = nullptr;
    UIPropertyMapEntry<bool>* m_alwaysPadSeconds = nullptr;
    UIPropertyMapEntry<bool>* m_alwaysPadMinutes = nullptr;
    UIPropertyMapEntry<bool>* m_alwaysPadHours = nullptr;
    UIPropertyMapEntry<int>* m_millisecondDigits = nullptr;
    UIPropertyMapEntry<int>* m_weeks = nullptr;
    UIPropertyMapEntry<int>* m_days = nullptr;
    UIPropertyMapEntry<int>* m_hours = nullptr;
    UIPropertyMapEntry<int>* m_minutes = nullptr;
    UIPropertyMapEntry<int>* m_seconds = nullptr;
    UIPropertyMapEntry<bool>* m_selfCountdown = nullptr;

    ComponentEvent m_countdownFinishedEvent{this};
    uint8_t m_format = Short;
    int32_t m_maxItem = Seconds;
    int32_t m_minItem = Seconds;
    float m_fraction = 0.0f;
    int32_t m_totalSeconds = 0;
    bool m_buildingText = false;
    bool m_updatingTime = false;
    AsciiString m_textTemplate;
};
} // namespace Plinth
