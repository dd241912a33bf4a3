#pragma once

// Where each value of an analytics call comes from: a literal, an argument of the engine event, a
// JSON object of further parameters, or a registered variable. One parameter per "param" element of
// the analytics mapping; lists of them are copied (a builder inheriting its abstract builder's
// values) and merged key by key (the derived definition overriding its parent's). Main thread only.

#include "engine/core/ascii_string.h"
#include "engine/core/delegate.h"
#include "engine/core/registered_var.h"

#include <map>
#include <string>
#include <vector>

class TiXmlElement;

namespace Plinth
{
class Event;

// Appends the text as a quoted JSON string: quotes, backslashes and control characters escaped, valid
// UTF-8 kept as it is and any other byte written as the \u escape of its value, so the result always
// parses.
void AppendJsonString(std::string& out, const char* text, size_t length);

class IAnalyticParameter
{
public:
    // The kinds, so that a merge can tell whether the other parameter's source is one it can take
    // over without asking the type system.
    enum Kind : int
    {
        Kind_Basic = 1,
        Kind_EventArg = 2,
        Kind_Json = 3,
        Kind_RegisteredVar = 4,
    };

    virtual ~IAnalyticParameter() {}
    virtual void Init(const TiXmlElement* element) = 0;
    virtual IAnalyticParameter* Copy() const = 0;
    // Takes over the other's source when the other has the same key; nothing otherwise.
    virtual void Merge(const IAnalyticParameter* other) = 0;
    virtual bool IsValid() const = 0;
    virtual const AsciiString& GetKey() const = 0;
    virtual AsciiString GetValue(const Event& event) const = 0;

    virtual Kind GetKind() const = 0;
    // The text that names the source: the literal, the argument's name, the variable's name; empty
    // for a JSON object. A literal or an argument merged with another kind takes this text over.
    virtual const AsciiString& GetSourceText() const = 0;
};

class IAnalyticParameterCreator
{
public:
    virtual ~IAnalyticParameterCreator() {}
    virtual const char* GetName() const = 0;
    virtual IAnalyticParameter* Create() const = 0;
};

// An ordered list that owns its parameters.
class AnalyticParameterList
{
public:
    using Iterator = std::vector<IAnalyticParameter*>::iterator;
    using ConstIterator = std::vector<IAnalyticParameter*>::const_iterator;

    AnalyticParameterList() = default;
    virtual ~AnalyticParameterList();
    AnalyticParameterList(const AnalyticParameterList&) = delete;
    AnalyticParameterList& operator=(const AnalyticParameterList&) = delete;

    // Null is ignored; with copy the list appends the parameter's copy, without it the parameter
    // itself, which it then owns.
    void AddParam(IAnalyticParameter* parameter, bool copy);
    void Clear();
    // Replaces the target's parameters with copies of this list's.
    void Copy(AnalyticParameterList& target) const;
    // Each of the other's parameters merged into the first of ours with its key, or appended as a
    // copy; the other keeps its own.
    void Merge(const AnalyticParameterList& other);

    Iterator GetBeginIterator() { return m_parameters.begin(); }
    Iterator GetEndIterator() { return m_parameters.end(); }
    ConstIterator GetBeginIterator() const { return m_parameters.begin(); }
    ConstIterator GetEndIterator() const { return m_parameters.end(); }
    size_t GetCount() const { return m_parameters.size(); }

private:
    std::vector<IAnalyticParameter*> m_parameters;
};

class AnalyticParameterFactory
{
public:
    // How deep "param" elements may nest inside JSON parameters; deeper ones are skipped.
    static constexpr int c_maxDepth = 16;

    static AnalyticParameterFactory* GetInstance();

    void Register(const IAnalyticParameterCreator* creator);
    // A new, empty parameter of the named kind, or null.
    IAnalyticParameter* Create(const char* typeName) const;

    // The element's "param" children made and read in order, into the list; those without a type,
    // of an unknown one, or nested too deep are skipped.
    void CreateParameters(const TiXmlElement* parent, AnalyticParameterList& list) const;

private:
    AnalyticParameterFactory();

    std::map<AsciiString, const IAnalyticParameterCreator*> m_creators;
    int m_depth = 0;
};

class AnalyticParameter_Basic : public IAnalyticParameter
{
public:
    void Init(const TiXmlElement* element) override;
    IAnalyticParameter* Copy() const override;
    void Merge(const IAnalyticParameter* other) override;
    bool IsValid() const override { return !m_key.IsEmpty() && !m_value.IsEmpty(); }
    const AsciiString& GetKey() const override { return m_key; }
    AsciiString GetValue(const Event&) const override { return m_value; }
    Kind GetKind() const override { return Kind_Basic; }
    const AsciiString& GetSourceText() const override { return m_value; }

private:
    AsciiString m_key;
    AsciiString m_value;
};

class AnalyticParameter_EventArg : public IAnalyticParameter
{
public:
    void Init(const TiXmlElement* element) override;
    IAnalyticParameter* Copy() const override;
    void Merge(const IAnalyticParameter* other) override;
    bool IsValid() const override { return !m_key.IsEmpty() && !m_argument.IsEmpty(); }
    const AsciiString& GetKey() const override { return m_key; }
    AsciiString GetValue(const Event& event) const override;
    Kind GetKind() const override { return Kind_EventArg; }
    const AsciiString& GetSourceText() const override { return m_argument; }

private:
    AsciiString m_key;
    AsciiString m_argument;
};

class AnalyticParameter_Json : public IAnalyticParameter
{
public:
    void Init(const TiXmlElement* element) override;
    IAnalyticParameter* Copy() const override;
    // Only another JSON object's members are merged in; any other kind leaves this one's own.
    void Merge(const IAnalyticParameter* other) override;
    bool IsValid() const override;
    const AsciiString& GetKey() const override { return m_key; }
    AsciiString GetValue(const Event& event) const override;
    Kind GetKind() const override { return Kind_Json; }
    const AsciiString& GetSourceText() const override { return AsciiString::EmptyString; }

    const AnalyticParameterList& GetParameters() const { return m_parameters; }

private:
    AsciiString m_key;
    AnalyticParameterList m_parameters;
};

class AnalyticParameter_RegisteredVar : public IAnalyticParameter
{
public:
    AnalyticParameter_RegisteredVar();
    // The getter is bound to its own object, so copies go through Copy, which binds it again.
    AnalyticParameter_RegisteredVar(const AnalyticParameter_RegisteredVar&) = delete;
    AnalyticParameter_RegisteredVar& operator=(const AnalyticParameter_RegisteredVar&) = delete;

    void Init(const TiXmlElement* element) override;
    IAnalyticParameter* Copy() const override;
    // Only another registered variable's name, link and mod are taken over; any other kind leaves
    // this one's own.
    void Merge(const IAnalyticParameter* other) override;
    bool IsValid() const override;
    const AsciiString& GetKey() const override { return m_key; }
    AsciiString GetValue(const Event& event) const override;
    Kind GetKind() const override { return Kind_RegisteredVar; }
    const AsciiString& GetSourceText() const override { return m_name; }

    int GetMod() const { return m_mod; }

private:
    void ChooseGetter();
    AsciiString TextForm() const;
    AsciiString RemainderForm() const;

    AsciiString m_key;
    AsciiString m_name;
    // Resolved again on reading when the variable was not there yet or has gone.
    mutable RegisteredVarReader m_reader;
    Delegate<AsciiString()> m_getter;
    int m_mod = 0;
};
} // namespace Plinth
