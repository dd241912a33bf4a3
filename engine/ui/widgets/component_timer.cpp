/*
 * Shows a duration as text and can count it down. The time is held as whole seconds plus a
 * fraction, and is mirrored in the weeks to seconds properties: UpdateFullTime goes from the
 * properties to the total, UpdateTimeProperties from the total back. BuildText then formats the
 * properties, puts the result into the text template and writes it to the inherited text. Because
 * these writes come back through OnPropertyChanged, m_updatingTime and m_buildingText mark them as
 * the timer's own. Update drives the countdown through SubtractSeconds, which raises the finished
 * event.
 */
#include "engine/ui/widgets/component_timer.h"

#include "engine/core/string_format.h"
#include "engine/core/string_table.h"
#include "engine/core/translated_string.h"
#include "engine/ui/core/entity_system.h"
#include "engine/ui/core/user_interface_manager.h"

#include <cmath>
#include <string>

namespace Plinth
{
namespace
{
constexpr int32_t c_week = 604800;
constexpr int32_t c_day = 86400;
constexpr int32_t c_hour = 3600;
constexpr int32_t c_minute = 60;

// With pad set, 5 becomes "05" and 12 stays "12".
void AppendPadded(std::string& out, int value, bool pad)
{
    if (pad && value <= 9)
        out += '0';
    out += std::to_string(value);
}

// The default table's entry of that key, when there is a table and such an entry.
bool LookUpTemplate(const AsciiString& key, std::string& out)
{
    // A missing manager, a missing table and an empty key all count as "not found", so callers
    // need just one fallback.
    const UserInterfaceManager* manager = UserInterfaceManager::GetCurrent();
    StringTable* table = manager != nullptr ? manager->GetDefaultStringTable() : nullptr;
    if (table == nullptr || key.IsEmpty())
        return false;
    const StringTableData::StringEntry* entry = table->GetString(key._GetPtr()).GetValue();
    if (entry == nullptr)
        return false;
    // Copies by the stored length, so the text need not end in a null.
    out.assign(entry->text, entry->bytes);
    return true;
}
} // namespace

UIComponentTypeInfo ComponentTimer::TypeInfo("ComponentTimer", GenerateCustomTypeId(), 1, &ComponentTimer::GetContracts,
                                             &ComponentText::TypeInfo,
                                             new GameCore::Entities::EntityBuilder<ComponentTimer>("ComponentTimer"));

void ComponentTimer::GetContracts(UIComponentTypeInfo::EntityContractSets& sets)
{
    Component::GetContracts(sets);
}

ComponentTimer::ComponentTimer()
{
    // Each call stores the property's entry in a member. OnPropertyChanged later compares against
    // these pointers to tell which property changed.
    UIPropertyMap& map = GetPropertyMap();
    map.SetProperty<AsciiString>(UIPropertyMap::Name("timeFormat"), AsciiString("Short"), &m_timeFormat);
    map.SetProperty<AsciiString>(UIPropertyMap::Name("maxDisplayItem"), AsciiString("Weeks"), &m_maxDisplayItem);
    map.SetProperty<AsciiString>(UIPropertyMap::Name("minDisplayItem"), AsciiString("Seconds"), &m_minDisplayItem);
    map.SetProperty<bool>(UIPropertyMap::Name("alwaysPadSeconds"), false, &m_alwaysPadSeconds);
    map.SetProperty<bool>(UIPropertyMap::Name("alwaysPadMinutes"), false, &m_alwaysPadMinutes);
    map.SetProperty<bool>(UIPropertyMap::Name("alwaysPadHours"), false, &m_alwaysPadHours);
    map.SetProperty<int>(UIPropertyMap::Name("millisecondDigitsToDisplay"), 0, &m_millisecondDigits);
    map.SetProperty<int>(UIPropertyMap::Name("weeks"), 0, &m_weeks);
    map.SetProperty<int>(UIPropertyMap::Name("days"), 0, &m_days);
    map.SetProperty<int>(UIPropertyMap::Name("hours"), 0, &m_hours);
    map.SetProperty<int>(UIPropertyMap::Name("minutes"), 0, &m_minutes);
    map.SetProperty<int>(UIPropertyMap::Name("seconds"), 0, &m_seconds);
    map.SetProperty<bool>(UIPropertyMap::Name("selfCountdown"), true, &m_selfCountdown);
    AddEvent(UIEventName("OnCountdownFinished"), &m_countdownFinishedEvent);
}

GameCore::GameCoreEntity* ComponentTimer::Clone() const
{
    GameCore::GameCoreEntity* entity = ComponentText::Clone();
    ComponentTimer* clone = TryCast<ComponentTimer>(entity);
    if (clone == nullptr)
        return entity;
    // This state lives outside the property map. The fraction matters most: loading recomputes the
    // total from the properties but would not bring the partial second back.
    clone->m_format = m_format;
    clone->m_maxItem = m_maxItem;
    clone->m_minItem = m_minItem;
    clone->m_fraction = m_fraction;
    clone->m_totalSeconds = m_totalSeconds;
    clone->m_textTemplate = m_textTemplate;
    // The timer's text may already be a displayed time such as "1:05". The clone takes its text as
    // its template when it finishes loading, so it must be given the template and not that time.
    clone->SetText(m_textTemplate);
    return entity;
}

void ComponentTimer::OnFinishedLoading()
{
    ComponentText::OnFinishedLoading();
    // Read before BuildText below replaces the text with the time.
    m_textTemplate = GetText();
    // The timer looks its template up itself; the text it writes is shown as it is.
    SetLocaliseText(false);
    PopulateFormatEnum();
    // The limits come first because UpdateTimeProperties splits by the largest unit. The total is
    // then taken from the properties and spread again, so 90 seconds from the screen file become 1
    // minute 30.
    m_minItem = StringToTimeItem(m_minDisplayItem->GetValue());
    m_maxItem = StringToTimeItem(m_maxDisplayItem->GetValue());
    UpdateFullTime();
    UpdateTimeProperties();
    BuildText();
}

void ComponentTimer::OnPropertyChanged(const UIPropertyMapEntryGeneric* entry)
{
    ComponentText::OnPropertyChanged(entry);
    // Changes before loading need no handling, since OnFinishedLoading reads the properties
    // itself. During m_updatingTime the units are half written and must not be read back.
    if (entry == nullptr || m_updatingTime || !IsLoaded())
        return;
    if (IsTextEntry(entry))
    {
        // Text set by BuildText is a finished time; text from elsewhere is a new template.
        if (m_buildingText)
            return;
        m_textTemplate = GetText();
        BuildText();
    }
    else if (entry == m_maxDisplayItem)
    {
        m_maxItem = StringToTimeItem(m_maxDisplayItem->GetValue());
        // The duration stays the same and is only spread over other units.
        UpdateTimeProperties();
        BuildText();
    }
    else if (entry == m_minDisplayItem)
    {
        m_minItem = StringToTimeItem(m_minDisplayItem->GetValue());
        // The smallest unit affects which zeros are shown, not the split, so rebuilding the text
        // is enough.
        BuildText();
    }
    else if (entry == m_timeFormat)
    {
        PopulateFormatEnum();
        BuildText();
    }
    else if (entry == m_alwaysPadSeconds || entry == m_alwaysPadMinutes || entry == m_alwaysPadHours ||
             entry == m_millisecondDigits)
        BuildText();
    else if (entry == m_weeks || entry == m_days || entry == m_hours || entry == m_minutes || entry == m_seconds)
    {
        // The units stay as they were written: seconds set to 90 shows 90 until the next
        // UpdateTimeProperties turns it into 1 minute 30.
        UpdateFullTime();
        BuildText();
    }
}

void ComponentTimer::UpdateFullTime()
{
    // Summed in 64 bits, because 4000 weeks alone are 2419200000 seconds, more than an int32_t
    // holds.
    const long long total = (long long)m_weeks->GetValue() * c_week + (long long)m_days->GetValue() * c_day +
                            (long long)m_hours->GetValue() * c_hour + (long long)m_minutes->GetValue() * c_minute +
                            (long long)m_seconds->GetValue();
    // Held in 32 bits: a duration beyond them stops at their limits.
    m_totalSeconds = total > INT32_MAX ? INT32_MAX : (total < INT32_MIN ? INT32_MIN : int32_t(total));
}

// Splits the total from the largest unit down; a unit above m_maxItem gets 0 and its time passes
// to the next one. 90000 seconds are 1 day 1 hour with "Weeks", but 25 hours with "Hours". The
// comparisons need the items ordered from Seconds up to Weeks.
void ComponentTimer::UpdateTimeProperties()
{
    int32_t r = m_totalSeconds;
    const int32_t weeks = m_maxItem == Weeks ? r / c_week : 0;
    r -= weeks * c_week;
    const int32_t days = m_maxItem >= Days ? r / c_day : 0;
    r -= days * c_day;
    const int32_t hours = m_maxItem >= Hours ? r / c_hour : 0;
    r -= hours * c_hour;
    const int32_t minutes = m_maxItem >= Minutes ? r / c_minute : 0;
    r -= minutes * c_minute;
    // Saved and restored, not cleared, because SubtractTime calls this with the flag already set.
    // Without the flag, the first SetValue would lead to UpdateFullTime mixing new and old units
    // into the total.
    const bool was = m_updatingTime;
    m_updatingTime = true;
    m_weeks->SetValue(weeks);
    m_days->SetValue(days);
    m_hours->SetValue(hours);
    m_minutes->SetValue(minutes);
    m_seconds->SetValue(r);
    m_updatingTime = was;
}

// The match is exact, including case; any other text means Seconds.
int32_t ComponentTimer::StringToTimeItem(const AsciiString& text)
{
    if (text.Equals(AsciiString("Weeks")))
        return Weeks;
    if (text.Equals(AsciiString("Days")))
        return Days;
    if (text.Equals(AsciiString("Hours")))
        return Hours;
    if (text.Equals(AsciiString("Minutes")))
        return Minutes;
    return Seconds;
}

void ComponentTimer::PopulateFormatEnum()
{
    // An unknown name leaves the current format as it is.
    const AsciiString& text = m_timeFormat->GetValue();
    if (text.Equals(AsciiString("Short")))
        m_format = Short;
    else if (text.Equals(AsciiString("Medium")))
        m_format = Medium;
    else if (text.Equals(AsciiString("Long")))
        m_format = Long;
}

void ComponentTimer::SubtractTime(float seconds)
{
    m_updatingTime = true;
    // Rounding down keeps the part taken from m_fraction between 0 and 1, so one borrowed second
    // is enough to bring it back above zero. Taking 0.25 from 10 seconds gives a fraction of
    // -0.25, then 9 seconds and 0.75.
    const float whole = std::floor(seconds);
    m_totalSeconds -= int32_t(whole);
    m_fraction -= seconds - whole;
    if (m_fraction < 0.0f)
    {
        m_totalSeconds -= 1;
        m_fraction += 1.0f;
    }
    // Finished only when no time is left at all: the last partial second still counts, while
    // the display keeps showing the whole seconds.
    if (m_totalSeconds < 0 || (m_totalSeconds == 0 && m_fraction <= 0.000001f))
    {
        m_totalSeconds = 0;
        m_fraction = 0.0f;
    }
    UpdateTimeProperties();
    m_updatingTime = false;
}

// Returns true only from the call that uses up the time. A timer already at zero returns false at
// the top, so the event is not raised again until it is given new time.
bool ComponentTimer::SubtractSeconds(float seconds, bool fireEvent)
{
    if (m_totalSeconds <= 0 && m_fraction <= 0.0f)
        return false;
    SubtractTime(seconds);
    BuildText();
    if (m_totalSeconds > 0 || m_fraction > 0.0f)
        return false;
    // Raised after the time and the text are settled, so a handler sees the final display and may
    // set a new duration.
    if (fireEvent)
    {
        bool handled = false;
        m_countdownFinishedEvent.Raise(this, handled);
    }
    return true;
}

void ComponentTimer::Update(float dt)
{
    // Once the time is used up the text is no longer rebuilt. The base class updates last and so
    // sees the text written in this call.
    if (m_selfCountdown->GetValue() && (m_totalSeconds > 0 || m_fraction > 0.0f))
        SubtractSeconds(dt, true);
    ComponentText::Update(dt);
}

AsciiString ComponentTimer::TimeText() const
{
    const int w = m_weeks->GetValue();
    const int d = m_days->GetValue();
    const int h = m_hours->GetValue();
    const int m = m_minutes->GetValue();
    const int s = m_seconds->GetValue();
    // A unit shows when it has a value or when the smallest display item asks for it: with
    // "Minutes", 5 seconds read "0:05". Below, a shown unit also brings in all smaller ones,
    // padded, so that one day and five seconds read "1d 00h 00m 05s" in the long format.
    const bool showW = w > 0 || m_minItem == Weeks;
    const bool showD = d > 0 || m_minItem >= Days;
    const bool showH = h > 0 || m_minItem >= Hours;
    const bool showM = m > 0 || m_minItem >= Minutes;
    std::string out;
    if (m_format == Long)
    {
        // Each unit from the largest shown one down to seconds, with its letter: "1h 02m 05s".
        const bool hoursShown = showW || showD || showH;
        const bool minutesShown = hoursShown || showM;
        if (showW)
            out += std::to_string(w) + "w ";
        if (showW || showD)
            out += std::to_string(d) + "d ";
        if (hoursShown)
        {
            AppendPadded(out, h, showW || showD || m_alwaysPadHours->GetValue());
            out += "h ";
        }
        if (minutesShown)
        {
            AppendPadded(out, m, hoursShown || m_alwaysPadMinutes->GetValue());
            out += "m ";
        }
        AppendPadded(out, s, minutesShown || m_alwaysPadSeconds->GetValue());
        out += 's';
        return AsciiString(out.c_str(), unsigned(out.size()));
    }
    if (showW)
        out += std::to_string(w) + ":";
    if (showW || showD)
        out += std::to_string(d) + ":";
    const bool hoursShown = showW || showD || showH;
    if (hoursShown)
    {
        AppendPadded(out, h, showW || showD || m_alwaysPadHours->GetValue());
        out += ':';
    }
    const bool minutesShown = hoursShown || showM;
    if (minutesShown)
    {
        AppendPadded(out, m, hoursShown || m_alwaysPadMinutes->GetValue());
        out += ':';
    }
    AppendPadded(out, s, minutesShown || m_alwaysPadSeconds->GetValue());
    const int digits = m_millisecondDigits->GetValue();
    if (digits > 0)
    {
        // Cuts off digits and does not round: a fraction of 0.0625 gives 62, two digits make that
        // 6, and the padding below makes it "06". More than three digits are treated as three.
        int value = int(m_fraction * 1000.0f);
        for (int i = 0; i < 3 - digits; ++i)
            value /= 10;
        std::string part = std::to_string(value);
        const size_t width = size_t(digits < 3 ? digits : 3);
        while (part.size() < width)
            part.insert(part.begin(), '0');
        out += ':';
        out += part;
    }
    return AsciiString(out.c_str(), unsigned(out.size()));
}

void ComponentTimer::BuildText()
{
    AsciiString text;
    // Medium hands the template four separate values, days to seconds, so it can arrange them
    // freely; the other formats pass one finished time.
    if (m_format == Medium)
    {
        std::string dt = std::to_string(m_days->GetValue());
        std::string ht;
        std::string mt;
        std::string st;
        AppendPadded(ht, m_hours->GetValue(), m_alwaysPadHours->GetValue());
        AppendPadded(mt, m_minutes->GetValue(), m_alwaysPadMinutes->GetValue());
        AppendPadded(st, m_seconds->GetValue(), m_alwaysPadSeconds->GetValue());
        if (m_textTemplate.IsEmpty())
        {
            const std::string joined = dt + ":" + ht + ":" + mt + ":" + st;
            text = AsciiString(joined.c_str(), unsigned(joined.size()));
        }
        else
        {
            std::string format;
            // Here the template has to be a key in the string table; without an entry the text
            // stays empty.
            if (LookUpTemplate(m_textTemplate, format))
                StringFormat(text, format.c_str(), dt, ht, mt, st);
        }
    }
    else
    {
        const AsciiString time = TimeText();
        if (m_textTemplate.IsEmpty())
            text = time;
        else
        {
            std::string format;
            // Unlike Medium, a template that is not in the table serves as the format itself.
            if (!LookUpTemplate(m_textTemplate, format))
                format = m_textTemplate._GetPtr();
            StringFormat(text, format.c_str(), time);
        }
    }
    // SetText comes back through OnPropertyChanged, which without this flag would take the
    // finished time for a new template and build again.
    m_buildingText = true;
    SetText(text);
    m_buildingText = false;
}
} // namespace Plinth
