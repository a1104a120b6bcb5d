/*
 * Lays out and draws clickable text, and reads its settings from a description file. calculateSize
 * turns size, padding and units into textOffset and textSize, calling autoSize for sides that
 * follow the content; draw and drawRotated use those two values, so layout has to run first. What
 * is shown is displayText when it is not empty, else text. Input handlers hand their work to the
 * buttonkeys functions. LinkTextButton adds a cursor that changes on Enter and Leave.
 */
#include "sui/TextButton.h"

#include <cmath>
#include <utility>

#include "graphics/SR2D.h"
#include "graphics/SR3D.h"
#include "graphics/gl.h"
#include "sui/ButtonKeys.h"
#include "sui/Container.h"
#include "sui/Engine.h"
#include "sui/Form.h"
#include "sui/SuiReader.h"
#include "sui/Texture.h"

namespace sui {

namespace {

const CIwFVec2 kZero(0.0f, 0.0f);

}  // namespace

TextButton::~TextButton() = default;

// The old displayText has to go, or getDisplayText would still return the cut form of the previous
// text.
void TextButton::setText(const char* s)
{
    TextLabel::setText(s);
    displayText.clear();
}

// A negative size.x or size.y means that side is not known yet. With a width of 100 and 5 of
// padding on either side, textOffset.x is 5 and textSize.x is 100 - 5 - 5 = 90.
bool TextButton::calculateSize(int flags)
{
    (void)flags;
    // A button limited in lines starts its shown text from the whole text.
    if (maxLines != 0)
        displayText = text;
    // The text starts inside the padding.
    textOffset.x = padding.start(false, size);
    textOffset.y = padding.start(true, size);
    // A set size leaves the text the room inside the padding.
    if (size.x >= 0)
        textSize.x = size.x - textOffset.x - padding.end(false, kZero);
    if (size.y >= 0)
        textSize.y = size.y - textOffset.y - padding.end(true, kZero);
    // Measure in the text's own frame: a quarter turn swaps the axes.
    const bool odd = (rotation & 1) != 0;
    // The units change places with the sides because the test below reads widthUnit as the unit
    // along the text. Both swaps are undone further down, so nothing between them may return
    // early.
    if (odd) {
        std::swap(textSize.x, textSize.y);
        std::swap(widthUnit, heightUnit);
    }
    // Wrapped or multi-line text is measured in its room; a single line is measured against the screen's width and
    // keeps its room.
    std::string& measured = displayText.empty() ? text : displayText;
    if (wordWrap || widthUnit == Unit::Content || maxLines != 1) {
        TextLabel::autoSize(measured, textSize, maxLines);
    } else {
        CIwFVec2 box = textSize;
        box.x = odd ? static_cast<float>(SR3D::GetScreenHeight()) : static_cast<float>(SR3D::GetScreenWidth());
        float keepX = textSize.x;
        TextLabel::autoSize(measured, box, 0);
        textSize.y = box.y;
        textSize.x = keepX;
    }
    // Back to the button's frame.
    if (odd) {
        std::swap(textSize.x, textSize.y);
        std::swap(widthUnit, heightUnit);
    }
    // Sizes that follow the content take the text's.
    autoSize();
    // Set sizes give the text all the room inside the padding.
    if (widthUnit != Unit::Content && (wordWrap || maxLines != 1))
        textSize.x = size.x - textOffset.x - padding.end(false, size);
    if (heightUnit != Unit::Content)
        textSize.y = size.y - textOffset.y - padding.end(true, size);
    // A button limited in lines cuts its shown text to the room.
    if (maxLines != 0 && widthUnit != Unit::Content && heightUnit != Unit::Content && font)
        measure(displayText, textSize, static_cast<int>(maxLines));
    // The size is known once both sides are.
    return size.x >= 0 && size.y >= 0;
}

// Works from the textSize and textOffset that calculateSize has just set. A minimum widens the
// text's room along with the button, so alignment covers the full width: text 40 with 5 and 5 of
// padding makes 50, and a minWidth of 80 raises textSize.x to 70 and size.x to 80. Buttons on
// their side ignore the minimums.
void TextButton::autoSize()
{
    const bool even = (rotation & 1) == 0;
    if (widthUnit == Unit::Content) {
        size.x = textSize.x + textOffset.x + padding.end(false, kZero);
        if (even && minWidth != 0 && minWidth > size.x) {
            textSize.x += minWidth - size.x;
            size.x = minWidth;
        }
    }
    if (heightUnit == Unit::Content) {
        size.y = textSize.y + textOffset.y + padding.end(true, kZero);
        if (even && minHeight != 0 && minHeight > size.y) {
            textSize.y += minHeight - size.y;
            size.y = minHeight;
        }
    }
}

void TextButton::draw()
{
    if (rotation != 0) {
        drawRotated();
        return;
    }
    drawBorder();
    if (!font)
        return;
    CIwColour c = color;
    c.a = static_cast<uint8_t>(static_cast<float>(color.a) * drawAlpha);
    const CIwColour black { 0, 0, 0, 255 };
    std::string shown = getDisplayText();
    const bool hadCache = static_cast<bool>(cache);
    font->draw(shown, fontSize, CIwFVec2(screenPos.x + textOffset.x, screenPos.y + textOffset.y), textSize, c,
        textAlignment, verticalTextAlignment, cache, widthUnit != Unit::Content, -1, black, -1, black, nullptr);
    noteRendered(hadCache, textBox());
}

// calculateSize leaves textSize in the button's frame. For one or three quarter turns the text's
// own width is therefore textSize.y: 20 by 90 becomes 90 by 20.
CIwFVec2 TextButton::textBox() const
{
    return (rotation & 1) != 0 ? CIwFVec2(textSize.y, textSize.x) : textSize;
}

// Draws in two steps: the upright text is rendered once into cache, then the cached picture is
// drawn through a turned matrix. While cache exists the font is not asked again, so a change of
// text must reset it.
void TextButton::drawRotated()
{
    if (!font)
        return;
    const bool odd = (rotation & 1) != 0;
    CIwFVec2 area = odd ? CIwFVec2(textSize.y, textSize.x) : textSize;
    if (!cache) {
        // Renders into the font's texture cache only: both faces culled, nothing reaches the screen.
        glPushAttrib(GL_POLYGON_BIT);
        glEnable(GL_CULL_FACE);
        glCullFace(GL_FRONT_AND_BACK);
        CIwColour c = color;
        const CIwColour black { 0, 0, 0, 255 };
        std::string shown = getDisplayText();
        Unit measuredUnit = odd ? heightUnit : widthUnit;
        font->draw(shown, fontSize, CIwFVec2(screenPos.x + textOffset.x, screenPos.y + textOffset.y), area, c,
            textAlignment, verticalTextAlignment, cache, measuredUnit != Unit::Content, -1, black, -1, black, nullptr);
        noteRendered(false, textBox());
        // Restored before the check below, because returning with both faces culled would hide
        // what is drawn afterwards.
        glPopAttrib();
        if (!cache)
            return;
    }
    SR2D::SetColour(color, drawAlpha);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const float w = static_cast<float>(cache->width);
    const float h = static_cast<float>(cache->height);
    glPushMatrix();
    // The turn is made about the middle of the upright picture, and floor keeps whole pixels. The
    // -0.9 in depth is cancelled by the +0.9 below, since a turn about z leaves z alone.
    glTranslatef(std::floor(screenPos.x + textOffset.x + w / 2), std::floor(screenPos.y + textOffset.y + h / 2), -0.9f);
    glRotatef(static_cast<float>(rotation) * 90.0f, 0, 0, 1);
    float tx = w / 2, ty = h / 2;
    if (rotation == 1) {
        tx = 0;
        ty = h - w / 2;
    } else if (rotation == 3) {
        tx = w;
        ty = w / 2 + h / 2;
    }
    glTranslatef(-std::floor(tx), -std::floor(ty), 0.9f);
    cache->draw(0, 0);
    glPopMatrix();
}

bool TextButton::readProperties(SuiReader& reader)
{
    TextLabel::readProperties(reader);
    reader.readSpaces(padding, "padding");
    reader.readAndResolveLenght(minWidth, "minWidth");
    reader.readAndResolveLenght(minHeight, "minHeight");
    reader.readUint(maxLines, "maxLines");
    reader.readBool(wordWrap, "wordWrap");
    reader.readBool(isDefault, "default");
    // Angles are cut down to whole quarter turns: 135 gives 1, 359 gives 3, and 360 or more gives
    // 0.
    unsigned degrees = 0;
    if (reader.readUint(degrees, "rotation"))
        rotation = degrees <= 359 ? degrees / 90 : 0;
    // A button named but not given a text shows its name, translated when it is a key.
    if (text.empty() && !name.empty()) {
        std::string translated = name;
        Engine::translate(translated, name);
        setText(translated.c_str());
    }
    initTextButtonEvents();
    return true;
}

// The constructor adds no listeners, so a button built in code needs a call to this method;
// readProperties makes it at its end.
void TextButton::initTextButtonEvents()
{
    addListener(EventCode::Press, &TextButton::onTouch, nullptr);
    addListener(EventCode::Release, &TextButton::onTouch, nullptr);
}

void TextButton::onAddedToForm(Form* form)
{
    addListener(EventCode::KeyDown, &TextButton::onKeyDown, this);
    addListener(EventCode::FocusGained, &TextButton::onFocusIn, this);
    addListener(EventCode::FocusLost, &TextButton::onFocusOut, this);
    addListener(EventCode::LeaveBranch, &TextButton::onTouchLeave, nullptr);
    if (isDefault && form && parent) {
        if (auto* p = dynamic_cast<Container*>(parent))
            form->defaultItem = p->getChildPtr(this);
    }
}

void TextButton::onTouch(Event& event) { buttonkeys::onTouch(event); }

// The data pointer went in as a TextButton*, and with two base classes it must come back as that
// same type, or the address could be wrong.
void TextButton::onKeyDown(Event& event) { buttonkeys::onKeyDown(static_cast<TextButton*>(event.data), event); }

void TextButton::onFocusIn(Event& event) { buttonkeys::onFocusIn(static_cast<TextButton*>(event.data)); }

void TextButton::onFocusOut(Event& event) { buttonkeys::onFocusOut(static_cast<TextButton*>(event.data)); }

void TextButton::onTouchLeave(Event& event) { buttonkeys::onTouchLeave(event); }

void TextButton::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<TextButton*>(target); t && t != this)
        *t = *this;
}

