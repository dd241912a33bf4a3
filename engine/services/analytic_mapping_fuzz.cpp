// Feeds an "IAnalyticsService" element to the analytics mapping and then fires each of its triggers
// with fuzzed values: the input is split at "\n--\n" into the element's XML and the event's values,
// one "key=value" per line (a value made of digits is set as an integer). Loading and dispatching
// must stay bounded and never crash, whatever nesting, parents and kinds the element holds.

#include "engine/core/event.h"
#include "engine/core/registered_var.h"
#include "engine/services/analytic_event_mapping.h"

#include <tinyxml.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Plinth;

// Asks every parameter for its value and validity, as a provider's builder would.
class ReadingBuilder : public IAnalyticBuilder
{
public:
    void AddParameter(const IAnalyticParameter* parameter) override
    {
        // The array has 64 places; further parameters are dropped, so a long list in the input
        // cannot write past its end.
        if (parameter != nullptr && m_count < 64)
            m_parameters[m_count++] = parameter;
    }
    void Send(const Event& event) override
    {
        for (size_t i = 0; i < m_count; ++i)
        {
            // The value is asked for even when the parameter is invalid, so both paths run for
            // each stored parameter.
            const AsciiString value = m_parameters[i]->GetValue(event);
            m_length += value.GetLength() + (m_parameters[i]->IsValid() ? 1u : 0u);
        }
    }

private:
    const IAnalyticParameter* m_parameters[64] = {};
    size_t m_count = 0;
    size_t m_length = 0;
};

// Makes ReadingBuilders under a given name, which lets generated XML reach a builder through its
// "type" attribute.
class ReadingCreator : public IAnalyticBuilderCreator
{
public:
    explicit ReadingCreator(const char* name) : m_name(name) {}
    const char* GetName() const override { return m_name; }
    IAnalyticBuilder* Create() const override { return new ReadingBuilder(); }

private:
    const char* m_name;
};

// A variable fixed at the smallest int, which the fuzzed XML can reach by its registered name.
struct Counter : IRegisteredVarNode
{
    int GetType() const override { return TypeS32; }
    // With a mod of -1 this value reaches the remainder's special case, since INT_MIN % -1
    // overflows. It is written as a subtraction because 2147483648 does not fit an int literal.
    int GetS32() const override { return -2147483647 - 1; }
    unsigned GetU32() const override { return 0; }
    float GetFloat() const override { return 0.0f; }
    AsciiString GetString() const override { return AsciiString(); }
    bool GetBool() const override { return false; }
};
} // namespace

// Setup happens once per process, while document, container and events are rebuilt for each input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Static because the factory keeps the pointers across calls.
    static const ReadingCreator s_first("A");
    static const ReadingCreator s_second("LocalCustom");
    // The initialiser runs on the first call only, so later inputs do not register again.
    static const bool s_ready = []
    {
        AnalyticBuilderFactory::GetInstance()->Register(&s_first);
        AnalyticBuilderFactory::GetInstance()->Register(&s_second);
        RegisteredVarManager::GetInstance()->RegisterVar(AsciiString("fuzz.min"),
                                                         SmartPtr<IRegisteredVarNode>(new Counter()));
        return true;
    }();
    (void)s_ready;

    const std::string input(reinterpret_cast<const char*>(data), size);
    const size_t split = input.find("\n--\n");
    // Without a separator, split is npos and the whole input is XML. Otherwise the values start 4
    // characters on, the length of the separator.
    const std::string xml = input.substr(0, split);
    const std::string values = split == std::string::npos ? std::string() : input.substr(split + 4);

    TiXmlDocument document;
    // Parsing a C string ends at the first zero byte, so anything after one in the XML part is not
    // seen.
    document.Parse(xml.c_str());
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
        return 0;
    AnalyticEventContainer events;
    events.Load(root);

    struct Value
    {
        std::string key;
        std::string text;
        bool number;
    };
    // Parsed once before the loop, as each trigger gets the same values.
    std::vector<Value> parsed;
    for (size_t start = 0; start < values.size();)
    {
        size_t end = values.find('\n', start);
        if (end == std::string::npos)
            end = values.size();
        const std::string line = values.substr(start, end - start);
        // Splits at the first equals sign, so "a=b=c" gives key "a" and text "b=c". A line without
        // one is skipped.
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
        {
            const std::string text = line.substr(equals + 1);
            // At most nine digits count as a number. The largest, 999999999, fits an int, so atoi
            // cannot overflow.
            const bool number =
                !text.empty() && text.size() < 10 && text.find_first_not_of("0123456789") == std::string::npos;
            parsed.push_back({line.substr(0, equals), text, number});
        }
        // After the last line this lies past the end and stops the loop.
        start = end + 1;
    }
    // Walks the XML and not the container, so a trigger named by two elements is fired twice.
    for (const TiXmlElement* child = root->FirstChildElement("event"); child != nullptr;
         child = child->NextSiblingElement("event"))
    {
        const char* trigger = child->Attribute("trigger");
        if (trigger == nullptr)
            continue;
        Event event(trigger);
        for (const Value& value : parsed)
        {
            if (value.number)
                event.SetValue(value.key.c_str(), std::atoi(value.text.c_str()));
            else
                event.SetValue(value.key.c_str(), value.text.c_str());
        }
        // The container is still alive here, so its listeners run inside this call.
        event.Trigger();
    }
    return 0;
}
