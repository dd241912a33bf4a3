#pragma once

// The program's user-interface demonstration, shown until the game's own screens exist: the menu
// "DemoMenu" and the screen "DemoSecond" from the content's UI project, the quad component type
// they are built from, the game callback "DemoLog" and the data source the menu's title reads.

namespace UiDemo
{
// The component types the demonstration's screens use; before the interface loads any screen.
void RegisterComponents();
// With the interface running: the "DemoLog" callback, the style set, and "DemoMenu" displayed
// asynchronously (it shows from the update that announces its load), and lines on the output for
// the touches that reach the game's action mappers.
void Start();
// Once a frame, before the interface's update: publishes the title bar's colour.
void Update(float dt);
} // namespace UiDemo
