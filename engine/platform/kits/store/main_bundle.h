#pragma once

#include <string>

namespace Plinth
{
namespace Kits
{
class MainBundle
{
public:
    // The application's store receipt; false when the device has none.
    static bool AppStoreReceipt(std::string& bytes);
};
} // namespace Kits
} // namespace Plinth
