// The text tool's controls of the dynamic tool bar: the font drop-down over the installed and
// the account's fonts, the bold and italic faces and the justification of the selected text.
#include <strings.h>

#include <algorithm>

#include "app/DesignScreen.h"
#include "core/InstalledFonts.h"
#include "platform/FontCatalog.h"
#include "panels/DynamicToolbar.h"
#include "scene/SR3Dcanvas.h"
#include "scene/SRscene.h"
#include "sui/DropDown.h"
#include "sui/Engine.h"
#include "sui/Font.h"
#include "sui/SelectionList.h"
#include "sui/TextLabel.h"

namespace {

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

bool lessNoCase(const FontFileRef& a, const FontFileRef& b)
{
    return strcasecmp(a.name.c_str(), b.name.c_str()) < 0;
}

// The installed face of a name's family with these flags; an empty name when there is none.
const FontFileRef& faceOf(const std::string& name, bool bold, bool italic)
{
    fontList* installed = getSystemFonts();
    return installed ? installed->findStyle(name, bold, italic) : emptyFont;
}

}  // namespace

void DynamicToolbar::updateFontList(std::vector<FontFileRef>& fonts)
{
    if (!fontDropDown)
        return;
    fontDropDown->init();
    sui::SelectionList* list = fontDropDown->popupList;
    if (!list)
        return;
    // The font shown before the refill is shown after it; with none, the first "Arial".
    std::shared_ptr<sui::Widget> selected = fontDropDown->GetSelectedItem();
    const bool hadSelection = selected != nullptr;
    const std::string wanted = hadSelection ? selected->name : std::string("Arial");
    // Sort the fonts into the library's and the installed ones, and find the one to show, in name
    // order: a user font named like the installed font just before it is that font, not listed.
    std::vector<const FontFileRef*> libraryFonts;
    std::vector<const FontFileRef*> installedFonts;
    std::string choice;
    bool searching = true;
    std::string lastSystemFont;
    for (const FontFileRef& font : fonts) {
        if (font.systemFont) {
            lastSystemFont = font.name;
            installedFonts.push_back(&font);
        } else if (strcasecmp(font.name.c_str(), lastSystemFont.c_str()) == 0) {
            continue;  // the installed face of that name stands for it
        } else {
            libraryFonts.push_back(&font);
        }
        if (searching && startsWithNoCase(font.name, wanted) && (!hadSelection || font.name.size() == wanted.size())) {
            choice = font.name;
            searching = false;
        }
    }
    list->selectedItem.reset();
    list->removeChildren();
    // The library's few fonts come first under a header of their own, the installed ones (often
    // hundreds) after them under theirs; without library fonts the list is the installed ones alone.
    const bool grouped = !libraryFonts.empty();
    if (grouped)
        addFontListHeader("fontListLibraryFonts");
    for (const FontFileRef* font : libraryFonts)
        list->addItem(font->name.c_str(), font->name.c_str(), false, designScreen);
    if (grouped)
        addFontListHeader("fontListInstalledFonts");
    for (const FontFileRef* font : installedFonts)
        list->addItem(font->name.c_str(), font->name.c_str(), false, nullptr);
    if (!searching) {
        fontDropDown->selectItem(choice.c_str());
        return;
    }
    // Arial is seldom installed here: its metric twin before the first font of the list.
    if (!hadSelection)
        for (const FontFileRef& font : fonts)
            if (strcasecmp(font.name.c_str(), "Liberation Sans") == 0 && fontDropDown->selectItem(font.name.c_str()))
                return;
    fontDropDown->selectItem(fonts.empty() ? "" : fonts.front().name.c_str());
}

void DynamicToolbar::addFontListHeader(const char* key)
{
    // A caption of the list, never a choice: named by its key, which no font is called.
    std::shared_ptr<sui::Widget> header;
    if (designScreen)
        if (auto found = designScreen->widgets.find("dropDownHeader"); found != designScreen->widgets.end() && found->second)
            header = found->second->clone();
    if (!header)
        header = std::make_shared<sui::TextLabel>();
    if (auto* label = dynamic_cast<sui::TextLabel*>(header.get()))
        label->setTextKey(key);
    header->name = key;
    header->touchEnabled = false;
    fontDropDown->popupList->addChild(header);
}

void DynamicToolbar::updateFontListWithUserFonts(std::list<FontFileRef>& userFonts)
{
    std::vector<FontFileRef> merged;
    const fontList* installed = getSystemFonts();
    const size_t count = installed ? installed->size() : 0;
    merged.reserve(count + userFonts.size());
    // A stable merge: of equal names the installed font comes first.
    if (installed)
        std::merge(installed->begin(), installed->end(), userFonts.begin(), userFonts.end(),
                   std::back_inserter(merged), lessNoCase);
    else
        merged.assign(userFonts.begin(), userFonts.end());
    updateFontList(merged);
}

void DynamicToolbar::updateSelectedFont()
{
    SRscene* s = scene();
    if (!s || !fontDropDown)
        return;
    if (!s->useEngineFont) {
        showFont(s->textFont.name, s->textFont.path);
        return;
    }
    // The interface's outline font, which new text is made of: its name is the toolkit's own
    // ("System Font"), its file names the installed face.
    std::string name;
    std::string file;
    if (sui::Engine::running() && sui::engine().getDefaultFont()) {
        name = sui::engine().getDefaultFont()->getFontName();
        file = sui::engine().getFontPath();
    }
    if (name.empty()) {
        fontList* installed = getSystemFonts();
        if (!installed || installed->empty())
            return;
        name = installed->front().name;
    }
    showFont(name, file);
}

