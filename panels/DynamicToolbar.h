#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/IDynamicToolbar.h"
#include "app/MainScreenPart.h"
#include "core/CIwFVec3.h"
#include "sui/Container.h"

class DesignScreen;
class FontFileRef;
class SRscene;

namespace sui {
class DropDown;
class KeyboardEvent;
class MultiStateButton;
class NumberField;
class SelectionList;
class TextField;
}  // namespace sui

// Fixed-point notation with a point, whatever the language.
std::string numToString(float value, unsigned places);
// The interface language, whose form the bar's fields write and read numbers in.
std::string barLanguage();
// A value as the size, rotation and scale fields show it: two decimals, never a negative zero,
// with the language's decimal mark ("12,50" in German); without a language, in the interface's.
std::string fieldText(float value, std::string_view languageCode);
std::string fieldText(float value);
// The number a user typed into a field of the bar: the whole text is one decimal number, blanks
// around it allowed, its decimal mark a point or, where the language writes one, a comma. False
// for anything else ("0.790.4", "12mm", "1.234,5", an empty text), which the bar refuses rather
// than reading the start of it. Every field of the bar reads its text here.
bool fieldNumber(const std::string& text, double& value, std::string_view languageCode);
bool fieldNumber(const std::string& text, double& value);

// The context tool bar above the 3D view. For the current scene's selection and tool it shows
// the panel of the scene's edit mode (dimensions, rotations or scales, each with three fields),
// the proportional locks, the icon buttons, grid snap and the filament colour, the text tool's
// font controls for one selected text, or the sculpt brush controls. A typed value is applied to
// the selection as one undo step.
class DynamicToolbar : public sui::Container, public MainScreenPart, public IDynamicToolbar {
public:
    // Group bits of setVisibleTools.
    enum : unsigned {
        TEXT_WIDGETS = 0x001, COLOUR_PICKER = 0x002, DIMENSIONS = 0x004, ROTATIONS = 0x008, SCALES = 0x010,
        ICON_BUTTONS = 0x080, SCULPT_WIDGETS = 0x100, GRID_SNAP = 0x200
    };
    // The quarter turn of the turn buttons, in radians.
    static constexpr float kQuarterTurn = 1.570797f;

    DynamicToolbar() = default;
    DynamicToolbar(const DynamicToolbar&) = default;
    DynamicToolbar& operator=(const DynamicToolbar&) = default;
    ~DynamicToolbar() override;

    void init(DesignScreen* screen) override;
    // The texts of a language chosen meanwhile, and the fields' numbers in its form.
    void reloadTexts() override;
    void Update(bool force) override;
    static void Update(void* toolbar, bool force);
    void updateSoon() override;
    void setUnits(const std::string& newUnits) override;
    void setVisibleTools(unsigned bits);
    void setToolListeners(const std::string& panel, const std::string& container);

    void SetDims(sui::Container* other, CIwFVec3 size);
    void SetValues(sui::Container* container, CIwFVec3 values);
    void SetValues(const std::shared_ptr<sui::Widget>& container, CIwFVec3 values);
    void GetValues(sui::Container* container, CIwFVec3& values);
    void GetValues(const std::shared_ptr<sui::Widget>& container, CIwFVec3& values);
    CIwFVec3 getScales(sui::Container* container, bool locked, CIwFVec3& current);

    // Text tool
    void updateFontList(std::vector<FontFileRef>& fonts);
    void updateFontListWithUserFonts(std::list<FontFileRef>& userFonts) override;
    void updateSelectedFont() override;
    void SetFont(std::string name);
    void changeFontStyle(bool toggleBold, bool toggleItalic, sui::Widget* pressed);
    void highlightFontStyleButton(sui::Widget* button, bool on);
    bool checkAvailableFontStyle(std::string name, bool bold, bool italic);

    // Sculpt tool
    float sliderValue(const std::string& name) override;
    void setSliderValue(const std::string& name, float value) override;

    void focusNextAxisField(sui::Widget* from, bool backwards);

    // Lays the bar out, then puts the open list of each of its drop-downs beside its field.
    void update() override;
    // An open drop-down's list lies below its field, or above it when the window has less room
    // below than the list needs and more above: never over the field it belongs to.
    static void placeDropDownList(sui::DropDown& dropDown);

