#include "engine/ui/widgets/locale_data_source.h"

namespace Plinth
{
namespace Locale
{
namespace
{
// The folder and the file system are made together, whichever is asked for first.
struct Location
{
    AsciiString directory{"locale"};
    IFileSystemReference fileSystem{nullptr, 0};
};

Location& GetLocation()
{
    static Location s_location;
    return s_location;
}
} // namespace

AsciiString& LocaleDataSource::GetDirectory()
{
    return GetLocation().directory;
}

IFileSystemReference& LocaleDataSource::GetFilesystemRef()
{
    return GetLocation().fileSystem;
}

DataLocation LocaleDataSource::GetDataLocation()
{
    return DataLocation{GetDirectory(), GetFilesystemRef()};
}
} // namespace Locale
} // namespace Plinth
