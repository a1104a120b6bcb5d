// The whole application in every language it offers, at the smallest main window it supports
// (1024×700): the main window with its menus and message cards, print mode with the printer
// cards, the preferences (both tabs), the save-to-library window, the library side panel and its
// sign-in form, the usage-data question, the licence, the lithophane and import-as windows, the
// print settings and the guides' first pages. Each screen is saved as
// test-output/app_everylanguage/<language>/<screen>.png, and no text shown on it may be cut or
// unfinished: wider than its box, wrapped onto more lines than the box holds, a word broken
// inside, shortened with dots, cut off by the window or a clipping box, drawn over another text
// or an icon, or showing a bare placeholder. Numbers are written in the language's form (a decimal
// comma in German, Portuguese, Spanish, French and Russian): the grid size, the layer height and a
// sliced bed's filament are looked for in each language, as texts and as ink in their fields, so a
// field left empty fails as a number in the wrong form does. Japanese is drawn, and so measured
// here, with the Japanese face. One window, the language switched in place.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include "app/ICloudSaveDialog.h"
#include "app/INotificationCard.h"
#include "app/PrintPanelsManager.h"
#include "cloud/CloudLibrary.h"
#include "cloudui/CloudGlue.h"
#include "cloudui/CloudLibraryPanel.h"
#include "cloudui/CloudUiClasses.h"
#include "cloudui/LibraryExplorer.h"
#include "core/NumberText.h"
#include "core/strutil.h"
#include "panels/PanelClasses.h"
#include "printing/PSAPrintJob.h"
#include "printui/MultiPrintPanel.h"
#include "printui/PrintUiClasses.h"
#include "sui/CocoaFont.h"
#include "sui/Image.h"
#include "sui/MenuBar.h"
#include "sui/TextButton.h"
#include "sui/TextField.h"
#include "sui/platform/SystemText.h"
#include "tests/app/MainWindowKit.h"
#include "tests/shapes/ImageFixtures.h"

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 700;
constexpr const char* kSuite = "app_everylanguage";
constexpr const char* kEmail = "maker@example.org";

// ---- what a cut text is ----

struct CutText {
    std::string widget;
    std::string text;
    std::string why;
};

// Where a text is drawn on the screen, and the layer it is drawn in (the screen's own child that
// holds it: the window's content, an open menu, a dialog over it).
struct Ink {
    const sui::Widget* widget { nullptr };
    const sui::Widget* layer { nullptr };
    float left { 0 }, top { 0 }, right { 0 }, bottom { 0 };
    bool picture { false };  // an icon or image: text must not be drawn over it
};

bool ideographic(const std::string& word)
{
    int i = 0;
    while (uint32_t c = strutil::u8_nextchar(word.c_str(), &i))
        if (c >= 0x2E80)
            return true;
    return false;
}

bool katakana(uint32_t c) { return (c >= 0x30A1 && c <= 0x30FA) || c == 0x30FC; }

