#include "sui/TextLayout.h"

#include <cwctype>

#include "core/strutil.h"
#include "sui/LineBreak.h"

namespace sui::textlayout {

namespace {

// Steps over one character: UTF-8 sequences for char strings, one element for wide strings.
inline uint32_t charAt(const char* p) { return *p ? strutil::u8_codepoint(p) : 0u; }
inline uint32_t charAt(const wchar_t* p) { return static_cast<uint32_t>(*p); }
inline const char* nextChar(const char* p)
{
    int i = 0;
    if (*p)
        strutil::u8_inc(p, &i);
    return p + i;
}
inline const wchar_t* nextChar(const wchar_t* p) { return *p ? p + 1 : p; }

inline bool isSpace(uint32_t c) { return c != 0 && std::iswspace(static_cast<wint_t>(c)); }

FTBBox invalidBox() { return FTBBox(1, 1, 1, -1, -1, -1); }

bool valid(const FTBBox& b)
{
    FTPoint l = b.Lower(), u = b.Upper();
    return l.X() <= u.X() && l.Y() <= u.Y() && l.Z() <= u.Z();
}

template <typename T> float glyphWidth(FTFont* font, const T* p)
{
    FTBBox b = font->BBox(p, 1);
    return b.Upper().Xf() - b.Lower().Xf();
}

}  // namespace

// ---- public forwarding ----

FTSimpleLayout::FTSimpleLayout() : impl(std::make_unique<FTSimpleLayoutImpl>()) {}
FTSimpleLayout::~FTSimpleLayout() = default;

FTBBox FTSimpleLayout::BBox(const char* s, const int len, FTPoint p) { return impl->BBox(s, len, p); }
FTBBox FTSimpleLayout::BBox(const wchar_t* s, const int len, FTPoint p) { return impl->BBox(s, len, p); }
void FTSimpleLayout::Render(const char* s, const int len, FTPoint p, int mode) { impl->Render(s, len, p, mode); }
void FTSimpleLayout::Render(const wchar_t* s, const int len, FTPoint p, int mode) { impl->Render(s, len, p, mode); }
void FTSimpleLayout::SetFont(FTFont* font) { impl->currentFont = font; }
FTFont* FTSimpleLayout::GetFont() { return impl->currentFont; }
void FTSimpleLayout::SetLineLength(const float length) { impl->lineLength = length; }
float FTSimpleLayout::GetLineLength() const { return impl->lineLength; }
void FTSimpleLayout::SetAlignment(const FTGL::TextAlignment a) { impl->alignment = a; }
FTGL::TextAlignment FTSimpleLayout::GetAlignment() const { return impl->alignment; }
void FTSimpleLayout::SetLineSpacing(const float s) { impl->lineSpacing = s; }
float FTSimpleLayout::GetLineSpacing() const { return impl->lineSpacing; }
unsigned FTSimpleLayout::GetNumLines() const { return static_cast<unsigned>(impl->lineStarts.size()); }
int FTSimpleLayout::GetLineStart(unsigned i) const { return impl->lineStarts[i]; }
int FTSimpleLayout::GetLineEnd(unsigned i) const { return impl->lineEnds[i]; }
FTBBox FTSimpleLayout::GetLineBox(unsigned i) const { return impl->lineBoxes[i]; }
int FTSimpleLayout::GetCaretPos() const { return impl->caretPosition; }
FTBBox FTSimpleLayout::GetCaretBox() const { return impl->caretBox; }

void FTSimpleLayout::SetCaretPos(int pos)
{
    impl->caretPosition = pos;
    impl->cursorMode = false;
}

void FTSimpleLayout::SetCursorPoint(FTPoint point)
{
    impl->cursorPoint = point;
    impl->cursorMode = true;
    impl->caretPosition = -1;
}

int FTSimpleLayout::CalcultateCaretPos(const char* s, int len, FTPoint point, float width)
{
    return impl->CalcultateCaretPos(s, len, point, width);
}

int FTSimpleLayout::CalcultateCaretPos(const wchar_t* s, int len, FTPoint point, float width)
{
    return impl->CalcultateCaretPos(s, len, point, width);
}

// ---- implementation ----

FTSimpleLayoutImpl::FTSimpleLayoutImpl() : caretBox() {}

FTBBox FTSimpleLayoutImpl::BBox(const char* s, const int len, FTPoint position)
{
    FTBBox bounds;
    WrapText(s, len, position, 0, &bounds);
    return bounds;
}

FTBBox FTSimpleLayoutImpl::BBox(const wchar_t* s, const int len, FTPoint position)
{
    FTBBox bounds;
    WrapText(s, len, position, 0, &bounds);
    return bounds;
}

void FTSimpleLayoutImpl::Render(const char* s, const int len, FTPoint position, int renderMode)
{
    pen = FTPoint(0, 0, 0);
    WrapText(s, len, position, renderMode, nullptr);
}

void FTSimpleLayoutImpl::Render(const wchar_t* s, const int len, FTPoint position, int renderMode)
{
    pen = FTPoint(0, 0, 0);
    WrapText(s, len, position, renderMode, nullptr);
}

void FTSimpleLayoutImpl::RenderSpace(const char* s, const int len, FTPoint, int renderMode, const float extra)
{
    renderSpaceI(s, len, renderMode, extra);
}

void FTSimpleLayoutImpl::RenderSpace(const wchar_t* s, const int len, FTPoint, int renderMode, const float extra)
{
    renderSpaceI(s, len, renderMode, extra);
}

void FTSimpleLayoutImpl::WrapText(const char* buf, const int, FTPoint, int renderMode, FTBBox* bounds)
{
    wrapTextI(buf, bounds, renderMode);
}

void FTSimpleLayoutImpl::WrapText(const wchar_t* buf, const int, FTPoint, int renderMode, FTBBox* bounds)
{
    wrapTextI(buf, bounds, renderMode);
}

void FTSimpleLayoutImpl::OutputWrapped(const char* buf, const int len, FTPoint, int renderMode, const float remaining, FTBBox* bounds)
{
    outputWrappedI(buf, len, renderMode, remaining, bounds);
}

void FTSimpleLayoutImpl::OutputWrapped(const wchar_t* buf, const int len, FTPoint, int renderMode, const float remaining, FTBBox* bounds)
{
    outputWrappedI(buf, len, renderMode, remaining, bounds);
}

int FTSimpleLayoutImpl::CalcultateCaretPos(const char* s, int len, FTPoint point, float width)
{
    return caretPosI(s, len, point, width);
}

int FTSimpleLayoutImpl::CalcultateCaretPos(const wchar_t* s, int len, FTPoint point, float width)
{
    return caretPosI(s, len, point, width);
}

// The band of a line: from its baseline + ascender - line height to its baseline + ascender.
bool FTSimpleLayoutImpl::inBand(double y, size_t line) const
{
    double a = currentFont->Ascender();
    double h = currentFont->LineHeight();
    double baseline = -static_cast<double>(line) * h * lineSpacing;
    return y >= baseline + a - h && y <= baseline + a;
}

template <typename T>
void FTSimpleLayoutImpl::wrapTextI(const T* buf, FTBBox* bounds, int renderMode)
{
    const float A = currentFont->Ascender();
    const float H = currentFont->LineHeight();
    const double lineStep = static_cast<double>(H) * lineSpacing;

    // A fresh record of lines and caret.
    lineStarts.clear();
    lineEnds.clear();
    lineBoxes.clear();
    lineStarts.push_back(0);
    caretBox = invalidBox();
    pen.Y(0);
    if (bounds)
        *bounds = invalidBox();

    // Hit test during the pass.
    bool cursorLine = cursorMode && inBand(cursorPoint.Y(), 0);
    bool found = false;

    // What the current line holds so far: its start and the last place it may break.
    const T* lineStart = buf;
    const T* breakPtr = buf;
    int breakIndex = 0, breakCount = 0;
    float breakWidth = 0, breakAdvance = 0, wordLength = 0, x = 0, prevRight = 0;
    // The line's last character so far, its advance and the right edge of the one before it:
    // what a character that may not begin a line needs to take it along.
    const T* lastPtr = nullptr;
    float lastAdvance = 0, beforeLastRight = 0;
    int lineStartIndex = 0;
    uint32_t prevChar = 0;

    // Walk the text one character at a time, breaking lines where the width runs out.
    int i = 0;
    for (const T* p = buf; charAt(p) != 0; p = nextChar(p), ++i) {
        const uint32_t c = charAt(p);
        const int n = i - lineStartIndex;
        const float g = glyphWidth(currentFont, p);
        if (cursorLine && !found) {
            if (prevRight + g * 0.5f >= cursorPoint.Xf()) {
                caretPosition = i;
                found = true;
            }
        } else if (!cursorMode && caretPosition == i) {
            caretBox = FTBBox(x, pen.Yf() + A - H, 0, x + g, pen.Yf() + A, 0);
        }
        float a = currentFont->Advance(p, 1);

        int L = 0;
        const T* nextLine = nullptr;
        int nextLineIndex = 0;
        if (c != '\n' && x + g > lineLength && breakPtr == lineStart && n >= 2 && lastPtr && sui::mayNotStartLine(c)
            && !sui::mayNotStartLine(charAt(lastPtr))) {
            // A line break without a usable break, before a character that may not begin a line:
            // the character before it moves to the next line too, and a caret on either with them.
            // (When that one may not begin a line either, the plain break stands.)
            if (!cursorMode && (caretPosition == i - 1 || caretPosition == i) && valid(caretBox))
                caretBox += FTPoint(-(x - lastAdvance), -lineStep, 0);
            L = n - 2;
            breakWidth = beforeLastRight;
            wordLength = lastAdvance;
            lineEnds.push_back(i - 2);
            lineStarts.push_back(i - 1);
            nextLine = lastPtr;
            nextLineIndex = i - 1;
        } else if (c == '\n' || (x + g > lineLength && breakPtr == lineStart)) {
            // A line break without a usable break.
            L = n - 1;
            breakWidth = prevRight;
            wordLength = 0;
            if (c == '\n')
                a = 0;
            lineEnds.push_back(i - 1);
            lineStarts.push_back(c == '\n' ? i + 1 : i);
            nextLine = c == '\n' ? nextChar(p) : p;
            nextLineIndex = c == '\n' ? i + 1 : i;
        } else if (x + g > lineLength) {
            // A word break: the line ends at the last break, and the caret box moves to the next line with it.
            if (!cursorMode && breakIndex < caretPosition && caretPosition <= i && valid(caretBox))
                caretBox += FTPoint(-(breakAdvance + breakWidth), -lineStep, 0);
            lineEnds.push_back(breakIndex - 1);
            lineStarts.push_back(breakIndex);
            L = breakCount;
            nextLine = nextChar(breakPtr);
            nextLineIndex = breakIndex + 1;
        } else {
            // The character stays on the line.
            const float r = x + g;
            x += a;
            if (isSpace(c)) {
                wordLength = 0;
                breakPtr = p;
                breakIndex = i;
                breakCount = n;
                breakAdvance = a;
                if (p == buf || !isSpace(prevChar))
                    breakWidth = r;
            } else {
                wordLength += a;
            }
            lastPtr = p;
            lastAdvance = a;
            beforeLastRight = prevRight;
            prevRight = r;
            prevChar = c;
            continue;
        }

        // The line is complete: draw or measure it, and move the pen down one line.
        if (L >= 0)
            outputWrappedI(lineStart, L, renderMode, lineLength - breakWidth, bounds);
        pen.Y(pen.Y() - lineStep);
        if (cursorLine && !found)
            caretPosition = i;
        if (cursorMode)
            cursorLine = !found && inBand(cursorPoint.Y(), lineStarts.size() - 1);
        lineStart = nextLine;
        breakPtr = nextLine;
        lineStartIndex = nextLineIndex;
        wordLength += a;
        x = wordLength;
        prevRight = wordLength + a;
        prevChar = c;
        lastPtr = c == '\n' ? nullptr : p;
        lastAdvance = a;
        beforeLastRight = x - a;
    }

    // The last line; a justified text ends with a plain left-aligned line.
    const int count = i;
    const FTGL::TextAlignment kept = alignment;
    if (alignment == FTGL::ALIGN_JUSTIFY)
        alignment = FTGL::ALIGN_LEFT;
    outputWrappedI(lineStart, -1, renderMode, lineLength - prevRight, bounds);
    alignment = kept;
    if (cursorMode) {
        if (cursorLine && !found)
            caretPosition = count;
    } else if (caretPosition == count) {
        caretBox = FTBBox(pen.Xf(), pen.Yf() + A - H, 0, pen.Xf() + 2.0f, pen.Yf() + A, 0);
    }
    lineEnds.push_back(count - 1);
}

template <typename T>
void FTSimpleLayoutImpl::outputWrappedI(const T* buf, int len, int renderMode, float remaining, FTBBox* bounds)
{
    // Place the line by its alignment; a justified line spreads its spare width over its spaces.
    float distributed = 0;
    switch (alignment) {
    case FTGL::ALIGN_LEFT: pen.X(0); break;
    case FTGL::ALIGN_CENTER: pen.X(remaining * 0.5f); break;
    case FTGL::ALIGN_RIGHT: pen.X(remaining); break;
    case FTGL::ALIGN_JUSTIFY:
        pen.X(0);
        distributed = remaining;
        break;
    default: break;
    }

    if (!bounds) {
        // In drawing mode the line is rendered with the spread spaces.
        renderSpaceI(buf, len, renderMode, distributed);
        return;
    }

    // Otherwise the line is only measured, its box grown by the spread spaces.
    FTBBox box = currentFont->BBox(buf, len < 0 ? -1 : len);
    FTPoint lower = box.Lower() + pen;
    FTPoint upper = box.Upper() + pen + FTPoint(distributed, 0, 0);
    FTBBox placed(lower, upper);
    if (valid(*bounds))
        *bounds |= placed;
    else
        *bounds = placed;

    float e = 0;
    if (len > 0) {
        const T* p = buf;
        for (int k = 0; k < len && charAt(p) != 0; ++k)
            p = nextChar(p);
        if (charAt(p) != 0)
            e = currentFont->Advance(p, 1);
    }
    const float A = currentFont->Ascender();
    const float H = currentFont->LineHeight();
    lineBoxes.emplace_back(lower.Xf(), pen.Yf() + A - H, 0, upper.Xf() + e, pen.Yf() + A, 0);
}

template <typename T>
void FTSimpleLayoutImpl::renderSpaceI(const T* buf, int len, int renderMode, float extraSpace)
{
    auto inRange = [&](const T* p, int k) { return charAt(p) != 0 && (len < 0 || k <= len); };

    // The gap per block of spaces.
    float gap = 0;
    if (extraSpace > 0) {
        int blocks = 0;
        uint32_t prev = 0;
        int k = 0;
        for (const T* p = buf; inRange(p, k); p = nextChar(p), ++k) {
            uint32_t c = charAt(p);
            if (k >= 1 && !isSpace(c) && isSpace(prev))
                ++blocks;
            prev = c;
        }
        if (blocks > 0)
            gap = extraSpace / static_cast<float>(blocks);
    }

    // The glyphs, one by one.
    uint32_t prev = 0;
    int k = 0;
    for (const T* p = buf; inRange(p, k); p = nextChar(p), ++k) {
        uint32_t c = charAt(p);
        if (k >= 1 && !isSpace(c) && isSpace(prev))
            pen.X(pen.X() + gap);
        pen = currentFont->Render(p, 1, pen, FTPoint(), renderMode);
        prev = c;
    }
}

template <typename T>
int FTSimpleLayoutImpl::caretPosI(const T* buf, int len, FTPoint point, float width)
{
    // Before any layout pass there are no lines: the point maps to the end of the text.
    if (lineEnds.empty())
        return len - 1;

    // The line under the point.
    const double A = currentFont->Ascender();
    const double H = currentFont->LineHeight();
    size_t line = 0;
    bool chosen = point.Y() > A;
    for (size_t k = 0; !chosen && k < lineEnds.size(); ++k) {
        double baseline = -static_cast<double>(k) * H * lineSpacing;
        if (point.Y() <= baseline + A && (k + 1 == lineEnds.size() || point.Y() >= baseline + A - H)) {
            line = k;
            chosen = true;
        }
    }
    if (!chosen)
        return len - 1;

    // The start of the line in the text.
    const int s = lineStarts[line];
    const int e = lineEnds[line];
    const T* p = buf;
    int idx = 0;
    while (idx < s && charAt(p) != 0) {
        p = nextChar(p);
        ++idx;
    }

    // Where the line begins after alignment.
    FTBBox box = currentFont->BBox(p, e - s + 1);
    float w = box.Upper().Xf() - box.Lower().Xf();
    float x0 = 0;
    if (alignment == FTGL::ALIGN_CENTER)
        x0 = (width - w) * 0.5f;
    else if (alignment == FTGL::ALIGN_RIGHT)
        x0 = width - w;

    // The first glyph whose middle lies right of the point.
    if (idx > e)
        return idx;
    while (idx <= e) {
        if (charAt(p) == 0 || idx >= len)
            return idx;
        float adv = currentFont->Advance(p, 1);
        if (x0 + adv * 0.5f > point.Xf())
            return idx;
        x0 += adv;
        ++idx;
        p = nextChar(p);
    }
    return idx;
}

}  // namespace sui::textlayout
