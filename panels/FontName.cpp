#include "panels/FontName.h"

#include <cmath>
#include <vector>

#include "model/IFontsProvider.h"
#include "sui/Engine.h"
#include "sui/FtglBufferFont.h"

FontName::~FontName() = default;

bool FontName::calculateSize(int flags)
{
    // A made preview keeps the size it was measured at in its own font.
    if (previewState > MAKING_PREVIEW)
        return true;
    return sui::TextButton::calculateSize(flags);
}

void FontName::update()
{
    if (previewState > MAKING_PREVIEW)
        return;
    sui::TextButton::update();
}

void FontName::setText(const char* s)
{
    sui::TextButton::setText(s);
    previewState = NO_PREVIEW;
    failed = false;
}

void FontName::startPreviewCreation(sui::Font* previewFont)
{
    font = previewFont;
    cache.reset();
    previewState = MAKING_PREVIEW;
}

sui::Font* FontName::endPreviewCreation()
{
    previewState = cache ? PREVIEW_MADE : NO_PREVIEW;
    failed = !cache;
    sui::Font* used = font;
    font = sui::Engine::running() ? sui::engine().getDefaultFont() : nullptr;
    return used;
}

void FontName::removePreview()
{
    previewState = NO_PREVIEW;
    failed = false;
    cache.reset();
}

std::shared_ptr<sui::Widget> FontName::clone()
{
    std::shared_ptr<sui::Widget> c = sui::TextButton::clone();
    if (auto* copy = dynamic_cast<FontName*>(c.get()))
        copy->removePreview();
    return c;
}

void FontName::_copyTo(sui::Widget* target) const
{
    if (auto* t = dynamic_cast<FontName*>(target); t && t != this) {
        sui::TextButton::_copyTo(t);
        t->previewState = previewState;
        t->failed = failed;
    }
}

std::shared_ptr<sui::Widget> FontName::_clone() const
{
    return std::make_shared<FontName>(*this);
}

namespace sui {

FontNameList::~FontNameList() = default;

Font* FontNameList::previewFont(const Widget& item) const
{
    if (item.userData && fontsProvider)
        return new FtglBufferFont(fontsProvider->getFontPath(item.name, std::string()).c_str());
    return Engine::createNativeFont(item.name.c_str());
}

void FontNameList::drawChildren(const CIwFVec2& origin)
{
    if (children.empty())
        return;
    bool made = false;
    bool waiting = false;
    const CIwFVec2 low = screenPos;
    const CIwFVec2 high = screenPos + size;
    // A copy: making a preview lays the list out again.
    const std::vector<std::shared_ptr<Widget>> list(children.begin(), children.end());
    for (const auto& child : list) {
        if (!child)
            continue;
        const CIwFVec2 at = origin + scroll + child->drawOffset;
        const CIwFVec2 topLeft(at.x + child->pos.x, at.y + child->pos.y);
        const bool visible = topLeft.x < high.x && topLeft.x + child->size.x >= low.x && topLeft.y < high.y
            && topLeft.y + child->size.y >= low.y;
        if (!visible) {
            child->screenPos = CIwFVec2(std::round(origin.x + child->pos.x), std::round(origin.y + child->pos.y));
            continue;
        }
        auto* item = dynamic_cast<FontName*>(child.get());
        if (!item || item->isFontPreviewPrerendered() || item->previewFailed()) {
            child->draw(at, drawAlpha);
            continue;
        }
        if (made) {
            waiting = true;
            child->draw(at, drawAlpha);
            continue;
        }
        // One preview per frame: the item is laid out and drawn once in its own font.
        item->startPreviewCreation(previewFont(*item));
        layoutBranch(3);
        item->sui::Widget::draw(at, drawAlpha);
        delete item->endPreviewCreation();
        // A font that drew nothing measured nothing either: the item takes its size in the
        // interface font again.
        if (item->previewFailed())
            layoutBranch(3);
        made = true;
    }
    // Nothing else would draw the next frame while the pointer rests: the list asks for it at the
    // fast rate, so a list opened shows its previews within a few frames.
    if (waiting && Engine::running())
        engine().forceHighFps(true);
}

void FontNameList::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<FontNameList*>(target); t && t != this) {
        SelectionList::_copyTo(t);
        t->fontsProvider = fontsProvider;
    }
}

std::shared_ptr<Widget> FontNameList::_clone() const
{
    return std::make_shared<FontNameList>(*this);
}

}  // namespace sui
