#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "core/CIwFVec2.h"
#include "graphics/CIwColour.h"
#include "sui/Event.h"
#include "sui/Nullable.h"
#include "sui/Units.h"

namespace sui {

class SuiReader;
class Widget;
class WidgetsMap;

// The shared empty pointer that lookups answer when they find nothing.
extern const std::shared_ptr<Widget> NullWidgetPtr;

// A list of children that clones its elements when copied.
class Widgets : public std::vector<std::shared_ptr<Widget>> {
public:
    Widgets() = default;
    Widgets(const Widgets& other);
    Widgets& operator=(const Widgets& other);

    WidgetsMap* map { nullptr };  // not owned; clones made by copy construction register here
};

// Widgets of a screen by id; an absent id yields null.
class WidgetsMap : public std::map<std::string, std::shared_ptr<Widget>> {
public:
    // The stored widget as T; null when the id is absent or the widget is of another class.
    // A UI file that gives a name the wrong class is a fault of the file: it is logged with the
    // name rather than handed on as a pointer of the wrong type.
    template <class T>
    T* findWidget(const char* id) const
    {
        auto it = find(id ? id : "");
        if (it == end() || !it->second)
            return nullptr;
        T* typed = dynamic_cast<T*>(it->second.get());
        if (!typed)
            reportWrongClass(id, typeid(T).name());
        return typed;
    }

private:
    static void reportWrongClass(const char* id, const char* wanted);
};

// A running hash of what a picture is drawn from. The frame loop compares the one of the last
// frame with the one of now to learn whether anything a widget shows changed without asking for
// a frame: only then is the picture drawn again.
class PictureSignature {
public:
    void addBytes(const void* bytes, size_t length);
    template <class T>
    void add(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>);
        addBytes(&value, sizeof value);
    }
    void add(const std::string& text)
    {
        add(text.size());
        addBytes(text.data(), text.size());
    }
    uint64_t value() const { return hash; }

private:
    uint64_t hash { 14695981039346656037ull };
};

class Widget : public std::enable_shared_from_this<Widget> {
public:
    struct Styles {
        std::shared_ptr<Widget> normal;
        std::shared_ptr<Widget> pressed;
        std::shared_ptr<Widget> over;
        std::shared_ptr<Widget> disabled;
        // Worn while the widget has its window's keyboard focus, whatever the pointer does (a
        // text field's frame); without it hover and focus look the same.
        std::shared_ptr<Widget> focused;
    };

    Widget() = default;
    Widget(const Widget&) = default;
    Widget& operator=(const Widget&) = default;
    virtual ~Widget();

    // ---- drawing and geometry ----
    void draw(const CIwFVec2& offset, float parentAlpha);
    virtual void draw() {}
    virtual void drawChildren(const CIwFVec2&) {}
    void drawBorder();
    static std::vector<CIwFVec2> roundedOutline(CIwFVec2 pos, CIwFVec2 size, float radius);
    bool hitTest(int x, int y) const;
    virtual void autoSize() {}
    virtual bool calculateSize(int flags);
    virtual void update() {}
    // Adds everything the widget's picture is drawn from (drawn children included) to the
    // signature; a widget that draws more than the common fields adds its own state.
    virtual void addToSignature(PictureSignature& signature) const;
    // Adds what the widget draws from state the signature above leaves out, because the code
    // that changes it asks for its frame (a 3D view's scene and camera). The window under a
    // dialog, drawn again in part, compares it too: a frame that someone else's change brought
    // draws such a widget again when its own picture changed meanwhile.
    virtual void addContentToSignature(PictureSignature&) const {}
    // The box round what the widget shows of the user's work (a 3D view's models), in layout
    // coordinates: a dialog laid over the window sits clear of it where the window has room, so
    // that a question about the work leaves it in sight. False when the widget shows none.
    virtual bool workShown(CIwFVec2& /*topLeft*/, CIwFVec2& /*bottomRight*/) const { return false; }
    void resolve(float& out, float value, Unit unit, bool pending, float reference) const;
    bool isReallyVisible() const;
    bool takesSpace() const { return (visibility & VisTakesSpace) != 0; }
    bool isDrawn() const { return (visibility & VisDrawn) != 0; }

    // ---- state and styles ----
    void enable(bool e);
    // The look of the widget at rest: disabled, focused (when it has a focus look and the
    // keyboard focus) or normal.
    void resetStyle();
    // Whether the widget has a focus look and wears it now: enabled, with the keyboard focus of
    // its window.
    bool wearsFocusLook() const;
    void setColor(CIwColour c) { color = c; }
    CIwColour getColor() const { return color; }

    // ---- reading ----
    virtual bool readProperties(SuiReader& reader);
    virtual bool readTemplateProperties(SuiReader& reader, bool root);
    virtual void copyStyleFrom(Widget* source);
    virtual bool isOverlay() const { return false; }
    // The widget an overlay is placed over; null for every other widget.
    virtual const Widget* overlayAnchor() const { return nullptr; }
    // Texts shown by the widget are looked up again (after a language change).
    virtual void reloadTexts() {}

    // ---- copying ----
    void copyTo(Widget* target) const;
    virtual void _copyTo(Widget* target) const;
    virtual std::shared_ptr<Widget> _clone() const;
    virtual std::shared_ptr<Widget> clone();

    // ---- events ----
    EventDispatcher* getEventDispatcher();
    EventDispatcher* peekEventDispatcher() const { return eventDispatcher; }
    void setEventDispatcher(EventDispatcher* dispatcher);
    void dispatch(Event& event, int phase);
    virtual void dispatchToBranch(Event& event);
    void dispatchToBranchBubbling(Event& event);
    void addListener(int type, EventDispatcher::Listener fn, void* data) { getEventDispatcher()->addListener(type, fn, data); }

    Spaces margins;
    CIwColour color { 255, 255, 255, 255 };
    CIwColour borderColor;
    BorderColors borderColors;
    CIwColour backgroundColor;
    Unit widthUnit { Unit::Px };
    Unit heightUnit { Unit::Px };
    int visibility { Visible };
    int gravity { Start };
    int alignment { Start };
    float width { 0.0f };
    float height { 0.0f };
    void* userData { nullptr };
    Nullable<Styles> styles;
    bool touchEnabled { true };
    CIwFVec2 screenPos;
    CIwFVec2 pos;
    CIwFVec2 size;
    float maxWidth { 0.0f };
    float maxHeight { 0.0f };
    CIwFVec2 drawOffset;
    float alpha { 1.0f };
    Widget* parent { nullptr };
    int creationIndex { 0 };
    std::string id;
    std::string name;
    std::string toolTip;
    float drawAlpha { 1.0f };
    // Rounds the background's and the border's corners ("cornerRadius", pixels); 0 keeps them square.
    float cornerRadius { 0.0f };

    // Re-points listener records that name `from` (as owner or data) at `to`, in this widget's list.
    void repointListeners(const Widget* from, Widget* to);

private:
    // The dispatcher this widget created; copies share the pointer below but never own it.
    struct OwnedDispatcher {
        OwnedDispatcher() = default;
        OwnedDispatcher(const OwnedDispatcher&) {}
        OwnedDispatcher& operator=(const OwnedDispatcher&) { return *this; }
        std::unique_ptr<EventDispatcher> ptr;
    };

    EventDispatcher* eventDispatcher { nullptr };
    OwnedDispatcher ownDispatcher;
};

}  // namespace sui
