// The main screen's first start: the recovery of the autosaves a run that did not end normally
// left behind.
#include <sys/stat.h>

#include <vector>

#include "app/DesignScreen.h"
#include "app/IRecoveredDocumentsWindow.h"
#include "core/futils.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/PopupMenu.h"

void DesignScreen::checkForAndProcessAutosaves()
{
    const std::string folder = dataFolder + "/autosaves";
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return;
    std::vector<std::string> names;
    futils::getDirectoryList(folder, names, "", true);
    if (names.empty()) {
        disableOpenRecovered();
        return;
    }
    if (!recoveredDocuments || !recoveredDocumentsWindow)
        return;
    recoveredDocuments->setup(names);
    recoveredDocumentsWindow->open();
    sui::engine().addScreen(recoveredDocumentsWindow);
}

void DesignScreen::disableOpenRecovered()
{
    if (fileMenu)
        fileMenu->setChildEnabled("OpenRecovered", false);
}

bool DesignScreen::openRecoveredScene(const std::string& path, const char* tabName)
{
    if (!openSceneFromHD(path.c_str(), false, tabName))
        return false;
    // The recovered work is in no saved file: closing its tab or quitting must ask first.
    if (SRscene* scene = currentScene()) {
        scene->undoHistory.setChanged(true);
        onCurrentSceneChanged();
    }
    return true;
}
