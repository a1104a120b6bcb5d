// The toolkit's wrapping layout measuring a paragraph. Read each result as a ratio to
// BM_FtglLineBBox, FTGL's own measurement of the same text on one line, run beside it: the layout
// measures every glyph twice (box and advance) and each line once more.
#include <string>

#include <FTGL/ftgl.h>
#include <benchmark/benchmark.h>

#include "platform/FontCatalog.h"
#include "sui/TextLayout.h"

namespace {

// Pixmap fonts measure without a GL context.
FTPixmapFont& font()
{
    static FTPixmapFont f([] {
        auto face = platform::findFontFace("Noto Sans");
        return face ? face->file : std::string("/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf");
    }().c_str());
    static bool sized = f.FaceSize(14, 72);
    (void)sized;
    return f;
}

std::string paragraph()
{
    std::string s;
    while (s.size() < 2000)
        s += "The quick brown fox jumps over the lazy dog, then naps in the sun. ";
    return s;
}

void BM_FtglLineBBox(benchmark::State& state)
{
    const std::string text = paragraph();
    for (auto _ : state)
        benchmark::DoNotOptimize(font().BBox(text.c_str()));
}
BENCHMARK(BM_FtglLineBBox);

void BM_WrappedMeasure(benchmark::State& state)
{
    const std::string text = paragraph();
    sui::textlayout::FTSimpleLayout layout;
    layout.SetFont(&font());
    layout.SetLineLength(static_cast<float>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.BBox(text.c_str()));
    state.counters["lines"] = layout.GetNumLines();
}
BENCHMARK(BM_WrappedMeasure)->Arg(200)->Arg(800);

void BM_CaretHitTest(benchmark::State& state)
{
    const std::string text = paragraph();
    sui::textlayout::FTSimpleLayout layout;
    layout.SetFont(&font());
    layout.SetLineLength(400);
    layout.BBox(text.c_str());
    const float y = -static_cast<float>(layout.GetNumLines() / 2) * font().LineHeight();
    for (auto _ : state)
        benchmark::DoNotOptimize(layout.CalcultateCaretPos(text.c_str(), static_cast<int>(text.size()), FTPoint(300, y, 0), 400));
}
BENCHMARK(BM_CaretHitTest);

}  // namespace