    static void onKeyDown(sui::Event& event);
    static void onUpdateTimer(sui::Event& event);
    static void onFocusIn(sui::Event& event);
    static void onFocusOut(sui::Event& event);
    static void onTextChanged(sui::Event& event);
    static void onEditDropDown(sui::Event& event);
    static void onToolbarTouch(sui::Event& event);
    static void onDimLockAction(sui::Event& event);
    static void onScaleLockAction(sui::Event& event);
    static void onGridsnap(sui::Event& event);
    static void onFontDropDown(sui::Event& event);
    static void onSculptSize(sui::Event& event);
    static void onSculptStrength(sui::Event& event);
    static void onSculptSymmetry(sui::Event& event);
    static void onSymmetryLabelClick(sui::Event& event);

    DesignScreen* designScreen { nullptr };
    sui::DropDown* fontDropDown { nullptr };
    // The unpressed look of the bold and italic buttons: the bold button's own look at rest.
    std::shared_ptr<sui::Widget> normalStyleWidget;
    sui::Widget* boldButton { nullptr };
    sui::Widget* italicButton { nullptr };
    sui::SelectionList* justificationList { nullptr };
    sui::DropDown* editModeDropDown { nullptr };
    sui::MultiStateButton* dimLock { nullptr };
    sui::MultiStateButton* scaleLock { nullptr };
    sui::MultiStateButton* gridSnapCheckBox { nullptr };
    sui::NumberField* brushSizeField { nullptr };
    sui::NumberField* brushStrengthField { nullptr };
    sui::MultiStateButton* symmetryButton { nullptr };
    sui::Widget* symmetryLabel { nullptr };
    bool textBold { false };
    bool textItalic { false };
    std::string units;
    // Starts outside every mode and with every group counted as shown, so the first refresh
    // selects the drop-down's item and collapses what the UI file declared visible.
    uint8_t lastEditMode { 0 };
    unsigned visibleTools { ~0u };
    std::string focusText;
    bool unitsChanged { false };

    // A value being typed, from the first key that changed a field's text until it is applied,
    // refused or dropped: the field (the bar's own or its copy in the overflow pop-up), its scene
    // and the models selected when the typing began, which are the ones it applies to.
    struct TypedValue {
        std::weak_ptr<sui::Widget> field;
        SRscene* scene { nullptr };
        std::vector<bool> selection;
    };
    std::optional<TypedValue> typed;
    // The message about a refused text, shown at the bar's next timer.
    std::string refusal;

private:
    SRscene* scene() const;
    // Appends a caption (a language key) to the font list.
    void addFontListHeader(const char* key);
    sui::Container* group(const char* name, bool own) const;
    sui::Container* fields(const char* panel, const char* container) const;
    void applyField(sui::Widget* field);
    void applyTyped();
    void applyValue(SRscene* s, sui::TextField* field, double value);
    bool typedSelectionChanged() const;
    SRscene* openScene(SRscene* s) const;
    // Shows the current selection's values in the fields of the scene's edit mode.
    void showSelection(SRscene* s);
    // Writes values into the fields of a panel and of its copies in the overflow pop-up, all but
    // a field the user is typing in.
    void showValues(const char* panel, const char* container, CIwFVec3 values);
    // The copies of a row of fields ("dimensions", "rotations", "scales") in the overflow pop-up.
    std::vector<sui::Container*> copiesOf(const char* container) const;
    // Tells the user that a typed text was not taken, once the event that left the field is done.
    void reportRefusal(const std::string& text);
    CIwFVec3 scalesFrom(CIwFVec3 percent, bool locked, const CIwFVec3& current, sui::Container* container);
    void refreshTextControls(int textModel);
    void applyLock(sui::Event& event, sui::MultiStateButton* own, const char* panel, const char* container,
                   const char* unlockedTip, const char* lockedTip);
    void enableFontStyleButtons(const std::string& name);
    // The font list's item for a font known by its name and file (see DynamicToolbarText.cpp);
    // empty when the list holds none.
    std::string listedFontName(const std::string& name, const std::string& file) const;
    // Shows that font in the drop-down, chosen and highlighted in its list; a font the list does
    // not hold leaves the drop-down showing none rather than the font chosen before. Returns the
    // item's name.
    std::string showFont(const std::string& name, const std::string& file);
    // The sculpt field of a name: "brushSizeSlider" or "brushStrengthSlider".
    sui::NumberField* brushField(const std::string& name) const;
};
