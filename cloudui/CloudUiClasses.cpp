/*
 * Makes the library browser's widget classes known to the toolkit by name, three of them directly
 * and five through their own registerWidgetClass methods.
 */
#include "cloudui/CloudUiClasses.h"

#include "cloudui/CloudDataView.h"
#include "cloudui/CloudLibraryPanel.h"
#include "cloudui/CloudLoginPanel.h"
#include "cloudui/CloudProgressPanel.h"
#include "cloudui/CloudPropertiesDialog.h"
#include "cloudui/CloudSaveDialog.h"
#include "cloudui/LibraryExplorer.h"
#include "cloudui/ModelKitViewer.h"
#include "sui/Engine.h"

void registerCloudUiClasses()
{
    // The registry answers with the first class of a name: an earlier stand-in keeps its place.
    if (!sui::Engine::isClassRegistered("LibraryExplorer"))
        sui::Engine::registerClass<LibraryExplorer>("LibraryExplorer");
    // The name is asked for before each registration here, so calling this function again leaves
    // these entries as they are.
    if (!sui::Engine::isClassRegistered("CloudLoginPanel"))
        sui::Engine::registerClass<CloudLoginPanel>("CloudLoginPanel");
    if (!sui::Engine::isClassRegistered("CloudLibraryPanel"))
        sui::Engine::registerClass<CloudLibraryPanel>("CloudLibraryPanel");
    CloudProgressPanel::registerWidgetClass();
    CloudDataView::registerWidgetClass();
    CloudPropertiesDialog::registerWidgetClass();
    LinkoraViewer::registerWidgetClass();
    // CloudSaveDialog makes the same test inside its own method.
    CloudSaveDialog::registerWidgetClass();
}
