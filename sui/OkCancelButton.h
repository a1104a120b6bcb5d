#pragma once

#include "sui/Container.h"

namespace sui {

// An OK button, a cancel button and a separator; the OK button is put last when it opens, so
// every dialog shows its default action on the right whatever order its description used.
class OkCancelButton : public Container {
public:
    OkCancelButton();
    OkCancelButton(const OkCancelButton&) = default;
    OkCancelButton& operator=(const OkCancelButton&) = default;
    ~OkCancelButton() override;

    void init();
    static void onOpening(Event& event);
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    Widget* okButton { nullptr };
    Widget* cancelButton { nullptr };
    Widget* separator { nullptr };
};

}  // namespace sui
