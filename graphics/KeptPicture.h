#pragma once

#include <cstdint>
#include <vector>

// A rectangle of the window's picture kept in a texture and drawn back pixel for pixel: a view
// behind a dialog shows its last picture at each of the dialog's frames instead of drawing its
// scene again, which in software GL takes the processors the dialog's work needs. Main thread,
// with the window's GL context current. A copy starts without a picture: the texture is the
// original's, and the copy's end must not delete it.
class KeptPicture {
public:
    KeptPicture() = default;
    KeptPicture(const KeptPicture&) {}
    KeptPicture& operator=(const KeptPicture& other)
    {
        if (this != &other)
            drop();
        return *this;
    }
    ~KeptPicture();

    // Reads the rectangle (x, y, width, height, from the bottom left) of the back buffer as the
    // window shows it; the picture is valid when GL took it without an error.
    void keep(const int rect[4]);
    // Reads again the part `rect` (from the bottom left, inside the kept rectangle) of the back
    // buffer into the picture, where a frame drew that part anew; false, and the picture no
    // longer valid, when the part lies outside it or GL refused it.
    bool refresh(const int rect[4]);
    // Draws the picture back over the rectangle it was read from, every stage that could change a
    // texel on the way switched off; a scissor box set before stays, so that a window drawn in
    // part gets the picture in that part alone. GL's state is as before afterwards.
    void draw() const;

    bool valid() const { return m_valid && m_texture != 0; }
    // The picture no longer shows the view; the texture stays for the next one.
    void drop() { m_valid = false; }
    const int* rect() const { return m_rect; }

private:
    unsigned m_texture = 0;  // GL name; 0 until the first picture
    bool m_valid = false;
    int m_rect[4] = {};
    std::vector<uint8_t> m_pixels;  // the read-back on its way to the texture
};
