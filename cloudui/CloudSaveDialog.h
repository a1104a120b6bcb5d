#pragma once

#include <memory>
#include <string>

#include "app/ICloudSaveDialog.h"
#include "app/MainScreenPart.h"
#include "panels/SWindow.h"
#include "sui/Event.h"

class CloudLibraryPanel;
class DesignScreen;

namespace sui {
class Container;
class TextField;
}

// The window in which the user saves the current design (or only its selected models) into a
// folder of the signed-in library: a second library panel ("cloudLibraryInDialog") picks the
// folder, a field names the file, OK hands both to the main screen, which writes and uploads it.
// Its widgets are found in the main screen's widget map. Main thread only.
class CloudSaveDialog : public SWindow, public MainScreenPart, public ICloudSaveDialog {
public:
    CloudSaveDialog() = default;
    ~CloudSaveDialog() override;

    static void registerWidgetClass();

    void init(DesignScreen* screen) override;
    using SWindow::init;
    // Proposes `name` (as shownNameOf shows it), remembers the selection-only flag and shows the library page's library
    // from its root.
    void onShow(const std::string& name, bool selectionOnly) override;
    // Picking a file in the folder picker proposes to replace it.
    void onCloudLibraryPanelAction(sui::Event& event);
    void onOkButtonClick(sui::Event& event);
    // The typed name as it is saved: trimmed, with the native extension added unless it has it;
    // empty when nothing but spaces was typed.
    static std::string fileNameFor(const std::string& typed);
    // A name as the field shows it: without the design extension, which the library's listing
    // and its rename field leave out as well and fileNameFor adds back. A new design's tab name
    // and the same design's name once in the library thus read alike.
    static std::string shownNameOf(const std::string& name);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    CloudLibraryPanel* dialogLibraryPanel { nullptr };
    CloudLibraryPanel* libraryPanel { nullptr };
    sui::TextField* fileNameField { nullptr };
    DesignScreen* designScreen { nullptr };
    bool selectionOnly { false };
    // Over the main window while the question stands, as behind every question.
    std::shared_ptr<sui::Container> dimming;
};
