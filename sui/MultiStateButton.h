#pragma once

#include "sui/Container.h"

namespace sui {

class ImageArray;

// A button whose state is the frame of its child image array "image": each primary click
// advances to the next frame, wrapping round, and reports the click with the action event.
class MultiStateButton : public Container {
public:
    MultiStateButton();
    MultiStateButton(const MultiStateButton&) = default;
    MultiStateButton& operator=(const MultiStateButton&) = default;
    ~MultiStateButton() override;

    void update() override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    ImageArray* getImage();
    void setState(unsigned s);
    unsigned getState();
    void onTouchReleased(TouchEvent& event);
    static void listener(Event& event);

private:
    ImageArray* image { nullptr };
};

}  // namespace sui
