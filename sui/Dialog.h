#pragma once

#include "sui/Container.h"

namespace sui {

// A dialog frame from a template with the parts "dialog_main" > "content_holder" (holding the
// "text" label) and "dialog_main" > "cancel_button". Each opening fills the holder with a fresh
// clone of the content template.
class Dialog : public Container {
public:
    Dialog();
    Dialog(const Dialog&) = default;
    Dialog& operator=(const Dialog&) = default;
    ~Dialog() override;

    void update() override { Container::update(); }
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void init();
    static void onOpening(Event& event);
    void setContent(std::shared_ptr<Widget> content);
    Widget* getHolder() const;
    void setText(const char* text);
    void show() { visibility = Overlapping; }
    void close() { visibility = Collapsed; }
    static void onCancelButtonPress(Event& event);

    std::shared_ptr<Widget> contentTemplate;

private:
    Container* main() const;
};

}  // namespace sui
