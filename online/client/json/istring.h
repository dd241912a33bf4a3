#pragma once

#include <cstdint>

#include "online/client/core/ref_counted.h"

namespace Aerie
{

// Reference-counted text handed out by the library (serialised JSON among others).
class IString
{
public:
    virtual ~IString() = default;

    virtual int32_t AddRef() = 0;
    virtual int32_t Release() = 0;
    virtual int32_t GetRefCount() const = 0;
    virtual WeakLink* GetWeakList() const = 0;
    virtual void SetWeakList(WeakLink* head) = 0;

    virtual const char* GetSizedString(uint32_t* length) const = 0;
    virtual const char* GetString() const = 0;
    virtual uint32_t GetLength() const = 0;
};

class String : public RefCounted, public IString
{
public:
    // Copies the text up to its terminating zero.
    explicit String(const char* text);
    ~String() override;

    // Takes over a buffer of length + 1 bytes from new[] whose last byte is zero; the writer uses it
    // so that serialising allocates the text once.
    static String* Adopt(char* buffer, uint32_t length);

    int32_t AddRef() override { return RefCounted::AddRef(); }
    int32_t Release() override { return RefCounted::Release(); }
    int32_t GetRefCount() const override { return RefCounted::GetRefCount(); }
    WeakLink* GetWeakList() const override { return RefCounted::GetWeakList(); }
    void SetWeakList(WeakLink* head) override { RefCounted::SetWeakList(head); }

    const char* GetSizedString(uint32_t* length) const override;
    const char* GetString() const override { return m_text; }
    uint32_t GetLength() const override { return m_length; }

private:
    String(char* buffer, uint32_t length) : m_text(buffer), m_length(length) {}

    char* m_text = nullptr;
    uint32_t m_length = 0;
};

} // namespace Aerie
