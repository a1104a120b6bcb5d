#pragma once

#include <string>
#include <vector>

#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"
#include "shapes/IShapeScene.h"

// A stand-in scene for a builder that runs on a worker thread: a mesh pool and a model list of
// its own, and the colour and bed size of the real scene copied when it is made. Nothing of the
// real scene is touched until applyTo moves what was built into it, on the main thread and in
// the order the builder made it. Dropped unapplied, it leaves the real scene as it was.
class StagedShapeScene : public IShapeScene {
public:
    // Main thread: takes what the builder may ask of the real scene.
    explicit StagedShapeScene(IShapeScene& target);

    SR3DmeshPool* meshPool() override { return &pool; }
    SR3DsceneModelGroup& rootModels() override { return models; }
    unsigned int currentColour() const override { return colour; }
    CIwFVec3 bedSize() const override { return bed; }
    // Recorded, and made in the real scene by applyTo. Always true here.
    bool appendModels(SR3DmeshPool* from, unsigned int first, bool stack, bool place, bool undo) override;
    // Recorded, and shown by applyTo.
    void showMessage(const std::string& key) override { messages.push_back(key); }
    // Images (and their textures) are main-thread work: a staged scene takes none.
    CIwMaterial* displayMaterial() override { return nullptr; }
    void keepTexture(std::shared_ptr<CIwTexture>) override {}

    // Main thread: the staged meshes join the real pool, the staged root models (their mesh
    // indices moved along, a footprint made here for any that lacks one) join the real list,
    // then the recorded model appends and messages are
    // made there. False, with the real scene unchanged and "NoMemory" shown, when the pool
    // refuses a mesh; false too when the builder's own calls failed there.
    bool applyTo(IShapeScene& target);
    // Main thread: shows the recorded messages alone, for a build that failed.
    void tellMessagesIn(IShapeScene& target);
    bool holdsNothing() const { return pool.meshList.empty() && models.models.empty(); }

private:
    struct Append {
        unsigned int first;
        bool stack;
        bool place;
        bool undo;
    };
    SR3DmeshPool pool;
    SR3DsceneModelGroup models;
    unsigned int colour { 0 };
    CIwFVec3 bed;
    std::vector<Append> appends;
    std::vector<std::string> messages;
};
