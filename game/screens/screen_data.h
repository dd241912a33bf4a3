#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/data_change_scope.h"
#include "engine/core/smart_ptr.h"
#include "engine/ui/core/data_source.h"

#include <json/value.h>

#include <cstring>

// The member `key` of `value`, or null when `value` is not an object or has no such member.
inline const Json::Value* FindMember(const Json::Value& value, const char* key)
{
    return value.isObject() ? value.find(key, key + std::strlen(key)) : nullptr;
}

// Writes keys of one data source, at its root or in one record below it, that the run's screens
// feed every frame. A value already there is left alone: the screen's bindings hear nothing and no
// text is made, so a frame whose values have not changed writes nothing. A changed value is shown
// data changing: what it allocates (the copied text, what its bindings do) is the data change's,
// booked apart from the frame's own. Main thread.
class ScreenData
{
public:
    // group may be null (the root); both names must outlive the writer.
    ScreenData(const char* source, const char* group) : m_name(source), m_group(group) {}

    void SetInt(const char* key, int value)
    {
        const Json::Value* old = Find(key);
        if (old != nullptr && old->isInt() && old->asInt() == value)
            return;
        const Plinth::DataChangeScope change;
        Write(key, Json::Value(value));
    }
    void SetBool(const char* key, bool value)
    {
        const Json::Value* old = Find(key);
        if (old != nullptr && old->isBool() && old->asBool() == value)
            return;
        const Plinth::DataChangeScope change;
        Write(key, Json::Value(value));
    }
    void SetFloat(const char* key, double value)
    {
        const Json::Value* old = Find(key);
        if (old != nullptr && old->isDouble() && old->asDouble() == value)
            return;
        const Plinth::DataChangeScope change;
        Write(key, Json::Value(value));
    }
    void SetText(const char* key, const char* value)
    {
        const Json::Value* old = Find(key);
        if (old != nullptr && old->isString())
        {
            const char* begin = nullptr;
            const char* end = nullptr;
            if (old->getString(&begin, &end) && static_cast<size_t>(end - begin) == std::strlen(value) &&
                std::memcmp(begin, value, static_cast<size_t>(end - begin)) == 0)
                return;
        }
        const Plinth::DataChangeScope change;
        Write(key, Json::Value(value));
    }

    // The value at the key, or null.
    const Json::Value* Find(const char* key)
    {
        const Json::Value& root = Source()->GetData();
        const Json::Value* node = &root;
        if (m_group != nullptr)
        {
            if (!root.isObject())
                return nullptr;
            node = root.find(m_group, m_group + std::strlen(m_group));
            if (node == nullptr)
                return nullptr;
        }
        if (!node->isObject())
            return nullptr;
        return node->find(key, key + std::strlen(key));
    }

    // Looked up each time: the table of sources may be started afresh between runs (tests do).
    Plinth::SmartPtr<Plinth::Lattice::DataSource>& Source()
    {
        return Plinth::Lattice::DataSourceManager::GetInstance().GetSource(Plinth::AsciiString(m_name));
    }

private:
    void Write(const char* key, const Json::Value& value)
    {
        Plinth::Lattice::DataSourceModifier root = Source()->GetModifier();
        if (m_group != nullptr)
            root[m_group][key] = value;
        else
            root[key] = value;
    }

    const char* m_name;
    const char* m_group;
};
