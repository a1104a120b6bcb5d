#pragma once

#include <FTGL/ftgl.h>

#include <memory>
#include <vector>

// The toolkit's own wrapping layout with caret queries. It keeps the public names of FTGL's
// simple layout but lives in its own namespace, so the two never mix.
namespace sui::textlayout {

class FTSimpleLayoutImpl;

class FTSimpleLayout : public ::FTLayout {
public:
    FTSimpleLayout();
    ~FTSimpleLayout() override;
    FTSimpleLayout(const FTSimpleLayout&) = delete;
    FTSimpleLayout& operator=(const FTSimpleLayout&) = delete;

    // A measuring pass; the length and position are not used (a pass runs to the terminating
    // zero from the pen).
    FTBBox BBox(const char* string, const int len = -1, FTPoint position = FTPoint()) override;
    FTBBox BBox(const wchar_t* string, const int len = -1, FTPoint position = FTPoint()) override;
    // Sets the pen to the origin, then a drawing pass.
    void Render(const char* string, const int len = -1, FTPoint position = FTPoint(),
        int renderMode = FTGL::RENDER_ALL) override;
    void Render(const wchar_t* string, const int len = -1, FTPoint position = FTPoint(),
        int renderMode = FTGL::RENDER_ALL) override;

    void SetFont(FTFont* font);
    FTFont* GetFont();
    void SetLineLength(const float length);
    float GetLineLength() const;
    void SetAlignment(const FTGL::TextAlignment alignment);
    FTGL::TextAlignment GetAlignment() const;
    void SetLineSpacing(const float spacing);
    float GetLineSpacing() const;

    // Results of the last pass. Indices count characters; i must be below GetNumLines().
    unsigned GetNumLines() const;
    int GetLineStart(unsigned i) const;
    int GetLineEnd(unsigned i) const;
    FTBBox GetLineBox(unsigned i) const;  // measuring passes only

    void SetCaretPos(int pos);
    int GetCaretPos() const;
    FTBBox GetCaretBox() const;
    // The next pass finds the caret position nearest this point.
    void SetCursorPoint(FTPoint point);

    // The character index under a point, against the lines of the last pass.
    int CalcultateCaretPos(const char* string, int len, FTPoint point, float width);
    int CalcultateCaretPos(const wchar_t* string, int len, FTPoint point, float width);

private:
    std::unique_ptr<FTSimpleLayoutImpl> impl;
};

// The state and passes behind FTSimpleLayout. Coordinates: x from the line's start, y upwards,
// the first baseline at y = 0.
class FTSimpleLayoutImpl {
public:
    FTSimpleLayoutImpl();
    virtual ~FTSimpleLayoutImpl() = default;

    virtual FTBBox BBox(const char* string, const int len, FTPoint position);
    virtual FTBBox BBox(const wchar_t* string, const int len, FTPoint position);
    virtual void Render(const char* string, const int len, FTPoint position, int renderMode);
    virtual void Render(const wchar_t* string, const int len, FTPoint position, int renderMode);
    virtual void RenderSpace(const char* string, const int len, FTPoint position, int renderMode, const float extraSpace);
    virtual void RenderSpace(const wchar_t* string, const int len, FTPoint position, int renderMode, const float extraSpace);
    virtual void WrapText(const char* buf, const int len, FTPoint position, int renderMode, FTBBox* bounds);
    virtual void WrapText(const wchar_t* buf, const int len, FTPoint position, int renderMode, FTBBox* bounds);

    void OutputWrapped(const char* buf, const int len, FTPoint position, int renderMode, const float remaining, FTBBox* bounds);
    void OutputWrapped(const wchar_t* buf, const int len, FTPoint position, int renderMode, const float remaining, FTBBox* bounds);
    int CalcultateCaretPos(const char* string, int len, FTPoint point, float width);
    int CalcultateCaretPos(const wchar_t* string, int len, FTPoint point, float width);

    FTPoint pen;
    int err { 0 };
    FTFont* currentFont { nullptr };
    float lineLength { 100.0f };
    FTGL::TextAlignment alignment { FTGL::ALIGN_LEFT };
    float lineSpacing { 1.0f };
    std::vector<int> lineStarts;
    std::vector<int> lineEnds;
    int caretPosition { -1 };
    FTBBox caretBox;
    std::vector<FTBBox> lineBoxes;
    FTPoint cursorPoint;
    bool cursorMode { false };

private:
    template <typename T> void wrapTextI(const T* buf, FTBBox* bounds, int renderMode);
    template <typename T> void outputWrappedI(const T* buf, int len, int renderMode, float remaining, FTBBox* bounds);
    template <typename T> void renderSpaceI(const T* buf, int len, int renderMode, float extraSpace);
    template <typename T> int caretPosI(const T* buf, int len, FTPoint point, float width);
    bool inBand(double y, size_t line) const;
};

}  // namespace sui::textlayout
