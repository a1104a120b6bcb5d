#pragma once

#include <list>
#include <string>

class FontFileRef;

// What the main screen asks of the dynamic tool bar (a panel of a later folder): a refresh when
// the current scene changes, the display units, the font list as the account's fonts arrive, the
// font of the current scene, and the sculpt fields that the 3D view's wheel moves.
class IDynamicToolbar {
public:
    virtual ~IDynamicToolbar() = default;
    virtual void Update(bool force) = 0;
    // A refresh on the next engine step, once whatever changed the scene has finished (an import
    // that adds models first and frames its selection after).
    virtual void updateSoon() = 0;
    // "mm" or "inch"; the next refresh shows the fields in them.
    virtual void setUnits(const std::string& units) = 0;
    virtual void updateFontListWithUserFonts(std::list<FontFileRef>& userFonts) = 0;
    virtual void updateSelectedFont() = 0;
    // The sculpt fields "brushSizeSlider" and "brushStrengthSlider".
    virtual float sliderValue(const std::string& name) = 0;
    virtual void setSliderValue(const std::string& name, float value) = 0;
};
