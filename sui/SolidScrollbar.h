#pragma once

#include "sui/Container.h"

namespace sui {

class SolidScrollbarChannel;

// Two arrow images and a channel that drive another container's scroll offset along the
// scrollbar's own layout axis; it hides itself while the target has nothing to scroll.
class SolidScrollbar : public Container {
public:
    SolidScrollbar() = default;
    SolidScrollbar(const SolidScrollbar&) = default;
    SolidScrollbar& operator=(const SolidScrollbar&) = default;
    ~SolidScrollbar() override;

    void draw() override;
    bool calculateSize(int flags) override;
    void update() override;
    bool readProperties(SuiReader& reader) override;
    bool readTemplateProperties(SuiReader& reader, bool root) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void updateVisibility();
    bool stepScroll(bool towardsEnd);
    void onTouch(TouchEvent& event);
    static void listener(Event& event);

    bool targetIsLast { false };
    std::shared_ptr<Container> target;
    float step { 0.0f };
    uint32_t nextRepeatTime { 0 };
    Widget* startButton { nullptr };  // the first image child
    Widget* endButton { nullptr };    // the second image child
    Widget* pressedButton { nullptr };
    SolidScrollbarChannel* channel { nullptr };
    bool vertical { false };
    int lastVisibility { Collapsed };
    int savedVisibility { Visible };

private:
    bool targetCanScroll() const;
    void findParts();
};

}  // namespace sui
