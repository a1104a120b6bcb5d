#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "sui/Event.h"

class DesignScreen;
class SRscene;

// The UI action recorder: with "-D autotest" the run writes what the user clicks and how the
// current scene's model list changes into a text file, one line per action, flushed at once so the
// file is whole even after a crash. Automated UI tests replay and check a run from it. Lines:
//   "<widget>, <x>, <y>"  a release on the widget that took the press; the widget's centre in
//                         global screen coordinates (spaces of the identification become '_')
//   "(<n>) Object found (<m> meshes, <g> groups, <t> texts)"  the model list after a change
// The file is "Y3D_Autotest/Y3DActions-<local start time>.txt" in the user's documents folder; a
// folder or file that cannot be made leaves the recorder silent. Main thread only.
class AutoTestFile {
public:
    static constexpr const char* kFolder = "Y3D_Autotest";

    // Installs the recorder's listener list as the engine's global dispatcher when there is none
    // yet, opens the action file and, when it is open, listens for releases and registers as the
    // main screen's objects-list watcher. The main screen must outlive the recorder's recording:
    // the run destroys the recorder after the main loop, when no more events or edits come.
    explicit AutoTestFile(DesignScreen* screen);
    ~AutoTestFile();
    AutoTestFile(const AutoTestFile&) = delete;
    AutoTestFile& operator=(const AutoTestFile&) = delete;

    // A release seen by the global dispatcher, before the widgets see it.
    static void onGlobalTouch(sui::Event& event);
    // Writes the model-list line for the scene (nothing without a scene).
    void onObjectsListChange(SRscene* scene);

    bool recording() const { return file != nullptr; }
    // The action file's path; empty when the folder could not be made.
    const std::string& path() const { return filePath; }

    // How a widget is named in a click line: its id; else its name unless that is all digits
    // (numbered tab items); else a text label's key or text; else its tool tip. Spaces become
    // '_'. Empty when the widget has none of these.
    static std::string identify(const sui::Widget& widget);

private:
    struct FileCloser {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };

    void writeClick(const sui::Widget& widget, const sui::TouchEvent& event);
    static void watchObjectsList(SRscene* scene, void* data);

    std::unique_ptr<std::FILE, FileCloser> file;
    sui::EventDispatcher dispatcher;
    std::string filePath;
};
