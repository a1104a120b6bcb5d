#pragma once

#include <SDL.h>

#include <map>
#include <memory>
#include <string>

#include "sui/Container.h"

class SDLwindow;

namespace sui {

class PopupMenu;
class PopupMenuItem;
class BackStack;
struct SuiModule;

// The root container of one native window: owns the window, sizes it from its content or its
// fixed window size, and ties child windows to their parent modally.
class Screen : public Container {
public:
    // The shade laid over a window while a question asked over it waits for its answer: enough to
    // tell it waits, not so much that its content (the question is often about it) is lost.
    static constexpr CIwColour kQuestionDimming { 0, 0, 0, 96 };

    Screen();
    ~Screen() override;
    // A screen owns its native window: a copy would delete it a second time.
    Screen(const Screen&) = delete;
    Screen& operator=(const Screen&) = delete;

    // The engine's one back stack (created with the engine).
    static BackStack& getBackStack();

    virtual void open();
    virtual WidgetsMap init(std::map<std::string, SuiModule>& modules);
    virtual void onPageChange() {}
    virtual void onShow() {}
    virtual void onHide() {}

    void setNewWindow(int flags);
    void setWindow(SDLwindow* w);
    SDLwindow* getWindow() const { return window.get(); }
    uint32_t windowId() const;
    void close();
    bool IsOpen() const { return window != nullptr; }
    void show();
    void hide();
    void restore();
    void enable(bool b);
    bool isEnabled() const;
    bool isHidden() const;
    void invalidate() { needsLayout = true; }
    void layout();
    // A window that takes the size of its content takes it again now that the content changed
    // (items came or went): measured as its first layout measures it, no larger than the usable
    // display, its top-left corner kept where the whole window still fits. A window of a fixed
    // size, or one not laid out yet, stays as it is.
    void fitWindowToContent();

    bool calculateSize(int flags) override;
    void autoSize() override;
    void update() override;
    bool readProperties(SuiReader& reader) override;
    void reloadTexts() override;
    std::shared_ptr<Widget> _clone() const override { return nullptr; }

    void setPage(int n);
    std::shared_ptr<Container> addModalDialog(const std::shared_ptr<Widget>& content, bool dim);
    void closeCurrentDialog();
    void startDrag(std::shared_ptr<Widget> w, CIwFVec2 grab, bool useWidget);
    void setParentScreen(Screen* s) { parent = s; }
    Screen* getParentScreen() const;
    // Return and Escape answer this window as they answer a dialog (its cancel or close button
    // for Escape) though it has no parent window: a window of its own that a person closes with
    // Escape, as the recovered designs' window.
    bool keysAsDialog { false };
    void setWindowTitle(const char* text);
    void setWindowTitleKey(const char* key);
    void setWindowMenu(const std::shared_ptr<PopupMenuItem>& menu);
    void setWindowWidth(float v, Unit u);
    void setWindowHeight(float v, Unit u);
    void setFlag(int bits, bool on);
    void setMinimized(bool on) { setFlag(SDL_WINDOW_MINIMIZED, on); }
    void setMaximized(bool on) { setFlag(SDL_WINDOW_MAXIMIZED, on); }
    void setBorderless(bool on) { setFlag(SDL_WINDOW_BORDERLESS, on); }
    void setResizable(bool on) { setFlag(SDL_WINDOW_RESIZABLE, on); }
    void setMinimizeBox(bool) {}
    void setIcon(std::string path) { icon = std::move(path); }

    std::shared_ptr<Widget> modalLayer;
    std::string title;
    std::string titleKey;
    std::shared_ptr<Widget> focusWidget;
    std::shared_ptr<PopupMenuItem> windowMenu;
    PopupMenuItem* currentMenu { nullptr };
    int page { 0 };
    bool needsLayout { true };
    std::shared_ptr<Widget> dragWidget;
    std::shared_ptr<Widget> previousDragWidget;
    CIwFVec2 grabOffset;
    bool dragging { false };
    bool fixedWindowWidth { false };
    bool fixedWindowHeight { false };
    float windowWidth { 0.0f };
    float windowHeight { 0.0f };
    bool windowSized { false };
    bool showPending { false };
    std::string icon;
    uint32_t windowFlags { SDL_WINDOW_OPENGL };
    // For a window without a parent screen (a question in a window of its own): the window it
    // was shown over, which takes the keyboard back when this one closes with it. Set by the
    // engine when the window is registered.
    std::weak_ptr<Screen> askedOver;

private:
    static void _onDragging(Event& event);
    void giveFocusToParent();
    void giveKeyboardBack();
    void installWindowMenu();
    void takeKeyboard();

    std::unique_ptr<SDLwindow> window;
};

// Whether a dialog covers the widget and takes its input: one that waits for its answer takes every
// window's input, and a dialog layer of the widget's own window (the slicing bar) covers the whole
// window.
bool coveredByDialog(const Widget& widget);

}  // namespace sui
