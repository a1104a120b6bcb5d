#pragma once

#include <string>

namespace apptest {

// A closed box of `size` units with its lowest corner at (cx, cy, cz), as OBJ text.
inline std::string boxObj(float size, float cx = 0, float cy = 0, float cz = 0)
{
    std::string s;
    for (int i = 0; i < 8; ++i) {
        const float x = cx + ((i & 1) ? size : 0), y = cy + ((i & 2) ? size : 0), z = cz + ((i & 4) ? size : 0);
        s += "v " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + "\n";
    }
    s += "f 1 3 4 2\nf 5 6 8 7\nf 1 2 6 5\nf 3 7 8 4\nf 1 5 7 3\nf 2 4 8 6\n";
    return s;
}

}  // namespace apptest
