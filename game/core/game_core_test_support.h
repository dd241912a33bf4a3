#pragma once

// For the game's tests: a game context with no game behind it, a texture that needs no GL
// context, and a small read-only value tree standing in for the online settings.

#include "engine/core/value_handles.h"
#include "engine/render/texture.h"
#include "game/core/configuration.h"
#include "game/core/game_context.h"
#include "game/core/settings.h"
#include "game/core/tuning_table.h"

#include <cstdint>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace GameCoreTest
{
// The tuning as it was made, put back when it goes: a rig that loads the tuning file or sets a
// fixture's values leaves the next test of the process the values it found. With the tuning go the
// online overrides' variables and the file values they keep, the working values a level derives
// and the sound switches the settings file holds.
class TuningRestore
{
public:
    TuningRestore()
    {
        for (int i = 0; i < c_tuningEntryCount; ++i)
            m_values[i] = c_tuningEntries[i].target != nullptr ? *c_tuningEntries[i].target : 0.0f;
        for (int i = 0; i < c_configurationSettingCount; ++i)
        {
            m_overrides[i] = *configurationSettings[i].target;
            m_stored[i] = configurationSettings[i].stored;
        }
        for (size_t i = 0; i < std::size(s_working); ++i)
            m_working[i] = *s_working[i];
        m_audio = Settings::AUDIO_ENABLED;
        m_music = Settings::MUSIC_ENABLED;
    }
    ~TuningRestore()
    {
        for (int i = 0; i < c_tuningEntryCount; ++i)
        {
            if (c_tuningEntries[i].target != nullptr)
                *c_tuningEntries[i].target = m_values[i];
        }
        for (int i = 0; i < c_configurationSettingCount; ++i)
        {
            *configurationSettings[i].target = m_overrides[i];
            configurationSettings[i].stored = m_stored[i];
        }
        for (size_t i = 0; i < std::size(s_working); ++i)
            *s_working[i] = m_working[i];
        Settings::AUDIO_ENABLED = m_audio;
        Settings::MUSIC_ENABLED = m_music;
    }
    TuningRestore(const TuningRestore&) = delete;
    TuningRestore& operator=(const TuningRestore&) = delete;

private:
    static inline float* const s_working[] = {&Settings::LEVEL_VELOCITY_MIN, &Settings::LEVEL_VELOCITY_MAX,
                                              &Settings::MONSTER_PROBABILITY, &Settings::MONSTER_SPEC_PROBAB,
                                              &Settings::GAME_DT_ADDITIVE};
    float m_values[c_tuningEntryCount] = {};
    float m_overrides[c_configurationSettingCount] = {};
    float m_stored[c_configurationSettingCount] = {};
    float m_working[std::size(s_working)] = {};
    bool m_audio = true;
    bool m_music = true;
};

// What the foundations' and the run's tests hand to code that takes the game's context: nothing
// started, no level, no batch, input or sound until a test gives them.
class TestGameContext : public GameContext
{
public:
    void SystemInit(int, const char**) override {}
    void GameInit(int, const char**) override {}
};

// A 2D texture of a given size that never reaches GL: enough to be measured, queued and compared.
class FakeTexture : public Plinth::Texture2D
{
public:
    FakeTexture(unsigned width, unsigned height)
        : Plinth::Internal::ProfiledResourceInternal(Plinth::TextureResourceName), Plinth::Texture2D(1)
    {
        static uint32_t s_nextId = 0x6A000000u;
        m_id = ++s_nextId;
        m_dataInfo.m_width = static_cast<uint16_t>(width);
        m_dataInfo.m_height = static_cast<uint16_t>(height);
        // A picture of that size, as a texture file describes it: the game sizes by it.
        m_dataInfo.m_imageWidth = width;
        m_dataInfo.m_imageHeight = height;
        AutoInstanceDecrementDelayedAdd();
    }
    void Set() override {}
    void UnSet(bool) override {}
    uint32_t GetHash() const override { return m_id; }
    uint32_t GetHandle() override { return 0; }

private:
    uint32_t m_id;
};

inline Plinth::SmartPtr<Plinth::Texture2D> MakeTexture(unsigned width, unsigned height)
{
    return Plinth::SmartPtr<Plinth::Texture2D>(new FakeTexture(width, height));
}

// A node of null, a number, a text or an object with named members. Only reading is supported.
class Node : public Plinth::IValue
{
public:
    static Plinth::SmartConstValue Null() { return Plinth::SmartConstValue(new Node); }
    static Node* Number(double value)
    {
        Node* node = new Node;
        node->m_kind = KindNumber;
        node->m_number = value;
        return node;
    }
    static Node* Text(const char* text)
    {
        Node* node = new Node;
        node->m_kind = KindText;
        node->m_text = text;
        return node;
    }
    static Node* Object() 
    {
        Node* node = new Node;
        node->m_kind = KindObject;
        return node;
    }
    Node* With(const char* name, Node* member)
    {
        m_members.emplace_back(name, Plinth::SmartPtr<Node>(member));
        return this;
    }
    Plinth::SmartConstValue Handle() { return Plinth::SmartConstValue(this); }

    const void* _GetLibraryTag() const override { return &s_tag; }
    Plinth::SmartConstValue GetNullValue() const override { return Null(); }
    Plinth::SmartValue CreateValue() const override { return Plinth::SmartValue(new Node); }
    Plinth::SmartValue CreateCopy() const override { return Plinth::SmartValue(); }

    bool IsNull() const override { return m_kind == KindNull; }
    bool IsBool() const override { return false; }
    bool IsNumber() const override { return m_kind == KindNumber; }
    bool IsString() const override { return m_kind == KindText; }
    bool IsArray() const override { return false; }
    bool IsObject() const override { return m_kind == KindObject; }

    const char* AsSizedString(unsigned& length) const override
    {
        length = static_cast<unsigned>(m_text.size());
        return m_text.c_str();
    }
    const char* AsString(const char* def) const override { return m_kind == KindText ? m_text.c_str() : def; }
    int AsInt(int def) const override { return m_kind == KindNumber ? static_cast<int>(m_number) : def; }
    unsigned AsUInt(unsigned def) const override
    {
        return m_kind == KindNumber ? static_cast<unsigned>(m_number) : def;
    }
    float AsFloat(float def) const override { return m_kind == KindNumber ? static_cast<float>(m_number) : def; }
    double AsDouble(double def) const override { return m_kind == KindNumber ? m_number : def; }
    bool AsBool(bool def) const override { return m_kind == KindNumber ? m_number != 0.0 : def; }

    Plinth::SmartConstValue GetMemberName(unsigned) const override { return Null(); }
    Plinth::SmartValue GetMember(const char*) override { return Plinth::SmartValue(); }
    Plinth::SmartValue GetMember(int) override { return Plinth::SmartValue(); }
    Plinth::SmartValue GetMemberAt(unsigned) override { return Plinth::SmartValue(); }
    Plinth::SmartConstValue GetMember(const char* name) const override
    {
        for (const auto& member : m_members)
        {
            if (member.first == name)
                return Plinth::SmartConstValue(member.second.GetPtr());
        }
        return Null();
    }
    Plinth::SmartConstValue GetMember(int index) const override { return GetMemberAt(static_cast<unsigned>(index)); }
    Plinth::SmartConstValue GetMemberAt(unsigned index) const override
    {
        return index < m_members.size() ? Plinth::SmartConstValue(m_members[index].second.GetPtr()) : Null();
    }
    int GetMemberCount() const override { return static_cast<int>(m_members.size()); }

    void PushBack(const char*) override {}
    void PushBack(int) override {}
    void PushBack(unsigned) override {}
    void PushBack(double) override {}
    void PushBack(float) override {}
    void PushBack(bool) override {}
    void PushBack(const Plinth::SmartConstValue&) override {}
    void PushBack(const Plinth::SmartValue&) override {}
    void SetSizedString(const char*, unsigned) override {}

    IValue& operator=(const char*) override { return *this; }
    IValue& operator=(int) override { return *this; }
    IValue& operator=(unsigned) override { return *this; }
    IValue& operator=(double) override { return *this; }
    IValue& operator=(float) override { return *this; }
    IValue& operator=(bool) override { return *this; }
    IValue& operator=(const Plinth::SmartValue&) override { return *this; }
    IValue& operator=(const Plinth::SmartConstValue&) override { return *this; }
    bool operator==(const Plinth::SmartConstValue& other) const override { return other.GetPtr() == this; }

    Plinth::SmartValue operator[](const char*) override { return Plinth::SmartValue(); }
    Plinth::SmartValue operator[](int) override { return Plinth::SmartValue(); }
    Plinth::SmartConstValue operator[](const char* name) const override { return GetMember(name); }
    Plinth::SmartConstValue operator[](int index) const override { return GetMember(index); }

    bool HasMember(const char* name) const override { return !GetMember(name).IsNull(); }
    bool HasMember(int index) const override { return HasIndex(static_cast<unsigned>(index)); }
    bool HasIndex(unsigned index) const override { return index < m_members.size(); }

    Plinth::ValueIterator<Plinth::SmartValue> Begin() const override { return {}; }
    Plinth::ValueIterator<Plinth::SmartValue> End() const override { return {}; }

private:
    enum Kind
    {
        KindNull,
        KindNumber,
        KindText,
        KindObject,
    };

    static inline int s_tag = 0;
    Kind m_kind = KindNull;
    double m_number = 0.0;
    std::string m_text;
    std::vector<std::pair<std::string, Plinth::SmartPtr<Node>>> m_members;
};
} // namespace GameCoreTest
