/*
 * Turns pages by making one child Visible and the previous one Collapsed. The first
 * changeCurrentPage that is given a widget collapses every child once; later calls touch only the
 * old page and the new. Unless fitsCurrentPage is set, a content height is measured over the pages
 * at the first layout and then fixed.
 */
#include "sui/PagesContainer.h"

#include <algorithm>

#include "sui/Engine.h"
#include "sui/SuiReader.h"

namespace sui {

PagesContainer::~PagesContainer() = default;

bool PagesContainer::changeCurrentPage(const Widget* page)
{
    if (!pagesHidden) {
        for (auto& c : children)
            if (c)
                c->visibility = Collapsed;
        pagesHidden = true;
    }
    if (!page || page == currentPage.get())
        return false;
    auto it = find(page);
    if (it == children.end())
        return false;
    if (currentPage)
        currentPage->visibility = Collapsed;
    currentPage = *it;
    currentPage->visibility = Visible;
    Engine::requestUpdate(this);
    return true;
}

bool PagesContainer::changeCurrentPage(const char* pageName)
{
    // An unknown name returns false, and a widget found by name must still be among the children
    // to become the page.
    const std::shared_ptr<Widget>& w = findWidgetByName(pageName);
    return w ? changeCurrentPage(w.get()) : false;
}

bool PagesContainer::calculateSize(int flags)
{
    bool ok = Container::calculateSize(flags);
    // fitHeightToContent turns the unit into Px, so this test fails at later layouts and the
    // height stays.
    if ((flags & FirstLayout) && heightUnit == Unit::Content && !fitsCurrentPage)
        fitHeightToContent();
    return ok;
}

bool PagesContainer::readProperties(SuiReader& reader)
{
    Container::readProperties(reader);
    reader.readBool(fitsCurrentPage, "fitsCurrentPage");
    return true;
}

void PagesContainer::fitHeightToContent()
{
    height = 0.0f;
    heightUnit = Unit::Px;
    float tallest = 0.0f;
    // Visibility is not tested, so collapsed pages count too. Pages whose height is a share of
    // this container's are left out, as they cannot decide it.
    for (auto& c : children) {
        if (!c || c->heightUnit == Unit::Percent || c->heightUnit == Unit::Weight)
            continue;
        if (auto* page = dynamic_cast<Container*>(c.get()))
            page->layoutBranch(Recurse | ResetContent);
        else
            c->calculateSize(Recurse | ResetContent);
        tallest = std::max(tallest, c->size.y);
    }
    // The quantity is a height, so the vertical paddings are the ones that add to it.
    height = tallest + padding.start(true, size) + padding.end(true, size);
    size.y = height;
}

void PagesContainer::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<PagesContainer*>(target)) {
        Container::_copyTo(t);
        t->currentPage = currentPage;
        t->pagesHidden = pagesHidden;
        t->fitsCurrentPage = fitsCurrentPage;
    }
}

std::shared_ptr<Widget> PagesContainer::_clone() const { return std::make_shared<PagesContainer>(*this); }

}  // namespace sui
