#pragma once

#include <memory>

namespace sui {

struct Form;
class Widget;

// The mix-in of focusable controls: a form links its items into a ring for Tab and Shift+Tab.
class FormItem {
public:
    struct Links {
        std::weak_ptr<Widget> prev;
        std::weak_ptr<Widget> next;
    };

    FormItem() = default;
    // A copy starts unlinked: a form rebuilt over a cloned container gives every item fresh links,
    // and two items never share one links record.
    FormItem(const FormItem&) {}
    FormItem& operator=(const FormItem&) { return *this; }
    virtual ~FormItem() = default;

    virtual void onAddedToForm(Form* form) = 0;

    std::shared_ptr<Widget> getPrevFormItem() const;
    std::shared_ptr<Widget> getNextFormItem() const;
    Links* getLinks() const { return links.get(); }
    void resetLinks() { links = std::make_unique<Links>(); }

private:
    std::unique_ptr<Links> links;
};

}  // namespace sui
