#pragma once

#include <memory>

#include "sui/Container.h"

namespace sui {

// The box in layout coordinates round the work the widgets of `window` show (Widget::workShown),
// the branch of `except` (the dialog's own layer) left out; false when they show none.
bool workShownIn(const Container& window, const Widget* except, CIwFVec2& topLeft, CIwFVec2& bottomRight);

// The top of a dialog's content laid out at `at` (its centred place) with `size`, in a layer that
// spans `top` to `bottom` of its window, so that it hides none of the work box where the layer
// has room: above the work or below it, whichever lies nearer the centred place; where neither
// fits, wherever it hides the least of it. Content that hides nothing stays where it is.
float dialogTopClearOf(CIwFVec2 at, CIwFVec2 size, float top, float bottom, CIwFVec2 workTopLeft,
                       CIwFVec2 workBottomRight);

// The full-window layer a dialog is shown in over its window. Its content is placed as a plain
// container places it (centred by its gravity), then moved up or down clear of the user's work
// the window shows (a 3D view's models): a question about the work would otherwise cover the
// very models it asks about, which sit in the middle of the view as the dialog does.
class DialogLayer : public Container {
public:
    void calculateChildrenPositions() override;
    std::shared_ptr<Widget> _clone() const override;
};

}  // namespace sui
