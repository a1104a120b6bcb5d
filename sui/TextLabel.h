#pragma once

#include <memory>
#include <string>

#include "sui/Font.h"
#include "sui/Widget.h"

namespace sui {

class Texture;

// One piece of text: literal, or a language key that follows language switches. Sizes itself to
// its text in every dimension whose unit is "content".
class TextLabel : public Widget {
public:
    TextLabel();
    TextLabel(const TextLabel&) = default;
    TextLabel& operator=(const TextLabel&) = default;
    ~TextLabel() override;

    void draw() override;
    void autoSize() override;
    void update() override;
    void addToSignature(PictureSignature& signature) const override;
    bool readProperties(SuiReader& reader) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;
    void reloadTexts() override { reloadText(); }

    virtual void setText(const char* s);
    virtual void reloadText();
    virtual const std::string& getText() const { return text; }

    void setText(const std::string& s) { setText(s.c_str()); }
    void setTextKey(const char* key);
    const std::string& getTextKey() const { return textKey; }
    void setFont(Font* f) { font = f; }
    Font* getFont() const { return font; }
    void setFontSize(short s) { fontSize = s; }
    short getFontSize() const { return fontSize; }
    void setTextAlignment(TextAlignment a) { textAlignment = a; }
    TextAlignment getTextAlignment() const { return textAlignment; }
    void setVerticalTextAlignment(TextVerticalAlignment a) { verticalTextAlignment = a; }
    TextVerticalAlignment getVerticalTextAlignment() const { return verticalTextAlignment; }
    std::shared_ptr<Texture>& textureCache() { return cache; }
    // A text wider than the label is drawn on one line, cut short with an ellipsis; getText still
    // answers the whole text. Set by the property "ellipsis".
    void setEllipsis(bool on);
    bool getEllipsis() const { return ellipsis; }
    // What the label draws: the text, or its shortened form.
    const std::string& getShownText();

    // Measures a given text as the label would, into size, with a line limit; the font may
    // shorten the text with "...".
    void autoSize(std::string& text, CIwFVec2& size, unsigned maxLines);

    // The font's size of a text laid out in box, as calculateSize gives it (the text possibly
    // shortened in place); a measurement of the same text, box and font is answered from the
    // label's own memory instead of laying the glyphs out again.
    CIwFVec2 measure(std::string& s, CIwFVec2 box, int maxLines);

protected:
    // The box the text is drawn in: the cached rendering stays valid while it keeps its size.
    virtual CIwFVec2 textBox() const { return size; }
    // After drawing through the font: a rendering made just now was made for this box.
    void noteRendered(bool hadCache, CIwFVec2 box)
    {
        if (cache && !hadCache)
            cacheBox = box;
    }

    std::string textKey;
    std::string text;
    Font* font { nullptr };  // not owned
    short fontSize { 12 };
    TextAlignment textAlignment { AlignLeft };
    TextVerticalAlignment verticalTextAlignment { AlignMiddle };
    std::shared_ptr<Texture> cache;
    bool ellipsis { false };

    std::string shortened;          // the shown text of an ellipsis label
    float shortenedWidth { -1.0f };  // the width it was made for; -1 when it is out of date
    // The box the cache was rendered for; negative for a cache handed in from outside, which is
    // kept while its own size matches the box.
    CIwFVec2 cacheBox { -1.0f, -1.0f };

private:
    struct Measurement {
        bool valid { false };
        std::string text;
        std::string shortened;
        const Font* font { nullptr };
        std::string fontName;
        short fontSize { 0 };
        int16_t sizeAdjustment { 0 };
        float density { 0.0f };
        CIwFVec2 box;
        int maxLines { 0 };
        CIwFVec2 result;
    };
    // The last measurements, used in turn: a button measures twice per layout.
    Measurement measurements[2];
    unsigned nextMeasurement { 0 };
};

}  // namespace sui
