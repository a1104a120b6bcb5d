#pragma once

#include <string>

#include "formats3d/ISRscene.h"
#include "model/SR3DmeshPool.h"
#include "model/SR3DsceneModelGroup.h"

// A copy of what the native scene file writer reads from a scene, taken on the main thread, so
// that putting the scene into bytes (the long part of a save or an autosave of a big scene) can
// run on a worker while the user goes on editing. It holds the model tree, the meshes those
// models use (renumbered into a pool of its own, in the application pool's order, so the file
// comes out byte for byte as from the scene itself) and copies of their textures' texels. It owns
// no GL names, so it may be destroyed on any thread.
class SceneSnapshot : public ISRscene {
public:
    // Finishes an edit still in progress first (the file holds the document, not a preview).
    explicit SceneSnapshot(ISRscene& scene);

    SR3DmeshPool* meshPool() override { return &m_pool; }
    SR3DsceneModelGroup& modelList() override { return m_models; }
    const std::string& iniText() const override { return m_iniText; }
    // Puts the snapshot (or its selected models) into the bytes of a native scene file, with the
    // meshes scrambled as in every file the application writes; false when that failed. Meant for
    // a worker: it touches nothing but the snapshot.
    bool fileBytes(bool selectionOnly, std::string author, std::string& bytes);

    // Nothing is shown from a worker.
    int showErrorDialog(const std::string&) override { return 0; }

private:
    SR3DmeshPool m_pool;
    SR3DsceneModelGroup m_models;
    std::string m_iniText;
};
