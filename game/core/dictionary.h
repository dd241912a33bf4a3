#pragma once

#include <algorithm>
#include <utility>
#include <vector>

// An ordered map from keys to values. Besides look-up by key it answers by position in ascending
// key order, which is how the game walks one: operator[] takes a position, never a key. The
// entries lie in one sorted array, so a walk by position costs nothing per step.
template <typename K, typename V>
class Dictionary
{
public:
    Dictionary() = default;
    virtual ~Dictionary() = default;

    // Inserts the pair only when the key is new: an existing key keeps its value. True when added.
    bool Add(const K& key, const V& value)
    {
        auto at = LowerBound(key);
        if (at != m_entries.end() && !(key < at->first))
            return false;
        m_entries.insert(at, std::make_pair(key, value));
        return true;
    }

    // The value of the entry at that position in ascending key order (0 is the smallest key).
    // Past the last entry the answer is a value of its own, reset to V() on every such call, so a
    // wrong position reads a default and writes nowhere that matters.
    V& operator[](int index)
    {
        if (index < 0 || static_cast<size_t>(index) >= m_entries.size())
        {
            m_outOfRange = V();
            return m_outOfRange;
        }
        return m_entries[static_cast<size_t>(index)].second;
    }

    // The value stored under the key, or null.
    V* Find(const K& key)
    {
        auto at = LowerBound(key);
        return at != m_entries.end() && !(key < at->first) ? &at->second : nullptr;
    }

    int GetCount() const { return static_cast<int>(m_entries.size()); }
    void Clear() { m_entries.clear(); }

private:
    typename std::vector<std::pair<K, V>>::iterator LowerBound(const K& key)
    {
        return std::lower_bound(m_entries.begin(), m_entries.end(), key,
                                [](const std::pair<K, V>& entry, const K& wanted)
                                { return entry.first < wanted; });
    }

    std::vector<std::pair<K, V>> m_entries;
    V m_outOfRange = V();
};