// The katakana words of a Japanese text ("ジュエリーボックス" in "ジュエリーボックスを作る"): runs of
// katakana and the long-vowel mark. Japanese breaks a line between any two kanji or kana, but a
// reader sees a loan word broken before its last sound as cut.
std::vector<std::string> katakanaWords(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    int i = 0;
    for (int at = 0; uint32_t c = strutil::u8_nextchar(text.c_str(), &i); at = i) {
        if (katakana(c)) {
            word += text.substr(static_cast<size_t>(at), static_cast<size_t>(i - at));
            continue;
        }
        if (!word.empty())
            words.push_back(word);
        word.clear();
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

std::string describe(const sui::Widget& w)
{
    std::string path = w.name.empty() ? std::string("(unnamed)") : w.name;
    for (const sui::Widget* p = w.parent; p; p = p->parent)
        if (!p->name.empty()) {
            path = p->name + "/" + path;
            break;
        }
    return path;
}

// Every text of the translation file in one language: the system's own texts, which are never
// shortened on purpose (a name the user gave may be).
std::set<std::string> systemTexts(const std::string& code)
{
    std::ifstream file(sui::testkit::resourcesDir() + "/langfile.txt");
    std::string line;
    std::getline(file, line);
    std::vector<std::string> header;
    std::istringstream columns(line);
    for (std::string column; std::getline(columns, column, '\t');)
        header.push_back(column);
    const auto at = std::find(header.begin(), header.end(), code);
    const size_t wanted = static_cast<size_t>(at - header.begin());
    std::set<std::string> texts;
    while (std::getline(file, line)) {
        std::istringstream cells(line);
        size_t i = 0;
        for (std::string cell; std::getline(cells, cell, '\t'); ++i)
            if (i == wanted && !cell.empty())
                texts.insert(cell);
    }
    return texts;
}

class CutFinder {
public:
    CutFinder(sui::Screen& screen, const std::set<std::string>& systemTexts) : screen(screen), systemTexts(systemTexts) {}

    std::vector<CutText> find()
    {
        walk(&screen, nullptr);
        // Two texts of one layer drawn over each other.
        for (size_t a = 0; a < inks.size(); ++a)
            for (size_t b = a + 1; b < inks.size(); ++b) {
                const Ink& p = inks[a];
                const Ink& q = inks[b];
                if (p.layer != q.layer || (p.picture && q.picture))
                    continue;
                const float across = std::min(p.right, q.right) - std::max(p.left, q.left);
                const float down = std::min(p.bottom, q.bottom) - std::max(p.top, q.top);
                // Lines of text stand closer than their boxes: only ink well inside another's counts.
                if (across > 1.0f && down > 4.0f) {
                    const Ink& text = p.picture ? q : p;
                    const Ink& other = p.picture ? p : q;
                    cut(*text.widget, "overlaps " + describe(*other.widget) + textOf(*other.widget));
                }
            }
        return cuts;
    }

private:
    static std::string textOf(const sui::Widget& w)
    {
        auto* label = dynamic_cast<const sui::TextLabel*>(&w);
        return label ? " \"" + label->getText() + "\"" : std::string();
    }
    void cut(const sui::Widget& w, const std::string& why)
    {
        auto* label = dynamic_cast<const sui::TextLabel*>(&w);
        cuts.push_back({ describe(w), label ? label->getText() : std::string(), why });
    }

    void walk(sui::Widget* w, const sui::Widget* layer)
    {
        if (!w || !w->isDrawn())
            return;
        if (auto* label = dynamic_cast<sui::TextLabel*>(w))
            check(*label, layer);
        if (dynamic_cast<sui::Image*>(w) && w->size.x > 0 && w->size.y > 0)
            inks.push_back(clipped({ w, layer, w->screenPos.x, w->screenPos.y, w->screenPos.x + w->size.x, w->screenPos.y + w->size.y, true }));
        if (auto* c = dynamic_cast<sui::Container*>(w))
            for (const auto& child : c->children)
                walk(child.get(), w == &screen ? child.get() : layer);
    }

    // The cuts of one drawn label or button. Editable fields hold what the user typed: only the
    // room they take counts.
    void check(sui::TextLabel& label, const sui::Widget* layer)
    {
        sui::Font* font = label.getFont();
        auto* button = dynamic_cast<sui::TextButton*>(&label);
        if (dynamic_cast<sui::TextField*>(&label)) {
            inks.push_back(clipped({ &label, layer, label.screenPos.x, label.screenPos.y, label.screenPos.x + label.size.x,
                label.screenPos.y + label.size.y }));
            return;
        }
        if (!font || label.getText().empty() || (button && button->rotation != 0))
            return;

        // Shortened on purpose: the whole text did not fit.
        if (button && button->maxLines != 0 && !button->displayText.empty() && button->displayText != label.getText())
            cut(label, "shortened to \"" + button->displayText + "\"");
        const bool systemText = !label.getTextKey().empty() || systemTexts.count(label.getText()) != 0;
        if (!button && label.getEllipsis() && systemText && label.getShownText() != label.getText())
            cut(label, "shortened to \"" + label.getShownText() + "\"");
        std::string text = button ? button->getDisplayText() : label.getEllipsis() ? label.getShownText() : label.getText();
        // A caption shown before its value was put in.
        for (const char* placeholder : { "%1", "%2", "%s" })
            if (text.find(placeholder) != std::string::npos)
                cut(label, std::string("shows the bare placeholder ") + placeholder);

        const CIwFVec2 box = button ? button->textBox() : label.size;
        const CIwFVec2 unbounded(1000000.0f, 1000000.0f);
        const short size = label.getFontSize();
        std::string probe = "Xg";
        const float oneLine = font->calculateSize(probe, size, unbounded, 0).y;
        CIwFVec2 ink;
        if (label.widthUnit != sui::Unit::Content && !label.getEllipsis()) {
            // Lines break at spaces; a word wider than the box is broken inside, which only
            // ideographic scripts do on purpose.
            std::istringstream words(text);
            for (std::string word; words >> word;) {
                std::string measured = word;
                if (!ideographic(word) && font->calculateSize(measured, size, unbounded, 0).x > box.x + 0.5f)
                    cut(label, "the word \"" + word + "\" is wider than its box");
                for (std::string loan : ideographic(word) ? katakanaWords(word) : std::vector<std::string> {})
                    if (std::string shown = loan; font->calculateSize(shown, size, unbounded, 0).x > box.x + 0.5f)
                        cut(label, "the word \"" + loan + "\" is wider than its box");
            }
            std::string wrapped = text;
            ink = font->calculateSize(wrapped, size, CIwFVec2(box.x, 1000000.0f), 0);
            if (ink.y > std::max(box.y, oneLine) + 0.5f)
                cut(label, "needs " + std::to_string(static_cast<int>(ink.y)) + " px of height, the box has "
                    + std::to_string(static_cast<int>(box.y)));
            ink.x = std::min(ink.x, box.x);
        } else {
            ink = font->calculateSize(text, size, unbounded, 0);
            if (ink.x > box.x + 0.5f)
                cut(label, "is " + std::to_string(static_cast<int>(ink.x)) + " px wide, its box "
                    + std::to_string(static_cast<int>(box.x)));
        }

        // Where the text stands: aligned in its box, a single line centred or at the bottom as
        // the font places it.
        Ink at { &label, layer };
        at.left = label.screenPos.x + (button ? button->textOffset.x : 0.0f);
        if (label.getTextAlignment() == sui::AlignCenter)
            at.left += (box.x - ink.x) / 2;
        else if (label.getTextAlignment() == sui::AlignRight)
            at.left += box.x - ink.x;
        at.right = at.left + ink.x;
        at.top = label.screenPos.y + (button ? button->textOffset.y : 0.0f);
        const float textHeight = std::min(ink.y, oneLine * std::max(1.0f, std::round(ink.y / oneLine)));
        if (label.getVerticalTextAlignment() == sui::AlignMiddle)
            at.top += std::max(0.0f, (box.y - textHeight) / 2);
        else if (label.getVerticalTextAlignment() == sui::AlignBottom)
            at.top += std::max(0.0f, box.y - textHeight);
        at.bottom = at.top + textHeight;
        inks.push_back(clipped(at));

        // Cut off by the window's edge or by a box that clips what it draws.
        if (at.left < -0.5f || at.right > screen.size.x + 0.5f)
            cut(label, "reaches out of the window");
        for (const sui::Widget* p = label.parent; p; p = p->parent) {
            auto* c = dynamic_cast<const sui::Container*>(p);
            if (!c || (p->visibility & sui::VisClips) == 0)
                continue;
            const bool outAcross = !c->scrollableX && (at.left < p->screenPos.x - 0.5f || at.right > p->screenPos.x + p->size.x + 0.5f);
            const bool outDown = !c->scrollableY && (at.top < p->screenPos.y - 0.5f || at.bottom > p->screenPos.y + p->size.y + 0.5f);
            if (outAcross || outDown) {
                cut(label, "is clipped by " + describe(*p));
                break;
            }
        }
    }

    // The part of the ink that boxes which clip their drawing (a scrolled list) let through.
    static Ink clipped(Ink ink)
    {
        for (const sui::Widget* p = ink.widget->parent; p; p = p->parent) {
            if ((p->visibility & sui::VisClips) == 0)
                continue;
            ink.left = std::max(ink.left, p->screenPos.x);
            ink.top = std::max(ink.top, p->screenPos.y);
            ink.right = std::min(ink.right, p->screenPos.x + p->size.x);
            ink.bottom = std::min(ink.bottom, p->screenPos.y + p->size.y);
        }
        return ink;
    }

    sui::Screen& screen;
    const std::set<std::string>& systemTexts;
    std::vector<Ink> inks;
    std::vector<CutText> cuts;
};

// ---- numbers in the reader's form ----

// The numbers with a decimal mark in a text ("0.20", "1,75"), as written; a run of digits with
// more than one mark (a version, an address) is no such number.
std::vector<std::string> decimals(const std::string& text)
{
    std::vector<std::string> found;
    size_t i = 0;
    while (i < text.size()) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        size_t end = i;
        int marks = 0;
        while (end < text.size()
            && (std::isdigit(static_cast<unsigned char>(text[end]))
                || ((text[end] == '.' || text[end] == ',') && end + 1 < text.size()
                    && std::isdigit(static_cast<unsigned char>(text[end + 1])))))
            marks += !std::isdigit(static_cast<unsigned char>(text[end++]));
        if (marks == 1)
            found.push_back(text.substr(i, end - i));
        i = end;
    }
    return found;
}

// Every shown number of the screen written with another language's decimal mark: a point where
// the language writes a comma (German, Portuguese, Spanish, French, Russian), a comma elsewhere.
std::vector<CutText> foreignNumbers(const sui::Widget* w, const std::string& code)
{
    std::vector<CutText> out;
    if (!w || !w->isDrawn())
        return out;
    if (auto* label = dynamic_cast<const sui::TextLabel*>(w)) {
        const std::string& text = label->getText();
        const char wrong = numtext::decimalMark(code) == ',' ? '.' : ',';
        if (text.find("://") == std::string::npos && text.find('@') == std::string::npos)
            for (const std::string& number : decimals(text))
                if (number.find(wrong) != std::string::npos)
                    out.push_back({ describe(*w), text, "writes the number " + number + " in another language's form" });
    }
    if (auto* c = dynamic_cast<const sui::Container*>(w))
        for (const auto& child : c->children)
            for (CutText& cut : foreignNumbers(child.get(), code))
                out.push_back(std::move(cut));
    return out;
}

// Every character of the screen's Japanese texts that the system font draws with another face
// than the Japanese one: what the user sees and what this test measures with must be one face.
std::vector<CutText> japaneseInAnotherFace(const sui::Widget* w)
{
    std::vector<CutText> out;
    if (!w || !w->isDrawn())
        return out;
    if (auto* label = dynamic_cast<const sui::TextLabel*>(w))
        if (auto* font = dynamic_cast<sui::CocoaFont*>(label->getFont())) {
            const std::string& text = label->getText();
            int i = 0;
            while (uint32_t c = strutil::u8_nextchar(text.c_str(), &i))
                if (c >= 0x3040 && c <= 0x30FF && font->platformText().familyOf(c) != "Noto Sans CJK JP") {
                    out.push_back({ describe(*w), text, "draws its kana with " + font->platformText().familyOf(c) });
                    break;
                }
        }
    if (auto* c = dynamic_cast<const sui::Container*>(w))
        for (const auto& child : c->children)
            for (CutText& cut : japaneseInAnotherFace(child.get()))
                out.push_back(std::move(cut));
    return out;
}

// ---- values the screens show ----

// The languages that write a decimal comma, written out here rather than asked of the helper that
// writes the numbers, so that a regression there cannot agree with itself.
bool writesDecimalComma(const std::string& code)
{
    for (const char* comma : { "de", "pt", "es", "fr", "ru" })
        if (code == comma)
            return true;
    return false;
}

// A whole and two decimals in the language's form: "5,00" in German, "5.00" in English.
std::string twoPlaces(const std::string& code, const char* whole, const char* decimals)
{
    return std::string(whole) + (writesDecimalComma(code) ? "," : ".") + decimals;
}

// A value a screen must show, in the text of a widget found by name (a number field's own input
// when the name is the field's).
struct ShownValue {
    const char* widget;
    std::function<std::string(const std::string& code)> text;
};

// The text a named widget shows: a label's, or the first text of a container (a number field's
// input).
const sui::TextLabel* shownText(const sui::Widget* w, const char* name, bool inside = false)
{
    if (!w || !w->isDrawn())
        return nullptr;
    inside = inside || w->name == name;
    if (auto* label = dynamic_cast<const sui::TextLabel*>(w); label && inside)
        return label;
    if (auto* c = dynamic_cast<const sui::Container*>(w))
        for (const auto& child : c->children)
            if (const sui::TextLabel* found = shownText(child.get(), name, inside))
                return found;
    return nullptr;
}

// The pixels of a widget's box in the last screenshot that are drawn in a dark colour: the ink of
// its text on the light theme's fields and panels.
int inkIn(sui::Screen& screen, const sui::Widget& w)
{
    int ink = 0;
    for (int y = static_cast<int>(w.screenPos.y) + 2; y < static_cast<int>(w.screenPos.y + w.size.y) - 2; ++y)
        for (int x = static_cast<int>(w.screenPos.x) + 2; x < static_cast<int>(w.screenPos.x + w.size.x) - 2; ++x) {
            const uint32_t rgba = sui::testkit::pixelAt(screen, x, y);
            const int brightness = static_cast<int>((rgba & 0xFF) + ((rgba >> 8) & 0xFF) + ((rgba >> 16) & 0xFF)) / 3;
            ink += brightness < 128;
        }
    return ink;
}

std::vector<CutText> missingValues(sui::Screen& screen, const std::vector<ShownValue>& values, const std::string& code)
{
    std::vector<CutText> out;
    for (const ShownValue& value : values) {
        const std::string wanted = value.text(code);
        const sui::TextLabel* label = shownText(&screen, value.widget);
        if (!label) {
            out.push_back({ value.widget, "", "is not shown" });
            continue;
        }
        if (label->getText().find(wanted) == std::string::npos)
            out.push_back({ describe(*label), label->getText(), "does not show " + wanted });
        else if (inkIn(screen, *label) < 10)
            out.push_back({ describe(*label), label->getText(), "is drawn empty" });
    }
    return out;
}

// A bed sliced to 1.44 m of 1.75-mm filament in an hour, as the print panel shows a chosen bed's
// estimates.
const PSAPrintJob& slicedBed()
{
    static const PSAPrintJob job = [] {
        PSAPrintJob j("", "", "everylanguage");
        j.state = PSAPrintJob::kSliced;
        j.printTime = 3600;
        j.filamentStock.diameter = 1.75;
        j.filamentVolume = static_cast<float>(1440.0 * 3.14159265358979 * 0.875 * 0.875);
        return j;
    }();
    return job;
}

// ---- the window ----

// The application's main window with every later folder's classes, as the entry point registers
// them, the print panels and the library side panel's glue; at 1024×700.
class Window {
public:
    Window()
    {
        sui::engine().usableWidth = 2 * kWidth - 800;
        sui::engine().usableHeight = 2 * kHeight - 600;
        const char* bin = std::getenv("T3D_BINARY_DIR");
        sui::engine().setBaseFontDir(std::string(bin ? bin : ".") + "/resources/fonts");
        sui::engine().changeLanguageAndFont("en", false);
        registerPanelClasses();
        registerPrintUiClasses();
        registerCloudUiClasses();
        SR3Dcanvas::registerWidgetClasses();
        sui::PopupMenu::installMenuBuilder();
        const std::string shared = home.dataHome() + "/tarnivelle";
        filesystem::path(shared).mkdirp();
        settings = std::make_unique<Y3DSettings>(filesystem::path(shared));
        cloud = std::make_unique<Cloud>(filesystem::path(shared), glue);
        // A library kept on this computer, so the library page and the save window have one.
        library = cloud->AddLibrary(kEmail, 1);
        screen = std::make_shared<DesignScreen>(*cloud, *settings);
        screen->printerManager.pollEnabled = false;
        apptest::answerFirstStart(*settings, screen->getDataFolder());
        std::string file;
        screen->init(modules, file, nullptr);
        PrintPanelsManager::instance.reset();
        PrintPanelsManager::getInstance()->init(screen.get());
        screen->setSceneMode();
        glue.init(screen.get());
        screen->start();
        sui::engine().addScreen(screen);
        sui::engine().setCurrentScreen(screen);
        sui::testkit::pushFocusGained(*screen);
        run(200);
    }
    ~Window()
    {
        sui::engine().removeScreen(screen);
        PrintPanelsManager::instance.reset();
        screen.reset();
        cloud.reset();
    }

    void run(uint64_t ms)
    {
        for (uint64_t t = 0; t < ms; t += 17) {
            sui::testkit::pass();
            cloud->ProcessEvents();
            fixture.clock.advance(17);
        }
    }
    template <class T = sui::Widget>
    T* widget(const char* id) const { return screen->widgets.findWidget<T>(id); }

    t3dtest::IsolatedHome home;
    t3dtest::TempDir dir;
    sui::testkit::EngineFixture fixture { sui::testkit::resourcesDir() };
    gfx::ScopedAlertScript alerts;
    sui::nfd::ScopedNfdScript dialogs;
    CloudGlue glue;
    std::unique_ptr<Y3DSettings> settings;
    std::unique_ptr<Cloud> cloud;
    std::shared_ptr<CloudLibrary> library;
    std::map<std::string, sui::SuiModule> modules;
    std::shared_ptr<DesignScreen> screen;
};

// One screen a user meets: how it is opened, what is drawn and saved, how it goes again.
struct Visit {
    const char* name;
    std::function<std::shared_ptr<sui::Screen>(Window&)> open;
    std::function<void(Window&, const std::shared_ptr<sui::Screen>&)> close;
    std::vector<ShownValue> shows {};
};

void closeWindow(Window&, const std::shared_ptr<sui::Screen>& s)
{
    if (!s)
        return;
    s->close();
    sui::engine().removeScreen(s);
}

// Every message card over the view gone at once, as their close buttons take them.
void dismissCards(Window& w)
{
    sui::Container* holder = w.screen->leftMainScreenContainer.get();
    std::vector<INotificationCard*> cards;
    for (const auto& child : holder ? holder->children : std::vector<std::shared_ptr<sui::Widget>> {})
        if (auto* card = dynamic_cast<INotificationCard*>(child.get()))
            cards.push_back(card);
    for (INotificationCard* card : cards)
        card->fadeOut(false);
    for (int pass = 0; pass < 120 && std::any_of(holder->children.begin(), holder->children.end(), [](const auto& c) {
             return dynamic_cast<INotificationCard*>(c.get()) != nullptr;
         }); ++pass)
        w.run(17);
}

std::shared_ptr<sui::Screen> held(const std::shared_ptr<sui::Widget>& w) { return std::dynamic_pointer_cast<sui::Screen>(w); }

std::vector<Visit> visits(const std::string& picture, const std::string& drawing)
{
    return {
        { "main-file-menu",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.widget<sui::MenuBar>("menuBar")->openEntry(0);
                return w.screen;
            },
            [](Window& w, const std::shared_ptr<sui::Screen>&) { sui::engine().hidePopup(); w.run(34); } },
        { "main-edit-menu",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.widget<sui::MenuBar>("menuBar")->openEntry(1);
                return w.screen;
            },
            [](Window& w, const std::shared_ptr<sui::Screen>&) { sui::engine().hidePopup(); w.run(34); } },
        { "mirror-hint",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                // The hint card of a tool as choosing the tool shows it; the mirror tool's is long.
                return w.screen->showToolInfoNotification("mirror") ? w.screen : nullptr;
            },
            [](Window& w, const std::shared_ptr<sui::Screen>&) { w.screen->hideToolInfoNotification(); } },
        { "autosave-card",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                // The card the design screen shows once the automatic copies cannot be written.
                w.screen->recoveryCopiesFailing(true);
                return w.screen;
            },
            [](Window& w, const std::shared_ptr<sui::Screen>&) { dismissCards(w); } },
        { "boolean-refusal-card",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->booleanErrorShow("vBooleanErrorText");
                return w.screen;
            },
            [](Window& w, const std::shared_ptr<sui::Screen>&) { dismissCards(w); } },
        { "library-page",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                auto* page = w.widget<CloudLibraryPanel>("cloudLibrary");
                page->setLibrary(w.library);
                page->resetFolder(false);
                page->setStatus(CloudLibraryPanel::Disconnected);
                w.widget<LibraryExplorer>("libraryExplorer")->showLibraryPage();
                return w.screen;
            },
            [](Window&, const std::shared_ptr<sui::Screen>&) {} },
        { "sign-in",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.widget<LibraryExplorer>("libraryExplorer")->showLoginPage();
                return w.screen;
            },
            [](Window&, const std::shared_ptr<sui::Screen>&) {} },
        { "print-mode",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->setPrintMode();
                if (auto* panel = w.widget<MultiPrintPanel>("multiPrintPanel"))
                    panel->showBedEstimates(&slicedBed());
                return w.screen;
            },
            [](Window& w, const std::shared_ptr<sui::Screen>&) { w.screen->setSceneMode(); },
            { { "filamentRequiredText",
                [](const std::string& code) {
                    return twoPlaces(code, "1", "44") + numtext::kNoBreakSpace + (code == "ru" ? "\u043C" : "m");
                } } } },
        { "preferences",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->showPreferences(false);
                return w.screen->preferencesDialog;
            },
            closeWindow, { { "gridSize", [](const std::string& code) { return twoPlaces(code, "5", "00"); } } } },
        { "preferences-printers",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->showPreferences(true);
                return w.screen->preferencesDialog;
            },
            closeWindow },
        { "save-to-library",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                // As the File menu opens it for a signed-in user.
                auto window = held(w.screen->cloudSaveDialog);
                auto* dialog = dynamic_cast<ICloudSaveDialog*>(w.screen->cloudSaveDialog.get());
                if (!window || !dialog)
                    return nullptr;
                window->visibility = sui::Visible;
                window->open();
                sui::engine().addScreen(window);
                dialog->onShow("Bracket", false);
                return window;
            },
            closeWindow },
        { "usage-data",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->showPIPOptOutDialog();
                return w.screen->pipDialog;
            },
            closeWindow },
        { "licence",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->showEula(false);
                return w.screen->eulaDialog;
            },
            closeWindow },
        { "lithophane",
            [picture](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->openSceneFromHD(picture.c_str(), true, nullptr);
                return w.screen->lithophaneImportWizard;
            },
            closeWindow },
        { "import-as",
            [drawing](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->openSceneFromHD(drawing.c_str(), true, nullptr);
                return w.screen->trazioFileImportWizard;
            },
            closeWindow },
        { "print-settings",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->showAdvancedPrintSettings();
                return w.screen->advancedPrintSettings;
            },
            closeWindow, { { "layerHeight", [](const std::string& code) { return twoPlaces(code, "0", "20"); } } } },
        { "calibration-guide",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                // No printer is connected: the guide opens on the page that says how to connect one.
                w.screen->startCalibrationSlideShow(PrinterManager::kPlaceholderKey);
                return w.screen->calibrationSlideShow;
            },
            closeWindow },
        { "filament-guide",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->startChangeFilamentSlideShow(PrinterManager::kPlaceholderKey);
                return held(w.screen->changeFilamentSlideShow);
            },
            closeWindow },
        { "startup-guide",
            [](Window& w) -> std::shared_ptr<sui::Screen> {
                w.screen->openStartupSlideShow(false);
                return held(w.screen->startupSlideShow);
            },
            closeWindow },
    };
}

}  // namespace

