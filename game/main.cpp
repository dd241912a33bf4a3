// The program: the application delegate and the GL view controller, run by the platform host.
// The display manager is installed first so the shell's frame step draws through it, and the
// texture and text hooks before anything (the splash view included) can make a texture or load a
// string table.

#include "engine/platform/plinth_app_delegate.h"
#include "engine/platform/plinth_view_controller.h"
#include "engine/render/display_manager_hooks.h"
#include "engine/resources/text_hooks_install.h"
#include "engine/resources/texture_source_adapters_install.h"

int main(int argc, char** argv)
{
    Plinth::InstallDisplayManagerHooks();
    Plinth::InstallTextureSourceAdapters();
    Plinth::InstallTextHooks();
    PlinthAppDelegate delegate;
    PlinthViewController controller;
    // The view controller wakes before the host loads its view, as from an interface file.
    controller.awakeFromNib();
    return Plinth::Linux::ApplicationMain(argc, argv, delegate, controller);
}
