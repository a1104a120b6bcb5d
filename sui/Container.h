/*
 * Keeps a list of shared child widgets, lays them out, draws them, passes events to them and
 * scrolls them, with later children lying on top. Layout has two steps that must run in this
 * order: calculateSize measures the branch, then update places the children from those sizes and
 * derives the scroll limits. Stored child positions leave out the scroll offset, which drawing
 * adds, so scrolling needs no new layout. Parent links are raw pointers, which the methods that
 * change the list have to keep in step with it.
 */
#pragma once

#include <functional>

#include "sui/Widget.h"

namespace sui {

struct Form;

// A widget that owns, measures, places, scrolls and routes pointer events to its children.
class Container : public Widget {
public:
    Container() = default;
    Container(const Container&) = default;
    Container& operator=(const Container&) = default;
    ~Container() override;

    // ---- children ----
    void addChild(const std::shared_ptr<Widget>& w);
    // Takes ownership, so w must come from new and must not belong to a shared_ptr already.
    void addChild(Widget* w) { addChild(std::shared_ptr<Widget>(w)); }
    void addClonedChildren(const Widgets& list);
    void addChildAt(const std::shared_ptr<Widget>& w, unsigned index);
    void removeChild(const std::shared_ptr<Widget>& w) { removeChild(w.get()); }
    void removeChild(const Widget* w);
    void replaceChild(const std::shared_ptr<Widget>& oldChild, const std::shared_ptr<Widget>& newChild);
    void removeChildren();
    Widgets::iterator find(const Widget* w);
    Widgets::iterator find(const std::shared_ptr<Widget>& w) { return find(w.get()); }
    const std::shared_ptr<Widget>& findWidgetByName(const char* childName) const;
    const std::shared_ptr<Widget>& getChildPtr(const Widget* w) const;
    const std::shared_ptr<Widget>& childAfter(const Widget* w, std::function<bool(Widget*)> accept = {}) const;
    const std::shared_ptr<Widget>& childBefore(const Widget* w, std::function<bool(Widget*)> accept = {}) const;
    bool forEach(std::function<bool(std::shared_ptr<Widget>)> fn) const;

    // ---- layout ----
    bool calculateSize(int flags) override;
    void resetSize(int& flags);
    void autoSize() override;
    virtual void calculateChildrenPositions();
    void update() override;
    void addToSignature(PictureSignature& signature) const override;
    virtual void layoutBranch(int flags);
    void updateChildren();
    // Marks this container only. If it happens while update() runs over the children, update()
    // measures once more.
    void invalidateBranch() { sizeValid = false; }
    // Tells the main axis: a VerticalGrid fills a column downwards, then starts the next one to
    // its right.
    bool isVertical() const { return layout == Vertical || layout == VerticalGrid; }
    bool isGrid() const { return layout == HorizontalGrid || layout == VerticalGrid; }

    // ---- drawing and events ----
    void drawChildren(const CIwFVec2& offset) override;
    int touchChildren(TouchEvent& event, std::shared_ptr<Widget>& touched, std::shared_ptr<Widget>& hook, int depth);
    void dispatchToBranch(Event& event) override;

    // ---- scrolling ----
    void setScrollable(bool x, bool y);
    void addScrollListeners();
    void removeScrollListeners();
    static void onTouchScrollable(Event& event);
    void setScrollX(float v);
    void setScrollY(float v);
    bool checkScrollXLimits();
    bool checkScrollYLimits();
    void scrollTo(const Widget* w);
    void scrollToX(float x, float w);
    void scrollToY(float y, float h);

    // ---- overlays ----
    void moveOverlaysToFront(const std::shared_ptr<Widget>& anchor);
    void updateOverlays(const Widget* anchor);
    void removeOverlays(const std::shared_ptr<Widget>& anchor);

    // ---- reading and copying ----
    void readChildren(SuiReader& reader);
    bool readProperties(SuiReader& reader) override;
    bool readTemplateProperties(SuiReader& reader, bool root) override;
    void copyStyleFrom(Widget* source) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    std::shared_ptr<Widget> clone() override;
    std::shared_ptr<Widget> clone(WidgetsMap& map);
    void reloadTexts() override;

    // ---- keyboard focus chain ----
    // Takes ownership; the previous form is freed.
    void setForm(Form* f);
    Form* getForm() const { return form.ptr.get(); }

    Spaces padding;
    // In drawing order; entries may be null.
    Widgets children;
    int layout { Vertical };
    bool dragScrolling { false };
    CIwFVec2 scroll;
    // At most 0 after placement, as scrolling towards the end makes scroll negative.
    CIwFVec2 scrollMin;
    CIwFVec2 scrollMax;
    // Pointer position minus scroll when the drag began, so that scroll is the pointer position
    // minus this.
    CIwFVec2 dragOrigin;
    // Chooses which listeners are registered, so it has to be set before scrolling is turned on.
    bool gestureScrolling { false };
    bool scrollableX { false };
    bool scrollableY { false };
    // While true, calculateSize without Recurse returns at once.
    bool sizeValid { false };
    // When false, the parent does not descend here and this container becomes the target itself.
    bool childrenTouch { true };

private:
    // The form of this container; a copy starts without one (a clone builds its own).
    struct OwnedForm {
        OwnedForm();
        ~OwnedForm();
        OwnedForm(const OwnedForm&);
        // Assignment leaves the target with the form it already had.
        OwnedForm& operator=(const OwnedForm&) { return *this; }
        std::unique_ptr<Form> ptr;
    };
    OwnedForm form;

    float limitScroll(float v, int axis) const;
    bool applyWheel(float value);
    void dispatchScrolled();
    void placeCross(Widget& c, float lineOffset);
    bool measureLateShares(const bool unknown[2], const std::vector<std::shared_ptr<Widget>>& list, int childFlags);
};

}  // namespace sui
