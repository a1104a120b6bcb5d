#pragma once

// Shared by the library browser's widget tests: the main UI description file in a theme with this
// folder's classes registered (the rest of the application's classes stood in by their toolkit
// bases), library entries made by hand, and plain windows to show a part of the browser in.

#include <SDL.h>

#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "cloud/CloudEntry.h"
#include "cloudui/CloudDataView.h"
#include "cloudui/CloudProgressPanel.h"
#include "cloudui/CloudPropertiesDialog.h"
#include "cloudui/CloudThumbnail.h"
#include "cloudui/ModelKitViewer.h"
#include "sui/Engine.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/panels/PanelsTestKit.h"
#include "tests/support/TestEnvironment.h"

namespace clouduitest {

// The browser's classes, before the stand-ins take their names.
inline bool registerClasses()
{
    CloudDataView::registerWidgetClass();
    CloudProgressPanel::registerWidgetClass();
    CloudPropertiesDialog::registerWidgetClass();
    LinkoraViewer::registerWidgetClass();
    return true;
}

// The panel background of each theme, for the windows the parts are shown in.
inline CIwColour panelColour(const std::string& theme)
{
    return theme == "dark" ? CIwColour { 0x26, 0x2A, 0x31, 255 } : CIwColour { 255, 255, 255, 255 };
}

struct ThemedUi {
    explicit ThemedUi(const char* theme_ = "light") : theme(theme_), file(theme_) {}

    template <class T>
    std::shared_ptr<T> cloneOf(const char* templateName)
    {
        auto it = file.widgets.find(templateName);
        if (it == file.widgets.end() || !it->second)
            return nullptr;
        return std::dynamic_pointer_cast<T>(it->second->clone());
    }

    // A window of the given size in the theme's panel colour holding the widget.
    std::shared_ptr<sui::Screen> show(const std::shared_ptr<sui::Widget>& widget, int w, int h)
    {
        auto window = std::make_shared<sui::Screen>();
        window->setWindowWidth(static_cast<float>(w), sui::Unit::Px);
        window->setWindowHeight(static_cast<float>(h), sui::Unit::Px);
        window->Container::layout = sui::Vertical;
        window->backgroundColor = panelColour(theme);
        window->padding.left = window->padding.top = window->padding.right = window->padding.bottom = 16.0f;
        window->addChild(widget);
        panelstest::show(engine, window);
        windows.push_back(window);
        return window;
    }

    void frames(int n) { sui::testkit::runFor(engine, uint64_t(17 * n)); }

    bool save(sui::Screen& window, const std::string& suite, const std::string& name)
    {
        const std::string folder = sui::testkit::outputDir(suite);
        std::filesystem::create_directories(folder);
        return sui::testkit::screenshot(window, folder + "/" + name + "-" + theme + ".png");
    }

    ~ThemedUi()
    {
        for (auto& w : windows)
            sui::engine().removeScreen(w);
    }

    std::string theme;
    sui::testkit::EngineFixture engine { sui::testkit::resourcesDir() };
    bool registered { registerClasses() };
    panelstest::MainFile file;
    std::vector<std::shared_ptr<sui::Screen>> windows;
};

// Ids of each kind: 32 digits a user file, 30 a user folder.
inline std::string fileId(int n)
{
    std::string digits = std::to_string(n);
    return std::string(32 - digits.size(), '1') + digits;
}
inline std::string folderId(int n)
{
    std::string digits = std::to_string(n);
    return std::string(30 - digits.size(), '2') + digits;
}

inline std::shared_ptr<CloudEntry> makeEntry(CloudEntry* parent, const std::string& id, const std::string& name)
{
    return std::shared_ptr<CloudEntry>(CloudEntry::CreateEntry(parent, id.c_str(), name.c_str()));
}

// A file with a size and a modification date (0: none).
inline std::shared_ptr<CloudEntry> makeFile(CloudEntry* parent, int n, const std::string& name, const char* size,
    std::time_t modified = 0)
{
    auto e = makeEntry(parent, fileId(n), name);
    if (size)
        e->SetVariable("file_size", size);
    if (modified != 0)
        static_cast<CloudFileEntry*>(e.get())->SetModificationDate(modified);
    return e;
}

// Gives a file entry the picture of a resource image as its thumbnail.
inline void giveThumbnail(const std::shared_ptr<CloudEntry>& entry, const std::string& resource)
{
    auto* thumbnail = new CloudThumbnail();
    thumbnail->OpenFromFile((sui::testkit::resourcesDir() + "/" + resource).c_str());
    static_cast<CloudFileEntry*>(entry.get())->SetThumbnail(thumbnail);
}

}  // namespace clouduitest
