#pragma once

#include "sui/Container.h"

namespace sui {

// Shows exactly one child, the current page; can fix its height to the tallest page.
class PagesContainer : public Container {
public:
    PagesContainer() = default;
    PagesContainer(const PagesContainer&) = default;
    PagesContainer& operator=(const PagesContainer&) = default;
    ~PagesContainer() override;

    bool calculateSize(int flags) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    bool changeCurrentPage(const Widget* page);
    bool changeCurrentPage(const char* pageName);
    std::shared_ptr<Widget>& getCurrentPage() { return currentPage; }
    void fitHeightToContent();

    std::shared_ptr<Widget> currentPage;
    bool pagesHidden { false };
};

}  // namespace sui
