#pragma once

#include "engine/core/ascii_string.h"

namespace Plinth
{
namespace GameCore
{
namespace Assets
{
// The asset file an entity stands for, always kept in the file layer's normal form.
class EntityAsset
{
public:
    EntityAsset() = default;
    explicit EntityAsset(const AsciiString& path);

    void SetAssetFilePath(const AsciiString& path);
    const AsciiString& GetAssetFilePath() const { return m_path; }
    bool IsUnsaved() const { return m_unsaved == 1; }
    void SetUnsaved() { m_unsaved = 1; }

private:
    AsciiString m_path;
    int m_unsaved = 0;
};
} // namespace Assets
} // namespace GameCore
} // namespace Plinth
