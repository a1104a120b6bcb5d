#pragma once

#include <memory>
#include <string>

namespace sui {
class Screen;
class Widget;
}  // namespace sui

// The question dialog (a title, a message, a continue button, an optional cancel button and an
// optional extra widget in a small window of its own) as the shell reaches it. The dialog is a
// class of the workspace panels, a folder after the shell: that folder installs the maker when it
// registers its classes, and the shell asks through this.
class IY3DDialog {
public:
    using Maker = std::shared_ptr<sui::Screen> (*)(const std::shared_ptr<sui::Widget>& content, const char* titleKey,
        const char* messageText, const char* continueKey, const char* cancelKey, const std::shared_ptr<sui::Widget>& extra);

    virtual ~IY3DDialog() = default;

    // The name of the button that closed the dialog; "cancelButton" after a window close too.
    virtual const std::string& pressedButton() const = 0;
    // True when the window was closed rather than a button pressed.
    virtual bool closedByWindowClose() const = 0;
    // Escape closes the dialog as its window's close box does, also without a cancel button. A
    // dialog without one otherwise keeps Escape from closing it: a start-up question needs its answer.
    virtual void closeOnEscape() = 0;

    static void setMaker(Maker m) { maker = m; }
    // The open, registered dialog, or null when no dialog class is installed or the content lacks
    // a part the dialog needs. Without a title key the content's own title stays.
    static std::shared_ptr<sui::Screen> create(const std::shared_ptr<sui::Widget>& content, const char* titleKey,
        const char* messageText, const char* continueKey, const char* cancelKey, const std::shared_ptr<sui::Widget>& extra)
    {
        return maker ? maker(content, titleKey, messageText, continueKey, cancelKey, extra) : nullptr;
    }

private:
    inline static Maker maker { nullptr };
};
