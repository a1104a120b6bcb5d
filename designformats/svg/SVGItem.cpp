/*
 * Gives a group its parent's box, which boxCheck compares its children against.
 */
#include "designformats/svg/SVGItem.h"

void SVGG::run(SVGAttributes&)
{
    if (parent != nullptr)
        box = parent->box;
}
