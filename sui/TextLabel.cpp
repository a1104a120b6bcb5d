/*
 * Shows a piece of text in a box and keeps derived results between frames: the rendering in cache
 * and, with the ellipsis on, a shortened string valid for one width. New text drops both, and
 * update() drops the rendering when the box changes size. Text comes in literally or through a
 * translation key, which reloadText() looks up again in the current language. Sizing goes through
 * measure(), which remembers its latest answers.
 */
#include "sui/TextLabel.h"

#include <vector>

#include "sui/Engine.h"
#include "sui/SuiReader.h"
#include "sui/Texture.h"

namespace sui {

TextLabel::TextLabel()
{
    font = Engine::labelFont();
}

TextLabel::~TextLabel() = default;

// Null counts as empty text. Setting the same text again returns early, so the rendering survives.
// textKey is left alone, because setTextKey() and reloadText() come through here with a key that
// must last.
void TextLabel::setText(const char* s)
{
    std::string value = s ? s : "";
    if (value == text)
        return;
    text = value;
    cache.reset();
    shortenedWidth = -1.0f;
    // A negative box means the size behind the rendering is unknown; update() then compares with
    // the texture's own size.
    cacheBox = CIwFVec2(-1.0f, -1.0f);
}

void TextLabel::setEllipsis(bool on)
{
    ellipsis = on;
    shortenedWidth = -1.0f;
    cache.reset();
}

const std::string& TextLabel::getShownText()
{
    if (!ellipsis || !font)
        return text;
    // shortenedWidth is the width that shortened was made for; -1 marks it stale.
    if (shortenedWidth == size.x)
        return shortened;
    shortenedWidth = size.x;
    shortened = text;
    const CIwFVec2 unbounded(1000000.0f, 1000000.0f);
    // Takes a copy, because calculateSize() may rewrite the string it is given.
    auto widthOf = [&](std::string s) { return font->calculateSize(s, fontSize, unbounded, 0).x; };
    if (widthOf(text) <= size.x)
        return shortened;
    // The start of every character, so a cut never splits a UTF-8 sequence.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i)
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80)
            starts.push_back(i);
    // The longest start of the text that fits with the ellipsis, by halving; at least one character.
    const char* const kEllipsis = "\xE2\x80\xA6";
    // lo is the count accepted so far, hi the largest still possible. mid rounds up so that lo =
    // mid always advances: with lo 4 and hi 5, rounding down would try 4 forever.
    size_t lo = 1, hi = starts.size();
    while (lo < hi) {
        const size_t mid = (lo + hi + 1) / 2;
        const size_t end = mid < starts.size() ? starts[mid] : text.size();
        if (widthOf(text.substr(0, end) + kEllipsis) <= size.x)
            lo = mid;
        else
            hi = mid - 1;
    }
    // The start of the first character left out is also the byte length of those kept: in "éab"
    // the starts are 0, 2, 3, so keeping one character cuts at byte 2.
    size_t end = lo < starts.size() ? starts[lo] : text.size();
    // No space left right before the dots.
    while (end > 1 && text[end - 1] == ' ')
        --end;
    shortened = text.substr(0, end) + kEllipsis;
    return shortened;
}

void TextLabel::setTextKey(const char* key)
{
    // A null key only ends the link to the translation; the text on show stays.
    if (!key) {
        textKey.clear();
        return;
    }
    textKey = key;
    std::string translated;
    bool found = Engine::translate(translated, textKey);
    if (!found) {
        // An unknown key is shown as it is and forgotten, so reloadText() leaves it alone.
        textKey.clear();
        translated = key;
    }
    setText(translated.c_str());
}

void TextLabel::reloadText()
{
    const Lang* table = Engine::language();
    if (textKey.empty() || !table)
        return;
    setText(table->key(textKey).c_str());
}

void TextLabel::draw()
{
    if (!font)
        return;
    CIwColour c = color;
    // The fraction is cut off: alpha 255 at drawAlpha 0.5 gives 127.
    c.a = static_cast<uint8_t>(static_cast<int>(static_cast<float>(color.a) * drawAlpha));
    const CIwColour black { 0, 0, 0, 255 };
    const bool hadCache = static_cast<bool>(cache);
    if (ellipsis) {
        // Must come before getShownText(), which sets shortenedWidth to the current width and
        // would hide the change.
        if (shortenedWidth != size.x)
            cache.reset();
        std::string shown = getShownText();
        font->draw(shown, fontSize, screenPos, size, c, textAlignment, verticalTextAlignment, cache, false, -1, black,
            -1, black, nullptr);
        noteRendered(hadCache, size);
        return;
    }
    font->draw(text, fontSize, screenPos, size, c, textAlignment, verticalTextAlignment, cache,
        widthUnit != Unit::Content, -1, black, -1, black, nullptr);
    noteRendered(hadCache, size);
}

void TextLabel::autoSize() { autoSize(text, size, 0); }

