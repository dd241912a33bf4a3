#pragma once

// The timeline's "page-link": the player following a link on the web page on screen. Web views
// live in a kit above this library, so the shell hands in the one call that finds the page shown
// and navigates it.

namespace Plinth
{
namespace Linux
{
// Navigates the web page on screen to the URL as a tap on a link there would; false when no page
// is shown.
using PageLinkFollower = bool (*)(const char* url);

void SetPageLinkFollower(PageLinkFollower follower);
PageLinkFollower GetPageLinkFollower();
} // namespace Linux
} // namespace Plinth
