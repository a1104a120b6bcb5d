#pragma once

// Gauss-Jordan inverse of a 4x4 matrix given as mathematical rows, shared by the affine matrix and the OpenGL-style
// projection helpers so both invert exactly alike. Pivoting swaps row references with strict magnitude
// comparisons; only an exactly zero pivot counts as singular (false, out unwritten), so a nearly singular matrix
// gives very large elements.
bool invert4x4(const float in[4][4], float out[4][4]);
