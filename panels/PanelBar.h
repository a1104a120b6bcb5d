#pragma once

#include <memory>

#include "sui/Container.h"

// The header bar of a collapsible drawer: its child "arrow" folds and unfolds the drawer that
// holds the bar (the arrow's frame shows the state: 1 unfolded, 0 folded), and a bar declared
// "movable" can be dragged to share height between the drawer and a partner pane.
class PanelBar : public sui::Container {
public:
    PanelBar() = default;
    PanelBar(const PanelBar&) = default;
    PanelBar& operator=(const PanelBar&) = default;
    ~PanelBar() override;

    bool readProperties(sui::SuiReader& reader) override;
    // Shows the state on the arrow and folds or unfolds the drawer at once; the drawer's answer.
    bool expandPanel(bool expand);
    // The arrow's frame: 1 while the drawer is unfolded, 0 while it is folded.
    int arrowState() const;

    static void onArrowReleased(sui::Event& event);
    static void onTouchStart(sui::Event& event);
    static void onTouchHover(sui::Event& event);
    static void onTouchEnd(sui::Event& event);

    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;

    std::shared_ptr<sui::Widget> resizePartner;
    bool movable { false };
    float dragStartPointerY { 0.0f };
    float dragStartBarY { 0.0f };
    float dragStartParentY { 0.0f };
    float dragStartPartnerHeight { 0.0f };
    float dragStartParentHeight { 0.0f };

private:
    void setArrowState(int state);
    static PanelBar* hookedDrag(sui::Event& event);
    // The frame the arrow shows when it has no frames of its own (a plain image).
    int plainArrowState { 0 };
};
