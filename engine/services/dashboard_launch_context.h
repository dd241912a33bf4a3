/*
 * Keeps the context in two separate maps, one of tagged values and one of callbacks, so the same
 * key can name one of each. A value remembers the type of the setter that stored it and only the
 * getter of that type gives it back; nothing is converted. Callers can work through the interface
 * alone, and a callback is declared to receive that interface, so it can read values and set new
 * ones.
 */
#pragma once

// What a dashboard is opened with: a screen name, named values of six types and named callbacks
// the dashboard may call back with the context.

#include "engine/core/delegate.h"

#include <map>
#include <string>

namespace Plinth
{
class IDashboardLaunchContext
{
public:
    using Callback = Delegate1<void, IDashboardLaunchContext*>;

    virtual ~IDashboardLaunchContext() {}
    virtual const char* GetScreenName() const = 0;
    // Not const, since the implementation below may add an entry while reading.
    virtual int GetIntValue(const char* key) = 0;
    virtual unsigned int GetUIntValue(const char* key) = 0;
    virtual float GetFloatValue(const char* key) = 0;
    virtual double GetDoubleValue(const char* key) = 0;
    virtual bool GetBoolValue(const char* key) = 0;
    virtual const char* GetStringValue(const char* key) = 0;
    virtual const Callback& GetDelegate(const char* key) = 0;
    virtual void SetValue(const char* key, int value) = 0;
    virtual void SetValue(const char* key, unsigned int value) = 0;
    virtual void SetValue(const char* key, float value) = 0;
    virtual void SetValue(const char* key, double value) = 0;
    virtual void SetValue(const char* key, bool value) = 0;
    // Without this overload a string literal would convert to bool and be stored as true.
    virtual void SetValue(const char* key, const char* value) = 0;
    virtual void SetDelegate(const char* key, const Callback& callback) = 0;
};

class DashboardLaunchContext : public IDashboardLaunchContext
{
public:
    class Value
    {
    public:
        enum Type : int
        {
            // The order matters: assignment copies the payload directly for the range Int to Bool.
            // A new plain type belongs inside that range, and one that owns memory outside it,
            // with its own handling in assignment and Release.
            None = 0,
            Int = 1,
            UInt = 2,
            Float = 3,
            Double = 4,
            Bool = 5,
            String = 6,
        };

        Value() = default;
        explicit Value(int value) : m_type(Int) { m_payload.i = value; }
        explicit Value(unsigned int value) : m_type(UInt) { m_payload.u = value; }
        explicit Value(float value) : m_type(Float) { m_payload.f = value; }
        explicit Value(double value) : m_type(Double) { m_payload.d = value; }
        explicit Value(bool value) : m_type(Bool) { m_payload.b = value; }
        // A null text is kept as empty text.
        explicit Value(const char* text) : m_type(String)
        {
            m_payload.s = new std::string(text != nullptr ? text : "");
        }
        // Assignment releases the old content first, which is harmless here because the member
        // initialisers have already set the type to None.
        Value(const Value& other) { *this = other; }
        Value& operator=(const Value& other);
        ~Value() { Release(); }

        Type GetType() const { return m_type; }
        // The tag must match exactly: a value set as the int 5 reads as 5 here, but as 0 through
        // AsUInt and 0.0 through AsDouble.
        int AsInt() const { return m_type == Int ? m_payload.i : 0; }
        unsigned int AsUInt() const { return m_type == UInt ? m_payload.u : 0u; }
        float AsFloat() const { return m_type == Float ? m_payload.f : 0.0f; }
        double AsDouble() const { return m_type == Double ? m_payload.d : 0.0; }
        bool AsBool() const { return m_type == Bool && m_payload.b; }
        // Null means there is no text under this type, whereas a stored empty text gives a pointer
        // to "".
        const char* AsString() const { return m_type == String ? m_payload.s->c_str() : nullptr; }

    private:
        void Release();

        // Tells which union member is live; the two must change together, or Release would delete
        // something that is not a text.
        Type m_type = None;
        union
        {
            int i;
            unsigned int u;
            float f;
            double d;
            bool b;
            // Owned by this Value while the type is String. Being a plain pointer, it keeps the
            // union copyable as a whole, but copying it that way would give two owners, so
            // assignment allocates a new string instead.
            std::string* s;
        } m_payload{};
    };

    explicit DashboardLaunchContext(const char* screenName);

    // Never null, as the constructor turns a null name into empty text.
    const char* GetScreenName() const override { return m_screenName.c_str(); }
    // A missing key gains an entry of no type; a value of another type reads as the default.
    int GetIntValue(const char* key) override;
    unsigned int GetUIntValue(const char* key) override;
    float GetFloatValue(const char* key) override;
    double GetDoubleValue(const char* key) override;
    bool GetBoolValue(const char* key) override;
    const char* GetStringValue(const char* key) override;
    const Callback& GetDelegate(const char* key) override;
    void SetValue(const char* key, int value) override;
    void SetValue(const char* key, unsigned int value) override;
    void SetValue(const char* key, float value) override;
    void SetValue(const char* key, double value) override;
    void SetValue(const char* key, bool value) override;
    void SetValue(const char* key, const char* value) override;
    void SetDelegate(const char* key, const Callback& callback) override;

    // Counts the entries that reads have added too, but no callbacks.
    size_t GetValueCount() const { return m_values.size(); }
    Value::Type GetValueType(const char* key) const;

private:
    // The entry for the key, created when missing; both the getters and the setters rely on that.
    Value& Entry(const char* key);

    std::string m_screenName;
    std::map<std::string, Value> m_values;
    std::map<std::string, Callback> m_delegates;
};
} // namespace Plinth
