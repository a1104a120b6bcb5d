/*
 * Defines the shared identity constant, which GetInverse returns for every matrix.
 */
#include "core/CIwFMat2D.h"

const CIwFMat2D CIwFMat2D::g_Identity {};
