#include "app/Application.h"
#include "app/DesignScreen.h"
#include "panels/AlertDialog.h"
#include "panels/ProgressDialog.h"
#include "panels/PanelClasses.h"
#include "printui/PrintUiClasses.h"

namespace {

// The workspace windows and print-mode views come after the shell in the build order: the entry
// point hands their registrations to the run, which makes them after the engine's own classes and
// before the main screen loads its UI file. The alert dialog is one of them.
void registerLaterClasses()
{
    registerPanelClasses();
    registerPrintUiClasses();
    // Every alert from here on is a dialog of the application's own, and long work shows its
    // progress.
    AlertDialog::install(DesignScreen::kTitle);
    ProgressDialog::install();
}

}  // namespace

int main(int argc, char** argv)
{
    Application application(&registerLaterClasses);
    return application.run(argc, argv);
}