// A subclass has to override this, as LinkTextButton does, or its clone would be cut down to a
// TextButton.
std::shared_ptr<Widget> TextButton::_clone() const { return std::make_shared<TextButton>(*this); }

// ---- link buttons ----

SDL_Cursor* LinkTextButton::handCursor = nullptr;
SDL_Cursor* LinkTextButton::defaultCursor = nullptr;

LinkTextButton::LinkTextButton()
{
    addListener(EventCode::Enter, &LinkTextButton::onHyperLinkTouchInOut, nullptr);
    addListener(EventCode::Leave, &LinkTextButton::onHyperLinkTouchInOut, nullptr);
}

LinkTextButton::~LinkTextButton() = default;

void LinkTextButton::onHyperLinkTouchInOut(Event& event)
{
    // The current cursor is saved before the first change, since afterwards SDL_GetCursor would
    // return the hand. That saved cursor is what later Leave events bring back.
    if (!handCursor) {
        defaultCursor = SDL_GetCursor();
        handCursor = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_HAND);
    }
    SDL_SetCursor(event.type == EventCode::Enter ? handCursor : defaultCursor);
}

void LinkTextButton::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<LinkTextButton*>(target); t && t != this)
        *t = *this;
}

std::shared_ptr<Widget> LinkTextButton::_clone() const { return std::make_shared<LinkTextButton>(*this); }

void TextButton::addToSignature(PictureSignature& signature) const
{
    TextLabel::addToSignature(signature);
    signature.add(displayText);
    signature.add(textOffset);
    signature.add(rotation);
    signature.add(isDefault);
}

}  // namespace sui
