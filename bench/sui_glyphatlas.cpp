// Opening a font size and drawing its first line, as each text size of a screen does once: the
// toolkit's glyph-texture font beside FTGL's texture font, the baseline, on the same face and text.
// Read BM_GlyphAtlasFirstLine as a ratio to BM_FtglTextureFirstLine of the same face (0: the Latin
// face, 1: the Japanese one); FTGL's font allocates, zeroes and uploads a texture for the whole
// face on the first glyph.
#include <benchmark/benchmark.h>

#include <FTGL/ftgl.h>

#include <string>

#include "bench/BenchWindow.h"
#include "graphics/gl.h"
#include "sui/GlyphAtlasFont.h"

namespace {

BenchWindow& window()
{
    static BenchWindow w(320, 80);
    return w;
}

struct Sample {
    std::string face;
    std::string text;
};

Sample sample(int64_t which)
{
    if (which == 0)
        return { "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf", "Choose a printer to send the design to" };
    return { "/usr/share/fonts/opentype/noto/NotoSansCJK-Regular.ttc",
        "\xE3\x83\x87\xE3\x82\xB6\xE3\x82\xA4\xE3\x83\xB3\xE3\x82\x92\xE9\x80\x81\xE3\x82\x8B\xE3\x83\x97\xE3\x83"
        "\xAA\xE3\x83\xB3\xE3\x82\xBF\xE3\x83\xBC\xE3\x82\x92\xE9\x81\xB8\xE3\x82\x93\xE3\x81\xA7\xE3\x81\x8F\xE3"
        "\x81\xA0\xE3\x81\x95\xE3\x81\x84" };
}

template <class Font>
void firstLine(benchmark::State& state)
{
    window();
    const Sample s = sample(state.range(0));
    for (auto _ : state) {
        Font font(s.face.c_str());
        font.FaceSize(14, 72);
        glPushMatrix();
        glTranslatef(4.0f, 40.0f, 0.0f);
        font.Render(s.text.c_str());
        glPopMatrix();
        glFinish();
    }
}

void BM_FtglTextureFirstLine(benchmark::State& state) { firstLine<FTTextureFont>(state); }
BENCHMARK(BM_FtglTextureFirstLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_GlyphAtlasFirstLine(benchmark::State& state) { firstLine<sui::GlyphAtlasFont>(state); }
BENCHMARK(BM_GlyphAtlasFirstLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
