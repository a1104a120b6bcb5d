// Where wrapped text breaks its lines, in every language: at spaces, between the characters of
// Japanese and Chinese, never inside a katakana word that fits a line, never between a number and
// its unit (a no-break space), and never before a closing mark or after an opening one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/strutil.h"
#include "sui/LineBreak.h"

namespace {

std::vector<uint32_t> decode(const std::string& text)
{
    std::vector<uint32_t> out;
    int i = 0;
    while (uint32_t c = strutil::u8_nextchar(text.c_str(), &i))
        out.push_back(c);
    return out;
}

bool space(uint32_t c) { return c == ' ' || c == '\n' || c == 0x3000; }

// The text wrapped to a width of `columns` characters of one unit each (a full-width character
// counts as one too), its lines joined by "|".
std::string wrapped(const std::string& text, int columns)
{
    const std::vector<uint32_t> chars = decode(text);
    std::string out;
    bool first = true;
    for (const sui::WrappedLine& line : sui::wrapLines(chars, static_cast<float>(columns), [](uint32_t) { return 1.0f; }, space)) {
        if (!first)
            out += "|";
        first = false;
        for (size_t k = line.begin; k < line.end; ++k)
            strutil::u8_appendToString(out, static_cast<int>(chars[k]));
    }
    return out;
}

TEST(sui_linebreak, breaksWhereEachLanguageBreaks)
{
    struct Case {
        const char* text;
        int columns;
        const char* lines;
    };
    const Case cases[] = {
        // Latin text breaks at spaces; a word longer than the line is broken inside.
        { "Print settings", 10, "Print|settings" },
        { "Temperaturen", 5, "Tempe|ratur|en" },
        // A number and its unit are held together by a no-break space, in every script.
        { "Heat to 210\u00a0°C now", 12, "Heat to|210\u00a0°C now" },
        { "Нагреть до 210\u00a0°C", 13, "Нагреть до|210\u00a0°C" },
        { "ノズルを50\u00a0°C未満に", 8, "ノズルを|50\u00a0°C未満に" },
        // A size is one figure: no-break spaces hold its numbers to the sign between them (with
        // ordinary ones these would break after "12,5 ×" and after "Ø").
        { "Die Modelle messen 12,5\u00a0\u00d7\u00a0176,7\u00a0mm auf dem Druckbett", 26,
          "Die Modelle messen|12,5\u00a0\u00d7\u00a0176,7\u00a0mm auf dem|Druckbett" },
        { "モデルの大きさは12,5\u00a0\u00d7\u00a0176,7\u00a0mm", 16, "モデルの大きさは|12,5\u00a0\u00d7\u00a0176,7\u00a0mm" },
        { "Modèles de \u00d8\u00a0124,0\u00a0mm", 13, "Modèles de|\u00d8\u00a0124,0\u00a0mm" },
        // Japanese breaks between characters, but a katakana word moves whole to the next line.
        { "ジュエリーボックス", 12, "ジュエリーボックス" },
        { "新しいジュエリーボックス", 10, "新しい|ジュエリーボックス" },
        { "作るステンシルボックス", 10, "作る|ステンシルボックス" },
        { "最近のダウンロード", 7, "最近の|ダウンロード" },
        { "ツールのヒントを表示", 4, "ツールの|ヒントを|表示" },
        // A katakana word longer than the line is broken inside it after all, never before ー.
        { "ジュエリーボックス", 4, "ジュエ|リーボッ|クス" },
        // Kanji and hiragana break anywhere a mark allows: not before 。、」 or a small kana, not
        // after 「.
        { "印刷を開始します。", 8, "印刷を開始しま|す。" },
        { "これは「テスト」です", 5, "これは|「テスト」|です" },
        { "待っています", 2, "待っ|てい|ます" },
        // Hangul is written with spaces and breaks at them.
        { "프린트 헤드를 이동", 7, "프린트 헤드를|이동" },
        // Every newline ends a line.
        { "一行目\n二行目", 10, "一行目|二行目" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(wrapped(c.text, c.columns), c.lines) << c.text << " in " << c.columns;
}

TEST(sui_linebreak, breakPlacesBetweenNeighbours)
{
    EXPECT_TRUE(sui::mayBreakBetween(U'の', U'ダ'));
    EXPECT_TRUE(sui::mayBreakBetween(U'm', U'移'));
    EXPECT_FALSE(sui::mayBreakBetween(U'ッ', U'ク'));
    EXPECT_FALSE(sui::mayBreakBetween(U'ド', U'ー'));
    EXPECT_FALSE(sui::mayBreakBetween(U'a', U'b'));
    EXPECT_FALSE(sui::mayBreakBetween(U'0', 0x00A0));
    EXPECT_FALSE(sui::mayBreakBetween(0x00A0, U'移'));
    EXPECT_FALSE(sui::mayBreakBetween(U'「', U'テ'));
    EXPECT_FALSE(sui::mayBreakBetween(U'す', U'。'));
    EXPECT_FALSE(sui::mayBreakBetween(U'한', U'국'));
}

}  // namespace
