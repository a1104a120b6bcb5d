#include "core/invert4x4.h"

#include <cmath>
#include <utility>

namespace {

// Eliminates column `col` of `src` from `dst` for the columns after it; the augmented half (4..7) only where src is
// non-zero, which keeps the exact zeros of the identity exact.
void eliminate(float* dst, const float* src, int col)
{
    const float mul = dst[col] / src[col];
    for (int j = col + 1; j < 4; ++j)
        dst[j] -= mul * src[j];
    for (int j = 4; j < 8; ++j)
        if (src[j] != 0.0f)
            dst[j] -= mul * src[j];
}

void swapIfLarger(float*& lower, float*& upper, int col)
{
    if (std::fabs(lower[col]) > std::fabs(upper[col]))
        std::swap(lower, upper);
}

// Removes column `col`, already solved in `solved`, from `row`'s augmented half.
void removeSolved(float* row, const float* solved, int col)
{
    const float mul = row[col];
    for (int j = 4; j < 8; ++j)
        row[j] -= solved[j] * mul;
}

void scaleAugmented(float* row, float s)
{
    for (int j = 4; j < 8; ++j)
        row[j] *= s;
}

} // namespace

bool invert4x4(const float in[4][4], float out[4][4])
{
    float wk[4][8] {};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j)
            wk[i][j] = in[i][j];
        wk[i][4 + i] = 1.0f;
    }
    float* r[4] = { wk[0], wk[1], wk[2], wk[3] };

    // Column 0.
    swapIfLarger(r[3], r[2], 0);
    swapIfLarger(r[2], r[1], 0);
    swapIfLarger(r[1], r[0], 0);
    if (r[0][0] == 0.0f)
        return false;
    for (int k = 1; k < 4; ++k)
        eliminate(r[k], r[0], 0);

    // Column 1.
    swapIfLarger(r[3], r[2], 1);
    swapIfLarger(r[2], r[1], 1);
    if (r[1][1] == 0.0f)
        return false;
    for (int k = 2; k < 4; ++k)
        eliminate(r[k], r[1], 1);

    // Column 2.
    swapIfLarger(r[3], r[2], 2);
    if (r[2][2] == 0.0f)
        return false;
    eliminate(r[3], r[2], 2);
    if (r[3][3] == 0.0f)
        return false;

    // Back substitution.
    scaleAugmented(r[3], 1.0f / r[3][3]);
    for (int k = 2; k >= 0; --k)
        removeSolved(r[k], r[3], 3);
    scaleAugmented(r[2], 1.0f / r[2][2]);
    for (int k = 1; k >= 0; --k)
        removeSolved(r[k], r[2], 2);
    scaleAugmented(r[1], 1.0f / r[1][1]);
    removeSolved(r[0], r[1], 1);
    scaleAugmented(r[0], 1.0f / r[0][0]);

    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[i][j] = r[i][4 + j];
    return true;
}
