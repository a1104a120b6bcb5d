#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "core/filesystem.h"

// The settings of a run, kept in two "settings.json" files: the per-user file in the per-user
// data folder (language, units, grid, hints, theme, large-model action, recent files, library
// panel) and the shared file in the shared data folder (update checks and usage-data consent).
// Other parts read and write the fields directly and call save or saveShared afterwards.
// Two copies of the application may run on one home: a save writes back only the members this
// copy changed since it read or wrote the file, over what the file holds then, under a lock on
// the folder, so neither copy loses the other's changes. Main thread only.
class Y3DSettings {
public:
    explicit Y3DSettings(filesystem::path sharedFolder);

    void load();
    void save();
    void loadShared();
    void saveShared();
    // The consent held in memory differs from what the shared file holds.
    bool pipNotSaved() const { return pip != savedPip; }

    // Member readers: true only when the member exists with the right JSON type.
    static bool readBool(bool& out, const rapidjson::Value& object, const char* name, bool defaultValue);
    static bool readInt(int32_t& out, const rapidjson::Value& object, const char* name);
    static bool readUInt(uint32_t& out, const rapidjson::Value& object, const char* name);
    // Only a number written with a fraction part or an exponent: the integer 5 does not count.
    static bool readDouble(double& out, const rapidjson::Value& object, const char* name);

    // The per-user file's bytes for the current fields and language.
    std::string userFileText() const;
    std::string sharedFileText() const;

    // The main window's last size and place on the desktop, restored at the next start. Unknown
    // (width 0) until a run has ended with the window open.
    struct WindowPlace {
        int32_t x { 0 };
        int32_t y { 0 };
        int32_t width { 0 };
        int32_t height { 0 };
        bool maximized { false };
        bool known() const { return width > 0 && height > 0; }
    };

    std::vector<std::string> recentFiles;
    WindowPlace mainWindow;
    // The folder of the file last chosen in an open or save dialog; empty until then.
    std::string lastFolder;
    bool libraryPanelExpanded { true };
    bool libraryPanelViewAsIcons { true };
    std::string units { "mm" };
    bool gridSnap { false };
    double gridSize { 5.0 };
    bool showToolInfo { true };
    std::string theme { "light" };
    uint64_t lastVersionCheck { 0 };
    uint32_t updateCheckInterval { 7 };
    uint32_t pip { 0 };
    int32_t largeModelAction { 0 };
    // The value whose 64 lower-case hexadecimal digits, at the start of the developer marker
    // file's first line, unlock the developer window. The per-user file may replace it
    // ("developerUnlockKey"); it is never written back nor logged.
    static constexpr const char* kDefaultDeveloperUnlockKey = "03a757bbde0a21b607b0b355b3a74e32cd7a8011375e2d7de17ea2e33b262a70";
    std::string developerUnlockKey { kDefaultDeveloperUnlockKey };
    std::string settingsPath;
    std::string sharedSettingsPath;
    uint32_t savedPip { 0 };
    // Each file as this copy last read or wrote it, in this copy's own form; empty before.
    std::string userBaseline;
    std::string sharedBaseline;

    // The interface language is the UI engine's, not a field: load hands a stored code to the
    // engine and save writes the engine's current one. Tests replace the two hooks.
    std::function<void(const std::string& code)> applyLanguage;
    std::function<std::string()> currentLanguage;

private:
    void readUserFile();
    void readSharedFile();
};
