#include "panels/FontName.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "graphics/SR2D.h"
#include "graphics/gl.h"
#include "model/IFontsProvider.h"
#include "platform/FontCatalog.h"
#include "sui/Engine.h"
#include "sui/FtglBufferFont.h"
#include "sui/Texture.h"
#include "sui/platform/FontSample.h"

namespace {

// The gap between a name and the sample of its font, in points.
constexpr float kSampleGap = 12.0f;

}  // namespace

FontName::~FontName() = default;

bool FontName::calculateSize(int flags)
{
    // A made preview keeps the size it was measured at in its own font.
    if (previewState > MAKING_PREVIEW)
        return true;
    if (sampleRoom <= 0.0f)
        return sui::TextButton::calculateSize(flags);
    // The name is laid out in the room the sample leaves it, cut short where it needs more.
    const sui::Spaces kept = padding;
    padding.right = padding.end(false, size) + sampleRoom;
    padding.rightUnit = sui::Unit::Px;
    const bool done = sui::TextButton::calculateSize(flags);
    padding = kept;
    return done;
}

void FontName::draw()
{
    sui::TextButton::draw();
    if (!sample.empty() && rotation == 0)
        drawSample();
}

void FontName::drawSample()
{
    // At the item's end, inside its padding, in the text's colour.
    const CIwFVec2 at(screenPos.x + size.x - padding.end(false, size) - sampleSize.x, screenPos.y + textOffset.y);
    const CIwFVec2 box(sampleSize.x, textSize.y);
    CIwColour c = color;
    c.a = static_cast<uint8_t>(static_cast<float>(color.a) * drawAlpha);
    if (!sampleCache && sampleFont) {
        const CIwColour black { 0, 0, 0, 255 };
        std::string glyphs = sample;
        sampleFont->draw(glyphs, fontSize, at, box, c, sui::AlignLeft, sui::AlignMiddle, sampleCache, false, -1, black,
                         -1, black, nullptr);
        return;
    }
    if (!sampleCache)
        return;
    // As the fonts draw their kept renderings: tinted, in the middle of the box, on whole pixels.
    const float offset = std::max(0.0f, (box.y - static_cast<float>(sampleCache->height)) * 0.5f);
    SR2D::SetColour(c);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    sampleCache->draw(std::floor(at.x), std::floor(at.y + offset));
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
    removePreview();
}

void FontName::startPreviewCreation(sui::Font* previewFont)
{
    font = previewFont;
    cache.reset();
    previewState = MAKING_PREVIEW;
}

void FontName::startSampleCreation(sui::Font* sampleFont_, const std::string& glyphs)
{
    removePreview();
    sample = glyphs;
    sampleFont = sampleFont_;
    if (!sample.empty() && sampleFont) {
        std::string measured = sample;
        sampleSize = sampleFont->calculateSize(measured, fontSize, CIwFVec2(1000000.0f, 1000000.0f), 0);
        sampleSize.x = std::ceil(sampleSize.x);
        if (sampleSize.x > 0.0f)
            sampleRoom = sampleSize.x + kSampleGap * sui::Engine::scaledDensity();
    }
    previewState = MAKING_PREVIEW;
}

sui::Font* FontName::endPreviewCreation()
{
    previewState = cache ? PREVIEW_MADE : NO_PREVIEW;
    failed = !cache;
    if (sampleFont) {
        // The name is in the interface font already; a sample that drew nothing leaves it alone.
        sui::Font* used = sampleFont;
        sampleFont = nullptr;
        if (!sampleCache) {
            sample.clear();
            sampleRoom = 0.0f;
        }
        return used;
    }
    sui::Font* used = font;
    font = sui::Engine::running() ? sui::engine().getDefaultFont() : nullptr;
    return used;
}

void FontName::removePreview()
{
    previewState = NO_PREVIEW;
    failed = false;
    cache.reset();
    sample.clear();
    sampleFont = nullptr;
    sampleCache.reset();
    sampleSize = CIwFVec2(0.0f, 0.0f);
    sampleRoom = 0.0f;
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
        t->sample = sample;
        t->sampleCache = sampleCache;
        t->sampleSize = sampleSize;
        t->sampleRoom = sampleRoom;
    }
}

std::shared_ptr<sui::Widget> FontName::_clone() const
{
    return std::make_shared<FontName>(*this);
}

namespace sui {

FontNameList::~FontNameList() = default;

Font* FontNameList::previewFont(const Widget& item, std::string& file, int& index) const
{
    index = 0;
    if (item.userData && fontsProvider) {
        file = fontsProvider->getFontPath(item.name, std::string());
        return new FtglBufferFont(file.c_str());
    }
    // The face the native font finds for the name.
    const std::optional<platform::FontFace> face = platform::findFontFace(item.name);
    file = face ? face->file : std::string();
    index = face ? face->index : 0;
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
        // One preview per frame: the item is laid out and drawn once in its own font, or, for a
        // font whose glyphs do not spell its name, in the interface font with a sample of the
        // font's own characters.
        std::string file;
        int index = 0;
        Font* font = previewFont(*item, file, index);
        const FontSample look = sampleFont(file, index, item->getText());
        if (look.spellsText)
            item->startPreviewCreation(font);
        else
            item->startSampleCreation(font, look.glyphs);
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