TEST(app_everylanguage, everyScreenInEveryLanguageShowsItsTextsWhole)
{
    Window w;
    const Lang* lang = sui::Engine::language();
    ASSERT_NE(lang, nullptr);
    const std::vector<std::string> languages = lang->getLanguages();
    ASSERT_EQ(languages.size(), 8u);

    const std::string picture = w.dir.file("holiday photo.png");
    ASSERT_TRUE(shapetest::writeImage(picture,
        shapetest::greyImage(64, 48, [](unsigned c, unsigned) { return static_cast<int>(c * 4); }), shapetest::ImageFile::Png));
    const std::string drawing = w.dir.write("badge.svg",
        "<svg xmlns='http://www.w3.org/2000/svg' width='40mm' height='20mm' viewBox='0 0 40 20'>"
        "<rect x='2' y='2' width='36' height='16' fill='black'/></svg>");

    for (const std::string& code : languages) {
        SCOPED_TRACE(code);
        w.screen->changeLanguage(code.c_str());
        w.run(68);
        ASSERT_EQ(lang->getLanguage(), code);
        const std::set<std::string> ownTexts = systemTexts(code);
        ASSERT_GT(ownTexts.size(), 100u);
        const std::string folder = sui::testkit::outputDir(kSuite) + "/" + code;
        std::filesystem::create_directories(folder);
        for (const Visit& visit : visits(picture, drawing)) {
            SCOPED_TRACE(visit.name);
            const std::shared_ptr<sui::Screen> shown = visit.open(w);
            ASSERT_NE(shown, nullptr) << visit.name << " did not open";
            w.run(102);
            EXPECT_TRUE(sui::testkit::screenshot(*shown, folder + "/" + visit.name + ".png"));
            for (const CutText& cut : CutFinder(*shown, ownTexts).find())
                ADD_FAILURE() << code << " " << visit.name << ": " << cut.widget << " \"" << cut.text << "\" " << cut.why;
            for (const CutText& cut : foreignNumbers(shown.get(), code))
                ADD_FAILURE() << code << " " << visit.name << ": " << cut.widget << " \"" << cut.text << "\" " << cut.why;
            for (const CutText& cut : missingValues(*shown, visit.shows, code))
                ADD_FAILURE() << code << " " << visit.name << ": " << cut.widget << " \"" << cut.text << "\" " << cut.why;
            if (code == "jp")
                for (const CutText& cut : japaneseInAnotherFace(shown.get()))
                    ADD_FAILURE() << code << " " << visit.name << ": " << cut.widget << " \"" << cut.text << "\" " << cut.why;
            visit.close(w, shown);
            w.run(68);
        }
    }
}
