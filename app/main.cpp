#include "app/Application.h"
#include "panels/PanelClasses.h"
#include "printui/PrintUiClasses.h"

namespace {

// The workspace windows and print-mode views come after the shell in the build order: the entry
// point hands their registrations to the run, which makes them after the engine's own classes and
// before the main screen loads its UI file.
void registerLaterClasses()
{
    registerPanelClasses();
    registerPrintUiClasses();
}

}  // namespace

int main(int argc, char** argv)
{
    Application application(&registerLaterClasses);
    return application.run(argc, argv);
}
