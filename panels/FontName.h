#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "sui/SelectionList.h"
#include "sui/TextButton.h"

class IFontsProvider;

namespace sui {
class Font;
class Texture;
}

// An item of the font list: a text button that keeps a rendering of its text made in another
// font (the font it names) while it draws with the interface font pointer, so the preview font
// can be deleted once the rendering exists. A font that cannot spell its own name (a symbol
// font, a script without Latin letters) keeps its name in the interface font and a rendering of
// a few of its own characters instead, drawn at the item's end.
class FontName : public sui::TextButton {
public:
    enum PreviewState : int32_t { NO_PREVIEW = 0, MAKING_PREVIEW = 1, PREVIEW_MADE = 2 };

    FontName() = default;
    FontName(const FontName&) = default;
    FontName& operator=(const FontName&) = default;
    ~FontName() override;

    void draw() override;
    bool calculateSize(int flags) override;
    void update() override;
    void _copyTo(sui::Widget* target) const override;
    std::shared_ptr<sui::Widget> _clone() const override;
    std::shared_ptr<sui::Widget> clone() override;
    void setText(const char* s) override;
    using sui::TextButton::setText;

    bool isFontPreviewPrerendered() const { return previewState == PREVIEW_MADE; }
    // Draws from now on with `font`, its earlier rendering dropped.
    void startPreviewCreation(sui::Font* font);
    // Keeps the rendering made since the start (when there is one) and returns to the interface
    // font; returns the preview font for its owner to delete.
    sui::Font* endPreviewCreation();
    // The same for a font that cannot spell the name: the name stays in the interface font and
    // `glyphs` (characters the font draws) are rendered in `font` beside it.
    void startSampleCreation(sui::Font* font, const std::string& glyphs);
    const std::string& sampleGlyphs() const { return sample; }
    bool hasSampleRendering() const { return sampleCache != nullptr; }
    void removePreview();
    // The last try gave no rendering (a font file that cannot be read): the list does not try
    // again, nor keep the loop drawing for it, until the item changes.
    bool previewFailed() const { return failed; }

    int32_t previewState { NO_PREVIEW };

private:
    void drawSample();

    bool failed { false };
    std::string sample;
    sui::Font* sampleFont { nullptr };  // only while the sample is being made; not owned
    std::shared_ptr<sui::Texture> sampleCache;
    CIwFVec2 sampleSize;
    // The room the sample takes at the item's end, the gap before it included.
    float sampleRoom { 0.0f };
};

namespace sui {

// The font drop-down's list: its items name fonts and are drawn in them. Previews are made while
// the list draws, for visible items only and at most one per frame; while a visible item still
// waits for its preview the list asks for the next frame itself, so the previews fill in without
// the pointer moving, and a list whose visible previews are all made asks for none. A user
// font's file comes from the fonts provider, an installed font is opened by its face name.
class FontNameList : public SelectionList {
public:
    FontNameList() = default;
    FontNameList(const FontNameList&) = default;
    FontNameList& operator=(const FontNameList&) = default;
    ~FontNameList() override;

    void drawChildren(const CIwFVec2& origin) override;
    void _copyTo(Widget* target) const override;
    std::shared_ptr<Widget> _clone() const override;

    IFontsProvider* fontsProvider { nullptr };

private:
    // The font an item's preview is made in, and the file and face that font reads.
    Font* previewFont(const Widget& item, std::string& file, int& index) const;
};

}  // namespace sui
