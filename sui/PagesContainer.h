#pragma once

#include "sui/Container.h"

namespace sui {

// Shows exactly one child, the current page. As high as its content, it fixes its height to the
// tallest page at its first layout, so that turning pages moves nothing below it; with
// `fitsCurrentPage` it is as high as the current page at every layout instead, for pages whose
// words change and wrap (a status line that may say a sentence or three).
class PagesContainer : public Container {
public:
    PagesContainer() = default;
    PagesContainer(const PagesContainer&) = default;
    PagesContainer& operator=(const PagesContainer&) = default;
    ~PagesContainer() override;

    bool calculateSize(int flags) override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    bool changeCurrentPage(const Widget* page);
    bool changeCurrentPage(const char* pageName);
    std::shared_ptr<Widget>& getCurrentPage() { return currentPage; }
    void fitHeightToContent();

    std::shared_ptr<Widget> currentPage;
    bool pagesHidden { false };
    bool fitsCurrentPage { false };
};

}  // namespace sui
