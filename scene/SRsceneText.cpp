// 3D text models of a scene: made from a text and a font, and edited in place as one undo step
// pair (the old text deleted, the new one put in its place).
#include "model/SR3DsceneModel.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/Font.h"

int SRscene::setFontStyleFlags(int style, const FontFileRef& font)
{
    // The weight and slant bits follow the font; alignment bits pass unchanged.
    return (style & ~12) | (font.bold ? 4 : 0) | (font.italic ? 8 : 0);
}

FontFileRef SRscene::chooseTextFont(const FontFileRef* given) const
{
    if (given)
        return *given;
    sui::Engine* engine = sui::Engine::running() ? &sui::engine() : nullptr;
    sui::Font* engineFont = engine ? engine->getDefaultFont() : nullptr;
    if (useEngineFont && engineFont && !engineFont->getFontName().empty()) {
        FontFileRef font;
        font.name = engineFont->getFontName();
        font.path = engine->getFontPath();
        return font;
    }
    return textFont;
}

void SRscene::createText3D(const std::string& text, int style, const FontFileRef* given)
{
    // The font and the file that is opened for it.
    const FontFileRef font = chooseTextFont(given);
    const std::string resolved = screen ? screen->getFontPath(font) : font.path;
    // The text's letters as one model; nothing when the font gives no letters.
    SR3DsceneModel model;
    if (!model.createText(text, font.name, font.path, resolved, setFontStyleFlags(style, font), createColour, -1)) {
        showErrorDialog("NoMemory");
        return;
    }
    if (model.text.letters.empty())
        return;
    // Under the view's centre.
    models.clearSelections();
    model.Translate({ -pan.x, 0, -pan.z });
    model.createFootPrint(pool);
    model.colour = lineColour;
    if (!addSelectedModel(model))
        return;
    undoHistory.logUndo(undoredo::CREATE, models);
    notifyObjectsChanged();
}

void SRscene::editText3D(const std::string& text, const std::string& fontName, const std::string& fontPath,
                         const std::string& fontFile, int style)
{
    const int index = models.selectedText();
    if (index < 0)
        return;
    SR3DsceneModel copy = models.models[size_t(index)];
    // The old text is soft-deleted, so the undo brings it back.
    undoHistory.logUndo(undoredo::DELETE, models);
    SR3DsceneModel& old = models.models[size_t(index)];
    old.selected = 0;
    old.deleted = 1;
    old.colour = lineColour;
    const CIwFMat placement = copy.modelMatrix;
    copy.text.letters.clear();
    copy.snapPoints.clear();
    if (!copy.createText(text, fontName, fontFile, fontPath, style, createColour, copy.tabRef)) {
        showErrorDialog("NoMemory");
        return;
    }
    if (copy.text.letters.empty())
        return;
    copy.modelMatrix = placement;
    copy.calcBounds(nullptr, CIwFMat::g_Identity);
    if (!addSelectedModel(copy))
        return;
    undoHistory.logUndo(undoredo::REPLACE_SHAPE, models);
}
