/*
 * Lets a widget test predict text positions by arithmetic and drive a live screen with synthetic
 * input. The font paints nothing: draw records its arguments for the test to read, and all
 * measuring rests on one advance function, so sizes, caret positions and hit tests agree. The
 * screen helpers queue events and then run the engine for a few milliseconds, so that the widgets
 * can react before the test goes on.
 */
#pragma once

// Shared by the widget tests: a font whose metrics are easy to reason about and a screen with a
// real (offscreen) window to put widgets on.

#include <memory>
#include <string>
#include <vector>

#include "core/strutil.h"
#include "sui/Engine.h"
#include "sui/Font.h"
#include "sui/Screen.h"
#include "sui/testkit/SuiTestKit.h"
#include "tests/support/TestEnvironment.h"

namespace widgetkit {

// Every character is 10 px wide except 'W' (30 px); lines are 20 px high with a 15 px ascender.
class MonoFont : public sui::Font {
public:
    MonoFont() : sui::Font("mono") {}

    static float advance(uint32_t c) { return c == 'W' ? 30.0f : 10.0f; }

    // Starts with one empty line, so empty text counts as one line and a trailing newline adds an
    // empty last line. Splitting by byte is enough, as a newline byte never occurs inside a longer
    // UTF-8 character.
    std::vector<std::string> lines(const std::string& text) const
    {
        std::vector<std::string> out(1);
        for (char c : text) {
            if (c == '\n')
                out.emplace_back();
            else
                out.back() += c;
        }
        return out;
    }
    // Steps by character, not by byte, since u8_nextchar moves i past a whole UTF-8 sequence;
    // "aWb" gives 10 + 30 + 10 = 50.
    float width(const std::string& line) const
    {
        float w = 0;
        int i = 0;
        while (i < static_cast<int>(line.size()))
            w += advance(strutil::u8_nextchar(line.c_str(), &i));
        return w;
    }

    void draw(std::string& text, short, CIwFVec2 pos, CIwFVec2 box, CIwColour colour, sui::TextAlignment,
        sui::TextVerticalAlignment, std::shared_ptr<sui::Texture>&, bool, int caretIndex, CIwColour caretColour,
        int selectionEnd, CIwColour, CIwFVec2* caretOut) override
    {
        lastText = text;
        lastPos = pos;
        lastBox = box;
        lastColour = colour;
        lastCaret = caretIndex;
        lastCaretColour = caretColour;
        lastSelectionEnd = selectionEnd;
        ++draws;
        // With a negative caretIndex nothing is reported and caretOut keeps its old value.
        if (caretOut && caretIndex >= 0) {
            // Top-left corner of the caret: its line and the width of the text before it.
            int line = 0;
            std::string before;
            int i = 0, n = 0;
            while (i < static_cast<int>(text.size()) && n < caretIndex) {
                int start = i;
                uint32_t c = strutil::u8_nextchar(text.c_str(), &i);
                ++n;
                if (c == '\n') {
                    ++line;
                    before.clear();
                } else {
                    before += text.substr(start, i - start);
                }
            }
            // Relative to the first baseline, as real fonts report it: 15 px of ascender.
            *caretOut = CIwFVec2(width(before), 20.0f * line - 15.0f);
        }
    }
    int calcuateCaretPos(std::string& text, short, CIwFVec2, CIwFVec2, sui::TextAlignment,
        sui::TextVerticalAlignment, CIwFVec2 point) override
    {
        auto ls = lines(text);
        // A point above or below the text falls on the first or last line; there is at least one
        // line, so the upper bound never drops below 0.
        int line = std::max(0, std::min(static_cast<int>(point.y / 20.0f), static_cast<int>(ls.size()) - 1));
        int index = 0;
        // Each earlier line adds its characters plus one for its newline, the same count that draw
        // uses for caretIndex.
        for (int l = 0; l < line; ++l)
            index += strutil::u8_strlen(ls[l].c_str()) + 1;
        const std::string& s = ls[line];
        float x = 0;
        int i = 0;
        while (i < static_cast<int>(s.size())) {
            float w = advance(strutil::u8_nextchar(s.c_str(), &i));
            // The caret goes before a character when the point is left of its middle: on "ab", x =
            // 4 gives 0, x = 6 gives 1, and x = 15 or more gives 2, the end of the line.
            if (point.x < x + w / 2)
                return index;
            x += w;
            ++index;
        }
        return index;
    }
    CIwFVec2 calculateSize(std::string& text, short, CIwFVec2, int) override
    {
        float w = 0;
        auto ls = lines(text);
        for (auto& l : ls)
            w = std::max(w, width(l));
        return CIwFVec2(w, 20.0f * ls.size());
    }
    void changeFont(const char*) override {}
    short getHeight(short, short lines) override { return static_cast<short>(20 * lines); }

    std::string lastText;
    CIwFVec2 lastPos, lastBox;
    CIwColour lastColour, lastCaretColour;
    // Negative until the first draw, so it can't be mistaken for a real caret index.
    int lastCaret { -2 };
    int lastSelectionEnd { -2 };
    int draws { 0 };
};

// An engine on the repository's resources with one open, focused 400x300 screen.
class ScreenTest {
public:
    ScreenTest() : fixture(sui::testkit::resourcesDir())
    {
        screen = std::make_shared<sui::Screen>();
        screen->setWindowWidth(400, sui::Unit::Px);
        screen->setWindowHeight(300, sui::Unit::Px);
        screen->Container::layout = sui::Vertical;
        screen->open();
        sui::engine().addScreen(screen);
        screen->show();
        sui::testkit::pushFocusGained(*screen);
        sui::testkit::runFor(fixture, 50);
    }
    void relayout()
    {
        screen->invalidate();
        screen->layout();
        sui::testkit::runFor(fixture, 70);  // one drawn frame places every widget on the screen
    }
    void key(SDL_Keycode k, uint16_t mod = 0)
    {
        sui::testkit::pushKey(*screen, k, mod);
        sui::testkit::pushKey(*screen, k, mod, false);
        sui::testkit::runFor(fixture, 17, 17);
    }
    void type(const std::string& text)
    {
        sui::testkit::pushText(*screen, text);
        sui::testkit::runFor(fixture, 17, 17);
    }
    void click(int x, int y, uint8_t button = SDL_BUTTON_LEFT)
    {
        // The press gets a run of its own before the release is queued, so widgets handle the two
        // as separate steps.
        sui::testkit::pushButton(fixture, *screen, true, x, y, button);
        sui::testkit::runFor(fixture, 17, 17);
        sui::testkit::pushButton(fixture, *screen, false, x, y, button);
        sui::testkit::runFor(fixture, 17, 17);
    }

    // Declared before screen, so it is built first and destroyed last; the constructor needs it
    // running before it opens the screen.
    sui::testkit::EngineFixture fixture;
    std::shared_ptr<sui::Screen> screen;
};

}  // namespace widgetkit
