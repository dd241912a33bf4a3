#include "engine/ui/core/entity_asset.h"

#include "engine/core/file.h"

namespace Plinth
{
namespace GameCore
{
namespace Assets
{
EntityAsset::EntityAsset(const AsciiString& path) : m_path(PathNormalize(path)) {}

void EntityAsset::SetAssetFilePath(const AsciiString& path)
{
    m_path = PathNormalize(path);
}
} // namespace Assets
} // namespace GameCore
} // namespace Plinth
