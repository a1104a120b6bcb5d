// The mouse cursors of the 3D view: the system arrow, seven pictures stored as text (32 x 32,
// "." black, "X" white, blank transparent, the hot spot on the last line) and the knife and
// stretch images.
#include <cstdio>
#include <cstring>

#include "scene/SR3Dcanvas.h"
#include "sui/Engine.h"

namespace {

// OpenHand
const char* const kOpenHand[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FFFFFF",
    "         XXXXX                  ",
    "         X...XXXXX              ",
    "         X...X...X              ",
    "         X...X...X              ",
    "     XXXXX...X...XXXXX          ",
    "     X...X...X...X...X          ",
    "     X...X...X...X...X          ",
    "     X...X...X...X...X          ",
    "     X...X...X...X...X          ",
    "     X...X...X...X...X          ",
    "     X...X...X...X...X          ",
    "     X...X...X...X...X          ",
    "XXXXXX...X...X...X...X          ",
    "X........X...X...X...X          ",
    "X....................X          ",
    "X....................X          ",
    "X....................X          ",
    "X....................X          ",
    "XXXXXX...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     XXX...........XXX          ",
    "       X...........X            ",
    "       X...........X            ",
    "       XXXXXXXXXXXXX            ",
    "                                ",
    "                                ",
    "10,0",
};

// PointingHand
const char* const kPointingHand[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FFFFFF",
    "       XXXXXX                   ",
    "       X....X                   ",
    "       X....X                   ",
    "       X....X                   ",
    "       X....X                   ",
    "       X....X                   ",
    "       X....X                   ",
    "       X....X                   ",
    "       X....XXXX                ",
    "       X.......XXXX             ",
    "       X..........XXXX          ",
    "       X.............X          ",
    "       X.............X          ",
    "     XXX.............X          ",
    "     X...............X          ",
    "  XXXX...............X          ",
    "  X..................X          ",
    "  X..................X          ",
    "  X..................X          ",
    "  X..................X          ",
    "  X..................X          ",
    "  XXXX...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     X...............X          ",
    "     XXX...........XXX          ",
    "       X...........X            ",
    "       X...........X            ",
    "       XXXXXXXXXXXXX            ",
    "                                ",
    "                                ",
    "10,0",
};

// Vertical
const char* const kVertical[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FFFFFF",
    "              XXXX              ",
    "             XX..XX             ",
    "            XX....XX            ",
    "           XX......XX           ",
    "          XX........XX          ",
    "         XX..........XX         ",
    "         X............X         ",
    "         XXXXXX..XXXXXX         ",
    "              X..X              ",
    "              X..X              ",
    "              X..X              ",
    "              X..X              ",
    "              X..X              ",
    "              X..X              ",
    "              X..X              ",
    "              X..X              ",
    "              X..X              ",
    "              X..X              ",
    "         XXXXXX..XXXXXX         ",
    "         X............X         ",
    "         XX..........XX         ",
    "          XX........XX          ",
    "           XX......XX           ",
    "            XX....XX            ",
    "             XX..XX             ",
    "              XXXX              ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "16,13",
};

// Horizontal
const char* const kHorizontal[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FFFFFF",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "       XXX            XXX       ",
    "      XX.X            X.XX      ",
    "     XX..X            X..XX     ",
    "    XX...X            X...XX    ",
    "   XX....X            X....XX   ",
    "  XX.....XXXXXXXXXXXXXX.....XX  ",
    "  X..........................X  ",
    "  X..........................X  ",
    "  XX.....XXXXXXXXXXXXXX.....XX  ",
    "   XX....X            X....XX   ",
    "    XX...X            X...XX    ",
    "     XX..X            X..XX     ",
    "      XX.X            X.XX      ",
    "       XXX            XXX       ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "16,12",
};

// Rotate
const char* const kRotate[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FFFFFF",
    "                   XXXX         ",
    "                   X..X         ",
    "                  XX..XX        ",
    "                 XX....XX       ",
    "        XXXX    XX......XX      ",
    "        X..XX   X........X      ",
    "       XX...X   X........X      ",
    "      XX...XX   XXXXX...XX      ",
    "      X...XX        XX...X      ",
    "      X...X          X...X      ",
    "      X..XX          XX..X      ",
    "      X..X            X..X      ",
    "      X..X            X..X      ",
    "      X..XX          XX..X      ",
    "      X...X          X...X      ",
    "      X...XX        XX...X      ",
    "      XX...XX      XX...XX      ",
    "       XX...XXX  XXX...XX       ",
    "        X.....XXXX.....X        ",
    "        XXX..........XXX        ",
    "          XX........XX          ",
    "           XXXXXXXXXX           ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "16,10",
};

// DiagonalDown
const char* const kDiagonalDown[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FFFFFF",
    "                                ",
    "                                ",
    "                                ",
    "       XXXXXXXXXX               ",
    "      XX........X               ",
    "      X........XX               ",
    "      X.......XX                ",
    "      X......XX                 ",
    "      X......XX                 ",
    "      X.......XX                ",
    "      X...XX...XX               ",
    "      X..XXXX...XX              ",
    "      X.XX  XX...XX    XXX      ",
    "      XXX    XX...XX  XX.X      ",
    "              XX...XXXX..X      ",
    "               XX...XX...X      ",
    "                XX.......X      ",
    "                 XX......X      ",
    "                 XX......X      ",
    "                XX.......X      ",
    "               XX........X      ",
    "               X........XX      ",
    "               XXXXXXXXXX       ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "16,13",
};

// DiagonalUp
const char* const kDiagonalUp[] = {
    "32 32 3 1",
    "  c None",
    ". c #000000",
    "X c #FFFFFF",
    "                                ",
    "                                ",
    "                                ",
    "               XXXXXXXXXX       ",
    "               X........XX      ",
    "               XX........X      ",
    "                XX.......X      ",
    "                 XX......X      ",
    "                 XX......X      ",
    "                XX.......X      ",
    "               XX...XX...X      ",
    "              XX...XXXX..X      ",
    "      XXX    XX...XX  XX.X      ",
    "      X.XX  XX...XX    XXX      ",
    "      X..XXXX...XX              ",
    "      X...XX...XX               ",
    "      X.......XX                ",
    "      X......XX                 ",
    "      X......XX                 ",
    "      X.......XX                ",
    "      X........XX               ",
    "      XX........X               ",
    "       XXXXXXXXXX               ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "                                ",
    "16,13",
};

}  // namespace

