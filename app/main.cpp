#include "app/Application.h"
#include "app/DesignScreen.h"
#include "cloudui/CloudGlue.h"
#include "cloudui/CloudUiClasses.h"
#include "panels/AlertDialog.h"
#include "panels/ProgressDialog.h"
#include "panels/PanelClasses.h"
#include "printui/PrintUiClasses.h"

namespace {

// The workspace windows, print-mode views and library browser come after the shell in the build
// order: the entry point hands their registrations to the run, which makes them after the
// engine's own classes and before the main screen loads its UI file. The alert dialog is one of
// them.
void registerLaterClasses()
{
    registerPanelClasses();
    registerPrintUiClasses();
    registerCloudUiClasses();
    // Every alert from here on is a dialog of the application's own, and long work shows its
    // progress.
    AlertDialog::install(DesignScreen::kTitle);
    ProgressDialog::install();
}

}  // namespace

int main(int argc, char** argv)
{
    // The library browser's glue carries the cloud's reports to the library side panel.
    Application application(&registerLaterClasses, [] { return std::unique_ptr<Y3DCloudMan>(std::make_unique<CloudGlue>()); });
    return application.run(argc, argv);
}
