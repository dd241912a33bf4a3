/*
 * Hands the shared Arabic shaper to the string tables through a static setter, before tables are
 * loaded.
 */
#include "engine/resources/text_hooks_install.h"

#include "engine/core/type_info.h"

#include "engine/core/string_table.h"
#include "engine/resources/arabic_string_shaper.h"

PLINTH_SOURCE_FILE_TYPE_IDS()

namespace Plinth
{
void InstallTextHooks()
{
    StringTable::SetRightToLeftShaper(ArabicStringShaper::GetInstance());
}
} // namespace Plinth
