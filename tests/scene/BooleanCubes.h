// A fixture for booleans of the shapes' cube with a second cube: each case starts from a scene of
// its own, copies the cube as a user's command does, and reads what the boolean left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/AlertSink.h"
#include "tests/scene/KnifeChecks.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/shapes/ImageFixtures.h"

namespace scenetest {

enum class CopyBy { MenuDuplicate, ToolbarDuplicate, DuplicateBeside, DuplicateInPlace };

class BooleanCubesTest : public ::testing::Test {
protected:
    // Copies the selected cube as the command named by `how` does.
    void copySelection(CopyBy how)
    {
        SRscene& scene = rig->scene;
        switch (how) {
        case CopyBy::MenuDuplicate: scene.duplicateUndo({ 10, 0, 10 }); break;  // Edit > Duplicate, Ctrl+D
        case CopyBy::ToolbarDuplicate:  // the context tool bar's duplicate button
            scene.copy(clipboard);
            scene.paste(clipboard);
            break;
        case CopyBy::DuplicateBeside: scene.duplicateUndo({ 20, 0, 0 }); break;  // Ctrl+Right: one width over
        case CopyBy::DuplicateInPlace: scene.duplicateUndo({ 0, 0, 0 }); break;
        }
    }
    std::vector<const SR3DsceneModel*> liveModels() const { return knifetest::liveModels(rig->scene); }
    double volumeOf(const SR3DsceneModel& model) const
    {
        double volume = 0;
        if (model.modelType == SR3DsceneModel::TYPE_MESH && model.meshIndex >= 0)
            volume += shapetest::signedVolume(rig->pool.meshList[size_t(model.meshIndex)]);
        for (const SR3DsceneModel& child : model.children)
            volume += volumeOf(child);
        return volume;
    }
    bool booleanFailed() const
    {
        for (const std::string& call : rig->screen.calls)
            if (call == "booleanErrorShow")
                return true;
        return false;
    }

    // Each case starts from a scene of its own.
    void freshScene()
    {
        rig = std::make_unique<scenetest::SceneRig>();
        clipboard.clear();
    }

    std::unique_ptr<scenetest::SceneRig> rig;
    std::vector<SR3DsceneModel> clipboard;
    gfx::ScopedAlertScript alerts;
};

}  // namespace scenetest
