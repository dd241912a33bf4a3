#pragma once

// The program's user-interface demonstration, shown until the game's own screens exist: the menu
// "DemoMenu", the screen "DemoSecond" and the image gallery "GalleryImages" from the content's UI
// project, the game callback "DemoLog" and the data source the menu's title reads.

namespace UiDemo
{
// With the interface running: the "DemoLog" callback, the style set, and "DemoMenu" displayed
// asynchronously (it shows from the update that announces its load), and lines on the output for
// the touches that reach the game's action mappers.
void Start();
// Once a frame, before the interface's update: publishes the title bar's colour.
void Update(float dt);
} // namespace UiDemo
