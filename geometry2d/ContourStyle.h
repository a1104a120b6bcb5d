#pragma once

#include <memory>
#include <vector>

#include "core/CIwFVec2.h"
#include "core/CIwFVec3.h"

class CIwMaterial;
class CIwTexture;
class polyFill;

// Alternating dash and gap lengths (starting with a dash) and the position reached in them.
// Dashes continue across the segments of one contour: the caller resets once per contour.
class DashPattern {
public:
    std::vector<float> lengths;
    float remaining = 0.0f;  // length left of the current element
    int index = 0;           // even: a dash (drawn), odd: a gap

    bool on() const { return index % 2 == 0; }
    void next();
    void reset();
};

// How a contour is drawn: fill and outline colours (packed 0xAABBGGRR, 0 = not drawn), the half
// width of thick outlines (0 or less: thin), optional fill and line textures and a dash pattern.
// Copies share the textures and materials; the pattern's lengths are copied.
class ContourStyle {
public:
    DashPattern pattern;
    float width = 0.0f;
    unsigned int fillColour = 0;
    unsigned int lineColour = 0;
    float lineTextureLength = 0.0f;  // repeat length of the line texture; 0: its aspect ratio decides
    bool lineTextured = false;
    bool fillTextured = false;
    std::shared_ptr<CIwTexture> lineTexture;
    std::shared_ptr<CIwTexture> fillTexture;
    std::shared_ptr<CIwMaterial> lineMaterial;
    std::shared_ptr<CIwMaterial> fillMaterial;

    static constexpr unsigned int kDefaultLineColour = 0xFF0000FF;  // opaque red

    ContourStyle();
    ContourStyle(unsigned int fillColour, unsigned int lineColour, float width);

    void setup(unsigned int fillColour, unsigned int lineColour, float width);
    // A file that fails to load still marks the style textured; an empty name removes the texture.
    void setFillTexture(const char* file);
    void setLineTexture(const char* file, float length);
    void useLineMaterial();
    void useFillMaterial();
    // (width, height) of the texture in texels; (1, 1) without one.
    CIwFVec2 getLineTextureSize() const;
    CIwFVec2 getFillTextureSize() const;
};

// The fixed drawing buffers every contour drawing writes into: one process-wide set, main thread
// only. A drawing pass starts its own count at 0 and draws what it wrote before the next pass.
namespace contourbuf {

inline constexpr unsigned int kCapacity = 16000;
// Writers refuse (and log "Exceeded Max poly points!") when count plus what they may write would
// pass this, so the last entry is never written.
inline constexpr unsigned int kMaxCount = 15999;
inline constexpr unsigned int kScratchPoints = 512;
inline constexpr unsigned int kFillPoints = 32000;
// Depth of contour lines and strips.
inline constexpr float kLineZ = 4.0f;

CIwFVec3* xy();
CIwFVec2* uv();
CIwFVec2* lxy();
float* pfc();

// True (and logs) when `count + needed` passes kMaxCount.
bool refuse(unsigned int count, unsigned int needed);

// The one scan-line filler of contour fills, created on first use. It lives until
// releaseFiller, which the application calls on the main thread at shutdown; paths do not own it.
polyFill& filler();
bool fillerExists();
void releaseFiller();

}  // namespace contourbuf

// Segment-to-strip generators. Thick lines put one vertex pair per point, perpendicular to the
// segment, `width` to each side, at z 4.0 (mode 0), or a lengthened rectangle as 2D points into
// uvs (mode 1); every writer refuses past the buffer limit.
namespace thickline {

void thickLine(CIwFVec2 a, CIwFVec2 b, float width, CIwFVec3* verts, CIwFVec2* uvs, unsigned int& count, float u,
               float du, unsigned char mode, bool last);
// The same cut by a dash pattern (lengths positive, at least one); advances u.
void thickLineDashed(CIwFVec2 a, CIwFVec2 b, float width, DashPattern& pattern, CIwFVec3* verts, CIwFVec2* uvs,
                     unsigned int& count, float& u, float textureLength);
// Thin dashes as point pairs into the shared `xy` buffer.
void thinLineDashed(CIwFVec2 a, CIwFVec2 b, DashPattern& pattern, unsigned int& count);
void add2points(CIwFVec2 a, CIwFVec2 b, unsigned int& count);

}  // namespace thickline