// Makes a colour cursor of a picture: a header line (width, height, colours, characters per
// pixel), one line per colour, the rows, and the hot spot "x,y". Null when SDL has no cursors.
SDL_Cursor* cursorFromPicture(const char* const* lines)
{
    // All four start at zero, so a field the scan cannot fill fails the tests below instead of
    // holding a stray value. The pictures here all begin with "32 32 3 1": 32 wide, 32 high, three
    // colour lines, one character per pixel.
    int width = 0, height = 0, colours = 0, perPixel = 0;
    // The || order matters: the sizes are looked at only once all four numbers have been read. One
    // character per pixel is required because the loop below takes column x straight from
    // character x of the row; a wider code would need another way of indexing.
    if (std::sscanf(lines[0], "%d %d %d %d", &width, &height, &colours, &perPixel) != 4 || width <= 0 || height <= 0
        || perPixel != 1)
        return nullptr;
    // The colour lines are stepped over, not read: the loop below has the meaning of "X" and "."
    // built in, so editing a colour line changes nothing on screen. With three colours the rows
    // start at lines[4].
    const char* const* rows = lines + 1 + colours;
    int hotX = 0, hotY = 0;
    // The hot spot is found by counting, since the arrays carry no length or end mark: with 32
    // rows it is rows[32], which is lines[36]. A picture must therefore have exactly as many rows
    // as its header says, or a row would be read here as the hot spot. If the text does not scan,
    // the hot spot stays at the top left corner, 0,0.
    std::sscanf(rows[height], "%d,%d", &hotX, &hotY);
    // RGBA32 names the order of the bytes in memory, red first and alpha last, on little and big
    // endian machines alike. That is what lets the loop write single bytes by offset.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    // The caller stores the null in its slot. showCursor() tests for that and leaves the cursor
    // already on screen as it is.
    if (!surface)
        return nullptr;
    for (int y = 0; y < height; ++y) {
        // Rows are pitch bytes apart, which may be more than 4 * width because SDL can pad them,
        // so each row's start is worked out from the pitch. The cast to bytes comes first so that
        // the offset counts bytes and not pixels.
        auto* out = reinterpret_cast<uint8_t*>(surface->pixels) + y * surface->pitch;
        // The row's real length is measured so that one shorter than the width is never read past
        // its end.
        const size_t length = std::strlen(rows[y]);
        for (int x = 0; x < width; ++x) {
            // Columns missing at the right count as blanks: a row of 30 characters in a 32 wide
            // picture leaves columns 30 and 31 transparent. Characters beyond the width are
            // ignored.
            const char c = size_t(x) < length ? rows[y][x] : ' ';
            const uint8_t value = c == 'X' ? 255 : 0;
            // Four bytes per pixel: column 9 fills bytes 36 to 38 with its grey value and byte 39
            // with its alpha.
            out[4 * x + 0] = out[4 * x + 1] = out[4 * x + 2] = value;
            // "X" becomes 255,255,255,255 and "." becomes 0,0,0,255. A blank, or any other
            // character, becomes 0,0,0,0, so a mistyped character shows as a hole in the picture
            // and not as an error.
            out[4 * x + 3] = c == '.' || c == 'X' ? 255 : 0;
        }
    }
    // SDL refuses a hot spot outside the picture, so both numbers have to stay below the width and
    // height. A refusal gives null, which is passed on to the caller like the failures above.
    SDL_Cursor* cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    // The cursor does not need the surface once it has been made, and the surface still belongs to
    // this function, so it is freed whether or not a cursor came back.
    SDL_FreeSurface(surface);
    return cursor;
}