// Only dimensions sized by content are replaced; a fixed one stays and limits the layout. A fixed
// width of 200 with content height is measured in 200 by 1000000, and only box.y changes.
void TextLabel::autoSize(std::string& s, CIwFVec2& box, unsigned maxLines)
{
    const bool w = widthUnit == Unit::Content;
    const bool h = heightUnit == Unit::Content;
    if (!font || (!w && !h))
        return;
    if (w)
        box.x = 1000000.0f;
    if (h)
        box.y = 1000000.0f;
    CIwFVec2 result = measure(s, box, static_cast<int>(maxLines));
    if (w)
        box.x = result.x;
    if (h)
        box.y = result.y;
}

CIwFVec2 TextLabel::measure(std::string& s, CIwFVec2 box, int maxLines)
{
    if (!font)
        return CIwFVec2(0.0f, 0.0f);
    // Layout is asked for again and again with nothing changed (every layout of the screen, a
    // refresh that sets the same text): glyphs are laid out only for a new question. The font's
    // face, the UI scale and the size adjustment are part of the question.
    const int16_t adjustment = Engine::fontSizeAdjustment();
    const float density = Engine::scaledDensity();
    for (const Measurement& m : measurements)
        if (m.valid && m.font == font && m.fontSize == fontSize && m.maxLines == maxLines && m.box.x == box.x
            && m.box.y == box.y && m.sizeAdjustment == adjustment && m.density == density && m.text == s
            && m.fontName == font->getFontName()) {
            // The font may have rewritten s when this was first measured, so a remembered answer
            // must hand back that string too.
            s = m.shortened;
            return m.result;
        }
    // Slots are reused in turn, so the oldest answer is overwritten.
    Measurement& m = measurements[nextMeasurement];
    nextMeasurement = (nextMeasurement + 1) % (sizeof measurements / sizeof measurements[0]);
    // Stored before calculateSize() can change s: later calls are matched against the string as
    // asked.
    m.text = s;
    m.result = font->calculateSize(s, fontSize, box, maxLines);
    m.shortened = s;
    m.font = font;
    m.fontName = font->getFontName();
    m.fontSize = fontSize;
    m.sizeAdjustment = adjustment;
    m.density = density;
    m.box = box;
    m.maxLines = maxLines;
    m.valid = true;
    return m.result;
}

void TextLabel::update()
{
    // The rendering is kept while the box it was made for keeps its size. (Fonts render the text's
    // own height, not the box's: comparing the texture with the box would throw away, at every
    // layout, the rendering of each label whose box is taller than its text.)
    if (!cache)
        return;
    const CIwFVec2 box = textBox();
    const CIwFVec2 madeFor = cacheBox.x >= 0.0f
                                 ? cacheBox
                                 : CIwFVec2(static_cast<float>(cache->width), static_cast<float>(cache->height));
    // Compared in whole pixels: going from 120.2 to 120.9 keeps the rendering, 121.0 drops it.
    if (static_cast<int>(madeFor.x) != static_cast<int>(box.x) || static_cast<int>(madeFor.y) != static_cast<int>(box.y))
        cache.reset();
}

bool TextLabel::readProperties(SuiReader& reader)
{
    Widget::readProperties(reader);
    std::string value;
    if (reader.readString(value, "text")) {
        textKey = value;
        std::string translated;
        // The value may be a key or plain text; when no translation is found it is used literally.
        if (Engine::translate(translated, value)) {
            setText(translated.c_str());
        } else {
            textKey.clear();
            setText(value.c_str());
        }
    }
    float length = 0;
    Unit unit = Unit::Px;
    if (reader.readLength(length, unit, "fontSize")) {
        float dpi = Engine::scaledDensity();
        switch (unit) {
        // Pixels are divided by the density, so 30 px at density 2 gives 15; a density of zero or
        // less counts as 1.
        case Unit::Px: fontSize = static_cast<short>(length / (dpi > 0 ? dpi : 1.0f)); break;
        case Unit::Pt: fontSize = static_cast<short>(length); break;
        case Unit::Small: fontSize = 12; break;
        case Unit::Medium: fontSize = 15; break;
        case Unit::Large: fontSize = 18; break;
        default: break;
        }
    }
    // Starts from the current value, and setEllipsis() runs only if the property is present, so
    // caches aren't dropped needlessly.
    bool shorten = ellipsis;
    if (reader.readBool(shorten, "ellipsis"))
        setEllipsis(shorten);
    int align = textAlignment;
    if (reader.readEnum(align, "textAlignment", textAlignEnum))
        textAlignment = static_cast<TextAlignment>(align);
    int valign = verticalTextAlignment;
    if (reader.readEnum(valign, "verticalTextAlignment", textVertAlignEnum))
        verticalTextAlignment = static_cast<TextVerticalAlignment>(valign);
    return true;
}

void TextLabel::_copyTo(Widget* target) const
{
    if (auto* t = dynamic_cast<TextLabel*>(target); t && t != this)
        *t = *this;
}

std::shared_ptr<Widget> TextLabel::_clone() const { return std::make_shared<TextLabel>(*this); }

void TextLabel::addToSignature(PictureSignature& signature) const
{
    Widget::addToSignature(signature);
    // The shown string goes in rather than textKey, so a translation that changes the text changes
    // what is added.
    signature.add(text);
    signature.add(font);
    signature.add(fontSize);
    signature.add(textAlignment);
    signature.add(verticalTextAlignment);
}

}  // namespace sui
