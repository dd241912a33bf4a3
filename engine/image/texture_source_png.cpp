#include "engine/core/file.h"
#include "engine/image/texture_source.h"
#include "engine/image/image_file.h"

namespace Plinth
{
namespace
{
// Lends a source to code that wants a counted reference without touching the source's own
// count: a source nobody holds by a SmartPtr (one on the stack, say) would otherwise be deleted
// when that reference went.
class BorrowedTextureSource : public TextureSource
{
public:
    explicit BorrowedTextureSource(TextureSource& source) : m_source(source) {}

    const Data* LockLayers() override { return m_source.LockLayers(); }
    void UnlockLayers(const Data* data) override { m_source.UnlockLayers(data); }
    uint32_t GetHash() override { return m_source.GetHash(); }
    const char* Debug_ToString() override { return m_source.Debug_ToString(); }

private:
    TextureSource& m_source;
};
} // namespace

bool TextureSource::SaveAsPNG(File& file)
{
    const SmartPtr<TextureSource> borrowed(new BorrowedTextureSource(*this));
    return WritePNGFile(borrowed, file);
}
} // namespace Plinth
