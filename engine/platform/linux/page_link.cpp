/*
 * Keeps one process-wide function pointer between its setter and getter, null until one is set.
 */
#include "engine/platform/linux/page_link.h"

namespace Plinth
{
namespace Linux
{
namespace
{
PageLinkFollower s_follower = nullptr;
}

void SetPageLinkFollower(PageLinkFollower follower)
{
    s_follower = follower;
}

PageLinkFollower GetPageLinkFollower()
{
    return s_follower;
}
} // namespace Linux
} // namespace Plinth
