#pragma once

#include "engine/core/smart_ptr.h"
#include "engine/image/texture_data_buffer.h"

#include <string>

namespace Plinth
{
// A source whose pixels are made from another one (a crop, a rescale, a conversion). It follows
// the base's changes, and it owns the lifetime of what it hands out: either the base's own data,
// passed through and unlocked again on the base that gave it (even when the base has been replaced
// since), or new data of its own, deleted with the last unlock.
class DerivedTextureSource : public TextureSourceLockTracking
{
public:
    ~DerivedTextureSource() override;

    const SmartPtr<TextureSource>& GetBase() const { return m_base; }

    const char* Debug_ToString() override;
    const char* Debug_GetDisplayName() override;
    void DestroyData(const Data* data) final;

protected:
    // `kind` names the source in its debug text. With `wholeImage` a change of the base's pixels
    // is reported for the whole image, for sources whose pixels do not map region for region.
    DerivedTextureSource(const SmartPtr<TextureSource>& base, const char* kind, bool wholeImage);

    // Follows another base from now on; data already handed out is still released on the old one.
    void ReplaceBase(const SmartPtr<TextureSource>& base);
    // What GenerateData returns: the base's data (locked from m_base) handed out unchanged ...
    const Data* PassThrough(const Data* baseData);
    // ... or data this source made, null accepted.
    const Data* Own(Data* data);

    SmartPtr<TextureSource> m_base;

private:
    const char* m_kind;
    bool m_wholeImage;
    Data* m_owned = nullptr;
    SmartPtr<TextureSource> m_passedThroughFrom;
    std::string m_debugText;
};
} // namespace Plinth
