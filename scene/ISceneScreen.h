#pragma once

#include <string>

class FontFileRef;

// What a scene document needs of the main screen that owns it: the print settings' brim width, the
// panels that follow the selection, the per-user data folder and the signed-in account. The main screen implements it; the scene sits below it in
// the build order and knows it only by this.
class ISceneScreen {
public:
    virtual ~ISceneScreen() = default;

    // The brim width of the active print settings; 0 while there is no print panel.
    virtual float getBrimWidth() = 0;
    // The left tool bar's align tools.
    virtual void enableAlignTools(bool enable) = 0;
    // The left tool bar back to its default tool.
    virtual void setDefaultTool() = 0;
    // Shows the hint card of a tool by its name when the per-user setting "showToolInfo" is on;
    // true when a card is shown.
    virtual bool showToolInfoNotification(const std::string&) { return false; }
    // Hides the tool hint of the notification manager.
    virtual void hideToolInfoNotification() = 0;
    // The set of models of a scene changed (added, removed, grouped).
    virtual void notifyObjectsListChange() = 0;
    // The per-user data folder (settings, autosaves), without a trailing separator.
    virtual std::string getUserDataFolder() = 0;
    // The signed-in account's e-mail address, the author of every scene file written; empty
    // without an account.
    virtual std::string getUserEmail() = 0;
    // The file to open for a font (installed, or a cloud font of the account).
    virtual std::string getFontPath(const FontFileRef& font) = 0;
    // The file of the best-matching known font by name and file, or empty.
    virtual std::string getFontPath(const std::string& fontName, const std::string& fontFile) = 0;
    // Replaces a placeholder font name by the face name of the same file; may rewrite both.
    virtual void renameFontPlaceholder(std::string& fontName, std::string& fontFile) = 0;
    // Shows the message that a boolean operation failed, with the text of `reasonKey` saying why.
    virtual void booleanErrorShow(const std::string& reasonKey) = 0;
};
