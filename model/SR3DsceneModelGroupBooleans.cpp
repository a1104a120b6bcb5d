// The boolean request of the model list: the selection goes to the mesh-boolean adapter, and only
// a success touches the list.
#include <exception>

#include <SDL.h>

#include "model/SR3DmergeTriangles.h"
#include "model/SR3DsceneModelGroup.h"

bool SR3DsceneModelGroup::boolSelections(SR3DmeshPool* pool, int operation, unsigned colour)
{
    SDL_Log("*************** BOOLEAN CONVERSION *******************");
    bool done = false;
    try {
        // The operands are copies of the selected models, first to last.
        std::vector<SR3DsceneModel> operands;
        for (const SR3DsceneModel& m : models)
            if (ifModelSelected(m))
                operands.push_back(m);
        // The kit combines them into one new pool mesh.
        done = SR3DmergeTriangles::booleanModels(operands, pool, operation, colour);
    } catch (const std::exception& e) {
        // Running out of memory while copying or flattening fails the request like any other
        // failure; the pool is appended to only at the very end, so nothing was changed.
        SDL_Log("Boolean conversion: %s", e.what());
        done = false;
    }
    // A failure changes nothing; a result replaces the operands.
    if (!done) {
        SDL_Log("*************** ERROR IN BOOLEAN CONVERSION *******************");
        return false;
    }
    for (SR3DsceneModel& m : models) {
        if (ifModelSelected(m)) {
            m.selected = 0;
            m.deleted = 1;
        }
    }
    SDL_Log("*************** BOOLEAN CONVERSION COMPLETE *******************");
    return true;
}
