#include "game/economy/debug_screen.h"

DebugScreen::DebugScreen(MainMenu* menu) : Plinth::Lattice::UIScreen(Plinth::AsciiString()), m_menu(menu) {}
