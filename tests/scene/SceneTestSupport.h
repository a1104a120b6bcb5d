#pragma once

// What the scene tests share: a stand-in main screen that records what the scene asks of it, a clock
// stepped by hand, and scenes of boxes in their own mesh pool.
#include <string>
#include <utility>
#include <vector>

#include "graphics/SRautoshape.h"
#include "model/SR3DmeshPool.h"
#include "scene/ISceneScreen.h"
#include "scene/SRscene.h"
#include "scene/grid3d.h"
#include "shapes/SR3Dshapes.h"
#include "sui/Clock.h"
#include "sui/Engine.h"

namespace scenetest {

class RecordingScreen : public ISceneScreen {
public:
    float brimWidth = 0.0f;
    std::vector<std::string> calls;
    bool alignToolsEnabled = false;

    float getBrimWidth() override { return brimWidth; }
    void enableAlignTools(bool enable) override
    {
        alignToolsEnabled = enable;
        calls.push_back(enable ? "enableAlignTools(true)" : "enableAlignTools(false)");
    }
    void setDefaultTool() override { calls.push_back("setDefaultTool"); }
    void hideToolInfoNotification() override { calls.push_back("hideToolInfoNotification"); }
    void notifyObjectsListChange() override { calls.push_back("notifyObjectsListChange"); }
    std::string dataFolder;
    std::string email;
    std::string getUserDataFolder() override { return dataFolder; }
    std::string getUserEmail() override { return email; }
    std::string getFontPath(const FontFileRef& font) override { return font.path; }
    std::string getFontPath(const std::string&, const std::string& fontFile) override { return fontFile; }
    // Placeholder names rewritten by renameFontPlaceholder: from → to.
    std::vector<std::pair<std::string, std::string>> placeholders;
    void renameFontPlaceholder(std::string& fontName, std::string&) override
    {
        for (const auto& [from, to] : placeholders)
            if (fontName == from)
                fontName = to;
    }
    void booleanErrorShow(const std::string& reasonKey) override
    {
        calls.push_back("booleanErrorShow");
        booleanErrorReason = reasonKey;
    }
    std::string booleanErrorReason;
};

// The application clock for a test's scope, moved on by hand.
class ManualClock : public sui::Clock {
public:
    uint64_t time = 1000;

    ManualClock() { sui::Engine::setClock(this); }
    ~ManualClock() override { sui::Engine::setClock(nullptr); }
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    uint64_t now() override { return time; }
    void delay(uint32_t ms) override { time += ms; }
};

// A scene over its own pool and a round bed of radius 65, as the 3D view sets one up.
struct SceneRig {
    SRautoshape shapes;
    SR3DmeshPool pool;
    grid3d grid { 0, {}, { 65, 65, 120 }, { 100, 100 }, { 5, 5 }, 0xffa0a0a0, 0xff606060, 0xff303030, 0xff0000ff };
    RecordingScreen screen;
    SRscene scene { 0, &screen, shapes };

    SceneRig()
    {
        scene.pool = &pool;
        scene.grid = &grid;
        scene.setViewport(0, 0, 800, 600);
    }

    // Appends a box model with the given half extents centred at `centre`, standing on its bottom
    // when `onBed`; returns its index in the model list.
    int addBox(CIwFVec3 halfExtents, CIwFVec3 centre = {}, bool selected = true)
    {
        SR3Dmesh mesh = SR3Dshapes::cuboid({ 0, halfExtents.y, 0 }, halfExtents, 1, 0xff808080, false);
        pool.appendMesh(mesh);
        SR3DsceneModel model(unsigned(pool.meshList.size() - 1), &pool);
        model.Translate(centre);
        model.selected = selected ? 1 : 0;
        scene.models.append(model);
        return int(scene.models.models.size() - 1);
    }

    CIwFVec3 extent(int index) const
    {
        const bbox3d& b = scene.models.models[size_t(index)].box;
        return b.max - b.min;
    }
};

}  // namespace scenetest