std::string DynamicToolbar::listedFontName(const std::string& name, const std::string& file) const
{
    sui::SelectionList* list = fontDropDown ? fontDropDown->popupList : nullptr;
    if (!list)
        return {};
    auto listed = [list](const std::string& n) { return !n.empty() && list->findWidgetByName(n.c_str()) != nullptr; };
    if (listed(name))
        return name;
    // A font the list knows under another name: the installed font of the same file, else the
    // installed face the file holds (the interface's font ships with the application, a copy of
    // an installed face).
    const fontList* installed = getSystemFonts();
    if (file.empty() || !installed)
        return {};
    for (const FontFileRef& font : *installed)
        if (font.path == file && listed(font.name))
            return font.name;
    const std::optional<platform::FontFace> face = platform::faceOfFile(file);
    if (!face)
        return {};
    for (const std::string& candidate :
         { face->fullName, getFontFaceName(face->family.c_str(), face->style.c_str()), face->family }) {
        const std::string& found = installed->findExactFont(candidate).name;
        if (listed(found))
            return found;
    }
    return {};
}

std::string DynamicToolbar::showFont(const std::string& name, const std::string& file)
{
    if (!fontDropDown)
        return {};
    const std::string listed = listedFontName(name, file);
    fontDropDown->selectItem(listed.c_str());
    return listed;
}

bool DynamicToolbar::checkAvailableFontStyle(std::string name, bool bold, bool italic)
{
    return !faceOf(name, bold, italic).name.empty();
}

void DynamicToolbar::enableFontStyleButtons(const std::string& name)
{
    if (boldButton)
        boldButton->enable(checkAvailableFontStyle(name, true, false));
    if (italicButton)
        italicButton->enable(checkAvailableFontStyle(name, false, true));
}

void DynamicToolbar::highlightFontStyleButton(sui::Widget* button, bool on)
{
    if (!button || !button->styles)
        return;
    if (on) {
        if (button->styles->pressed)
            button->styles->normal = button->styles->pressed;
    } else if (normalStyleWidget) {
        button->styles->normal = normalStyleWidget;
    }
    button->resetStyle();
}

void DynamicToolbar::refreshTextControls(int textModel)
{
    SRscene* s = scene();
    if (!s || textModel < 0 || size_t(textModel) >= s->models.models.size())
        return;
    const SR3Dtext& text = s->models.models[size_t(textModel)].text;
    const std::string listed = showFont(text.font, text.fontFile);
    enableFontStyleButtons(listed.empty() ? text.font : listed);
    const unsigned style = unsigned(text.alignment);
    textBold = (style & 4) != 0;
    textItalic = (style & 8) != 0;
    highlightFontStyleButton(boldButton, textBold);
    highlightFontStyleButton(italicButton, textItalic);
    if (justificationList)
        justificationList->selectItem((style & 2) ? "justifyRight" : (style & 1) ? "justifyCentered" : "justifyLeft",
                                      false);
}

void DynamicToolbar::SetFont(std::string name)
{
    if (!designScreen)
        return;
    const FontFileRef font = designScreen->findFontFile(name);
    // A name the provider does not know has no file to build letters from.
    if (font.name.empty() || font.path.empty())
        return;
    if (SRscene* s = scene())
        s->changeSelectedTextFont(font);
    textBold = font.bold;
    textItalic = font.italic;
    highlightFontStyleButton(boldButton, textBold);
    highlightFontStyleButton(italicButton, textItalic);
}

void DynamicToolbar::changeFontStyle(bool toggleBold, bool toggleItalic, sui::Widget* pressed)
{
    std::shared_ptr<sui::Widget> selected = fontDropDown ? fontDropDown->GetSelectedItem() : nullptr;
    if (!selected)
        return;
    const FontFileRef face = faceOf(selected->name, textBold != toggleBold, textItalic != toggleItalic);
    if (face.name.empty())
        return;
    SetFont(face.name);
    if (SRscene* s = scene())
        s->changeSelectedTextStyle(0, 0);
    fontDropDown->selectItem(face.name.c_str());
    if (toggleBold) {
        highlightFontStyleButton(boldButton, face.bold);
        if (pressed && pressed != boldButton)
            highlightFontStyleButton(pressed, face.bold);
    }
    if (toggleItalic) {
        highlightFontStyleButton(italicButton, face.italic);
        if (pressed && pressed != italicButton)
            highlightFontStyleButton(pressed, face.italic);
    }
}

void DynamicToolbar::onFontDropDown(sui::Event& event)
{
    auto* self = static_cast<DynamicToolbar*>(event.data);
    auto* list = dynamic_cast<sui::SelectionList*>(event.source);
    if (!self || !list)
        return;
    const std::string name = list->getSelectItemName();
    self->SetFont(name);
    self->enableFontStyleButtons(name);
    if (SRscene* s = self->scene())
        s->useEngineFont = false;
    event.level = 102;
}
