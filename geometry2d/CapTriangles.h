#pragma once

#include <cstddef>
#include <vector>

// Triangles of a prism's cap, nine floats each (x, y, and a third value that is carried along),
// as the tessellation layer hands them over: they share corners exactly, and where the layer's
// double-precision vertices round to the same float, some of them come out flat. A prism is only
// closed when its walls stand on exactly the edges where its cap ends, so the cap is tidied and
// its edges are read from the triangles themselves.
namespace captri {

// A directed edge of the cap's border, the cap lying on its left.
struct BorderEdge {
    float ax, ay, bx, by;
};

// Removes the flat triangles (no area once rounded to float). A flat triangle whose long edge is
// shared with a neighbour splits that neighbour at its middle corner, so no edge of the cap is
// left with a corner standing on it. The others keep their order and orientation.
void removeFlat(std::vector<float>& triangles);

// Turns each flat or nearly flat triangle (a corner on the opposite edge to within the rounding of
// the coordinates) with its neighbour across that edge: the two become two sound triangles with
// the same outline. Points of a straight stretch worked out by interpolation (a section along a
// flat face, a letter's straight stroke) otherwise get spanned by triangles of no real area, which
// solid checks take for folds. Order and orientation are kept.
void turnNearlyFlat(std::vector<float>& triangles);

// Where the region touches itself at a single corner (the crossing of a bow tie, the inner corners
// of a five-pointed star), its lobes share that corner and the walls standing there would share an
// upright edge four ways: no closed solid. Every lobe but the first gets a corner of its own, moved
// a hair (far below a print's resolution) into the lobe.
void separateTouchingCorners(std::vector<float>& triangles);

// The directed edges that no triangle shares in the other direction: the border of the region the
// triangles cover, each edge once, in the order of the triangles.
std::vector<BorderEdge> borderEdges(const std::vector<float>& triangles);

// The border edges again, in the order of the outlines (flat x, y lists) where an outline's edge
// is one of them, then those no outline has: walls built on them follow the outlines wherever
// the cap does, and stand exactly where the cap ends everywhere else.
std::vector<BorderEdge> wallEdges(const std::vector<std::vector<float>>& outlines, const std::vector<float>& triangles);

// The same two steps for a caller that goes on to the walls: separateTouchingCorners, which hands
// back the border edges of the separated cap (borderEdges), and wallEdges from those.
void separateTouchingCorners(std::vector<float>& triangles, std::vector<BorderEdge>& border);
std::vector<BorderEdge> wallEdgesOf(const std::vector<std::vector<float>>& outlines, const std::vector<BorderEdge>& border);

// Lets go of the table the calling thread keeps for reading borders and walls between caps (a
// task of many caps, such as a design product, calls this when it ends).
void releaseThreadTables();

}  // namespace captri
