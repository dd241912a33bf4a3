#pragma once

#include "engine/core/delegate_event.h"
#include "engine/core/plinth_rectangle.h"
#include "engine/core/reference_counter.h"
#include "engine/core/smart_ptr.h"
#include "engine/core/vector.h"
#include "engine/image/texture_info.h"

#include <cstdint>
#include <vector>

namespace Plinth
{
class File;

// The abstract provider of texture pixels. Users lock its layers, read the Data the lock returns
// and unlock it with that same pointer; locks nest and share one Data. Sources take no locks of
// their own, so one source is locked from one thread at a time.
class TextureSource : public virtual ReferenceCounter
{
public:
    // What a lock returns: the description and one pixel block per layer and mip level. Each
    // reader and derived source owns its blocks through its own subclass.
    class Data
    {
    public:
        Data() = default;
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        virtual ~Data() = default;

        // The block of that layer and level and its size in bytes; null when either is out of range.
        virtual const uint8_t* GetLayer(unsigned layer, unsigned level, uint32_t& size) const = 0;
        virtual bool HasMeaningfulAlpha() const { return true; }

        TextureInfo::DataInfo m_dataInfo;
        // Texture-space mesh a file may carry; the platform texture copies it.
        std::vector<_Vector2<float>> m_meshVertices;
        std::vector<uint16_t> m_meshIndices;
        // Stored after the description by Tex3 files and carried along uninterpreted.
        uint32_t m_userValue = 0;
        uint8_t m_flag = 0;
        uint32_t m_reserved = 0;
    };

    // Keeps one source locked for a scope; the new lock is taken before the old one is given up,
    // so moving between sources that share pixels never frees them on the way.
    class AutoLock
    {
    public:
        AutoLock() = default;
        explicit AutoLock(const SmartPtr<TextureSource>& source) { Set(source); }
        AutoLock(const AutoLock&) = delete;
        AutoLock& operator=(const AutoLock&) = delete;
        ~AutoLock() { Set(SmartPtr<TextureSource>()); }

        void Set(const SmartPtr<TextureSource>& source);
        // Hands the lock to the caller, who must unlock the source with the returned data.
        const Data* ReleaseControl();

        const Data* GetData() const { return m_data; }
        const Data* operator->() const { return m_data; }
        explicit operator bool() const { return m_data != nullptr; }

    private:
        SmartPtr<TextureSource> m_source;
        const Data* m_data = nullptr;
    };

    // The rectangle that stands for the whole image in change notifications.
    static constexpr PlinthRectangleT<int> c_wholeImage{0, 0, 2147483647, 2147483647};

    TextureSource() = default;
    TextureSource(const TextureSource&) = delete;
    TextureSource& operator=(const TextureSource&) = delete;
    virtual ~TextureSource() = default;

    virtual void NotifyFormatChanged();
    virtual void NotifyRegionChanged(PlinthRectangleT<int> region);
    // Null when the source has no pixels.
    virtual const Data* LockLayers() = 0;
    virtual void UnlockLayers(const Data* data) = 0;
    virtual uint32_t GetHash() = 0;
    virtual const char* Debug_ToString() { return "Base TextureSource class (not overridden!)"; }
    virtual const char* Debug_GetDisplayName() { return Debug_ToString(); }

    // Writes level 0 of layer 0 as a PNG to a file open for writing; false when the file cannot be
    // written or the source yields no pixels that convert to 32 bits. Defined by the resources
    // library beside its PNG writer, so only programs linking it may call this.
    bool SaveAsPNG(File& file);

    DelegateEvent<void()> m_formatChanged;
    DelegateEvent<void(PlinthRectangleT<int>)> m_dataChanged;
};
} // namespace Plinth
