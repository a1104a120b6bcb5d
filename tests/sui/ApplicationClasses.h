// The widget classes the application registers with the toolkit after its own, each with the
// toolkit class it derives from. UI description files under resources/ name them; tests of the
// toolkit stand each in with its base so the files load and lint without the application.
#pragma once

#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Image.h"
#include "sui/PagesContainer.h"
#include "sui/ProgressBar.h"
#include "sui/Screen.h"
#include "sui/SelectionList.h"
#include "sui/TextButton.h"
#include "sui/Widget.h"

namespace t3dtest {

enum class ToolkitBase { Widget, Container, PagesContainer, SelectionList, Image, ProgressBar, Screen, TextButton };

struct ApplicationClass {
    const char* name;
    ToolkitBase base;
};

inline constexpr ApplicationClass kApplicationClasses[] = {
    { "MultiPrintPanel", ToolkitBase::Container },
    { "PrintBedLayoutPanel", ToolkitBase::Container },
    { "PrintBedButton", ToolkitBase::Container },
    { "ObjectTabBar", ToolkitBase::SelectionList },
    { "TopToolbar", ToolkitBase::Container },
    { "LeftToolbar", ToolkitBase::Container },
    { "DynamicToolbar", ToolkitBase::Container },
    { "LibraryExplorer", ToolkitBase::PagesContainer },
    { "NavigationBar", ToolkitBase::Container },
    { "FileExplorer", ToolkitBase::Container },
    { "LoadingModelDialog", ToolkitBase::Container },
    { "SlicingBarDialog", ToolkitBase::Container },
    { "AdvancedPrintSettings", ToolkitBase::Screen },
    { "DeveloperWindow", ToolkitBase::Screen },
    { "EULADialog", ToolkitBase::Screen },
    { "AboutDialog", ToolkitBase::Screen },
    { "CloudLoginPanel", ToolkitBase::Container },
    { "CloudProgressPanel", ToolkitBase::Container },
    { "CloudLibraryPanel", ToolkitBase::Container },
    { "CloudDataView", ToolkitBase::Container },
    { "CloudSaveDialog", ToolkitBase::Screen },
    { "FilamentColourPicker", ToolkitBase::Image },
    { "AnimatedGCODEPreviewControls", ToolkitBase::Container },
    { "DraggableProgressBar", ToolkitBase::ProgressBar },
    { "LinkoraViewer", ToolkitBase::Container },
    { "OrientationCube", ToolkitBase::Widget },
    { "TextEditDialog", ToolkitBase::Container },
    { "FontName", ToolkitBase::TextButton },
    { "FontNameList", ToolkitBase::SelectionList },
    { "PrinterInfoList", ToolkitBase::Container },
    { "PrinterWidget", ToolkitBase::Container },
    { "CloudPropertiesDialog", ToolkitBase::Screen },
    { "Y3DNotification", ToolkitBase::Container },
    { "Y3DPrintNotification", ToolkitBase::Container },
    { "SWindow", ToolkitBase::Screen },
    { "StartupSlideShow", ToolkitBase::Screen },
    { "ChangeFilamentSlideShow", ToolkitBase::Screen },
    // Registered beside the list above by the parts that define them.
    { "SR3Dcanvas", ToolkitBase::Widget },
    { "GCODEModelsWidget", ToolkitBase::Container },
    { "PopOutIcon", ToolkitBase::Image },
    { "PanelBar", ToolkitBase::Container },
    { "DrawerChestWidget", ToolkitBase::Container },
};

// Registers each application class name as its toolkit base, once per process, unless the
// application's own class is already registered under it.
inline void registerApplicationStandIns()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    sui::Engine::registerBuiltInClasses();
    for (const ApplicationClass& c : kApplicationClasses) {
        if (sui::Engine::isClassRegistered(c.name))
            continue;
        switch (c.base) {
        case ToolkitBase::Widget: sui::Engine::registerClass<sui::Widget>(c.name); break;
        case ToolkitBase::Container: sui::Engine::registerClass<sui::Container>(c.name); break;
        case ToolkitBase::PagesContainer: sui::Engine::registerClass<sui::PagesContainer>(c.name); break;
        case ToolkitBase::SelectionList: sui::Engine::registerClass<sui::SelectionList>(c.name); break;
        case ToolkitBase::Image: sui::Engine::registerClass<sui::Image>(c.name); break;
        case ToolkitBase::ProgressBar: sui::Engine::registerClass<sui::ProgressBar>(c.name); break;
        case ToolkitBase::Screen: sui::Engine::registerClass<sui::Screen>(c.name); break;
        case ToolkitBase::TextButton: sui::Engine::registerClass<sui::TextButton>(c.name); break;
        }
    }
}

}  // namespace t3dtest