// Fills the slots that the pointer handlers index by cursor number. SDL's video side has to be up
// before this runs, since cursors cannot be made without it. The handlers also keep a bare copy of
// a slot in toolCursor, so a cursor must outlive any use of that copy.
void SR3Dcanvas::createCursors()
{
    // The resting cursor, taken from the platform: showCursor() goes back to it when the pointer
    // leaves the view, on Escape, and after a pan if no tool cursor is set.
    cursors[CursorArrow] = SDL_CreateSystemCursor(SDL_SYSTEM_CURSOR_ARROW);
    // Shown while panning. Its hot spot, 10,0, lies on the tip of the tallest finger.
    cursors[CursorOpenHand] = cursorFromPicture(kOpenHand);
    // Shown in the select tool when the pointer is over something with a touchId above zero and no
    // edit-box handle is under it.
    cursors[CursorPointingHand] = cursorFromPicture(kPointingHand);
    // This and the next four are picked in onTouch() from what getEditBoxCursor() answers for the
    // handle under the pointer. Their hot spots sit near the middle of the drawing, not of the 32
    // x 32 square: this arrow fills rows 0 to 25, hence 16,13.
    cursors[CursorVertical] = cursorFromPicture(kVertical);
    cursors[CursorHorizontal] = cursorFromPicture(kHorizontal);
    cursors[CursorRotate] = cursorFromPicture(kRotate);
    // Down and up are read from left to right: this arrow runs from the upper left to the lower
    // right, and the next one from the lower left to the upper right.
    cursors[CursorDiagonalDown] = cursorFromPicture(kDiagonalDown);
    cursors[CursorDiagonalUp] = cursorFromPicture(kDiagonalUp);
    // These two images come through the engine, so they are loaded only while it is running;
    // otherwise this function leaves both slots untouched.
    if (sui::Engine::running()) {
        // onTouchIn() and dragStep() put this slot, or the stretch one, into toolCursor according
        // to the tool, and onRelease() brings it back after a pan. They test it for null first, so
        // an image that gave no cursor leaves the tool usable under the previous pointer.
        cursors[CursorKnife] = sui::engine().loadCursor("KnifeCursor_black.png", 0, 0);
        cursors[CursorStretch] = sui::engine().loadCursor("stretchtoolcursor_black.png", 0, 0);
    }
}
