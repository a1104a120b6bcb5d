#pragma once

#include <string>

#include "sui/Container.h"

namespace sui {

class TextField;

// Four text fields as one dotted address: the third digit, Return, Tab or moving the caret past
// either end hops to the neighbouring part, whose text is then selected.
class IpAddressField : public Container {
public:
    IpAddressField();
    IpAddressField(const IpAddressField&) = default;
    IpAddressField& operator=(const IpAddressField&) = default;
    ~IpAddressField() override;

    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    void init();
    static void onOpening(Event& event);
    static void giveFocusFirstField(Event& event);
    static void giveFocus(Event& event);
    static void onTouch(Event& event) { giveFocus(event); }
    void selectAll(TextField* field);
    void previousField(const std::string& name);
    void nextField(const std::string& name);
    static bool validKeyPress(int key) { return key >= '0' && key <= '9'; }
    static void onKeyDown(Event& event);
    static void onKeyUp(Event& event);

    TextField* fields[4] { nullptr, nullptr, nullptr, nullptr };
    Widget* invalidIpText { nullptr };
    int lastCaret { 0 };

private:
    void focusField(TextField* field);
};

}  // namespace sui
