/*
 * Makes the panel widgets available to the sui engine by class name, as with ObjectTabBar, which
 * the main UI file asks for by that string, and gives IY3DDialog the function that builds its
 * question dialogs. Both happen in one call of registerPanelClasses. A name that is already
 * registered is skipped, so a class meant to take the place of one listed here has to be
 * registered before that call.
 */
#include "panels/PanelClasses.h"

#include "panels/AboutDialog.h"
#include "panels/DeveloperWindow.h"
#include "panels/DraggableProgressBar.h"
#include "panels/DrawerChestWidget.h"
#include "panels/DrawerWidget.h"
#include "panels/DynamicToolbar.h"
#include "panels/EULADialog.h"
#include "panels/EmptyShells.h"
#include "panels/FilamentColourPicker.h"
#include "panels/FontName.h"
#include "panels/LeftToolbar.h"
#include "panels/LithophaneImportWizard.h"
#include "panels/LoadingModelDialog.h"
#include "panels/ModelPreview.h"
#include "panels/PanelBar.h"
#include "panels/PopOutIcon.h"
#include "panels/PreferencesDialog.h"
#include "panels/RecoveredDocumentsWindow.h"
#include "panels/ObjectTabBar.h"
#include "panels/SWindow.h"
#include "panels/SlicingBarDialog.h"
#include "panels/StartupSlideShow.h"
#include "panels/TextEditDialog.h"
#include "panels/TopToolbar.h"
#include "panels/Y3DDialog.h"
#include "panels/UpdateDialog.h"
#include "panels/TrazioFileImportWizard.h"
#include "panels/Y3DNotification.h"
#include "sui/Engine.h"

#include <type_traits>

void registerPanelClasses()
{
    // The registry answers with the first class of a name: an earlier stand-in keeps its place.
    auto add = [](const char* name, auto tag) {
        using T = typename decltype(tag)::type;
        if (!sui::Engine::isClassRegistered(name))
            sui::Engine::registerClass<T>(name);
    };
    // The tag only carries a type into the generic lambda: std::type_identity<SWindow> is an empty
    // object from which T becomes SWindow, so no window has to be built to pass it.
    add("SWindow", std::type_identity<SWindow> {});
    add("Y3DNotification", std::type_identity<Y3DNotification> {});
    add("Y3DPrintNotification", std::type_identity<Y3DPrintNotification> {});
    add("TextEditDialog", std::type_identity<TextEditDialog> {});
    add("TopToolbar", std::type_identity<TopToolbar> {});
    add("SlicingBarDialog", std::type_identity<SlicingBarDialog> {});
    add("LoadingModelDialog", std::type_identity<LoadingModelDialog> {});
    add("DraggableProgressBar", std::type_identity<DraggableProgressBar> {});
    add("PopOutIcon", std::type_identity<PopOutIcon> {});
    add("FilamentColourPicker", std::type_identity<FilamentColourPicker> {});
    add("LeftToolbar", std::type_identity<LeftToolbar> {});
    add("ObjectTabBar", std::type_identity<ObjectTabBar> {});
    add("DrawerChestWidget", std::type_identity<DrawerChestWidget> {});
    // PanelBar finds its drawer by a dynamic_cast of its parent to DrawerWidget. If this name were
    // already held by an unrelated class, the bar would get null and its arrow would fold nothing.
    add("DrawerWidget", std::type_identity<DrawerWidget> {});
    add("PanelBar", std::type_identity<PanelBar> {});
    add("DynamicToolbar", std::type_identity<DynamicToolbar> {});
    add("FontName", std::type_identity<FontName> {});
    // Name and type are independent arguments: the type here sits in the sui namespace and the
    // name leaves that out. Renaming a C++ class leaves its registered name alone, while changing
    // the string affects whatever asks for the class by it.
    add("FontNameList", std::type_identity<sui::FontNameList> {});
    add("UpdateDialog", std::type_identity<UpdateDialog> {});
    add("RecoveredDocumentsWindow", std::type_identity<RecoveredDocumentsWindow> {});
    add("LithophaneImportWizard", std::type_identity<LithophaneImportWizard> {});
    add("EULADialog", std::type_identity<EULADialog> {});
    add("StartupSlideShow", std::type_identity<StartupSlideShow> {});
    add("PreferencesDialog", std::type_identity<PreferencesDialog> {});
    // The shell asks its questions through the question dialog, which it cannot name.
    IY3DDialog::setMaker([](const std::shared_ptr<sui::Widget>& content, const char* titleKey, const char* messageText,
                             const char* continueKey, const char* cancelKey, const std::shared_ptr<sui::Widget>& extra) {
        // The cast makes no check at run time, so what create returns must really be a
        // sui::Screen; the result shares ownership of the dialog. The lambda captures nothing and
        // can therefore be called long after this function has returned.
        return std::static_pointer_cast<sui::Screen>(Y3DDialog::create(content, titleKey, messageText, continueKey, cancelKey, extra));
    });
    add("ModelPreview", std::type_identity<ModelPreview> {});
    add("NavigationBar", std::type_identity<NavigationBar> {});
    add("FileExplorer", std::type_identity<FileExplorer> {});
    add("DeveloperWindow", std::type_identity<DeveloperWindow> {});
    add("AboutDialog", std::type_identity<AboutDialog> {});
    add("TrazioFileImportWizard", std::type_identity<TrazioFileImportWizard> {});
}
