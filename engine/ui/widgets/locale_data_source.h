#pragma once

#include "engine/core/ascii_string.h"
#include "engine/core/file_system.h"
#include "engine/core/locale_data.h"

namespace Plinth
{
namespace Locale
{
// Where the locale code finds its data files: a folder and a file system. Both are made on first
// use and live for the process; changing them moves where the next load looks.
class LocaleDataSource
{
public:
    // "locale" unless someone changes it.
    static AsciiString& GetDirectory();
    // A null file system and number 0: every mount is searched.
    static IFileSystemReference& GetFilesystemRef();
    // The two above, as the locale code's data-location provider hands them over.
    static DataLocation GetDataLocation();
};
} // namespace Locale
} // namespace Plinth
