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

protected:
    std::string textKey;
    std::string text;
    Font* font { nullptr };  // not owned
    short fontSize { 12 };
    TextAlignment textAlignment { AlignLeft };
    TextVerticalAlignment verticalTextAlignment { AlignMiddle };
    std::shared_ptr<Texture> cache;
    bool ellipsis { false };

private:
    std::string shortened;          // the shown text of an ellipsis label
    float shortenedWidth { -1.0f };  // the width it was made for; -1 when it is out of date
};

}  // namespace sui
