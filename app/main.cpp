#include "app/Application.h"
#include "panels/PanelClasses.h"
#include "printui/PrintUiClasses.h"

int main(int argc, char** argv)
{
    // The workspace windows and print-mode views come after the shell in the build order, so the
    // entry point registers their widget classes before the main screen loads its UI file.
    registerPanelClasses();
    registerPrintUiClasses();
    Application application;
    return application.run(argc, argv);
}
