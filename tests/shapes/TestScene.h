#pragma once

// A stand-in for the scene document: the fields the shape builders touch, and appendModels and
// showMessage reduced to what a test can observe (the undo records and messages are counted).
#include <string>
#include <vector>

#include "graphics/CIwMaterial.h"
#include "graphics/CIwTexture.h"
#include "model/SR3DsceneModel.h"
#include "shapes/IShapeScene.h"
#include "shapes/TrazioFileImport.h"

namespace shapetest {

// The six products of a design import, with the names their test messages use.
struct ProductKind {
    TrazioFileImport::SFTYPE kind;
    const char* name;
};
inline constexpr ProductKind kProductKinds[] = {
    { TrazioFileImport::SF_EXTRUDE, "extrusion" },     { TrazioFileImport::SF_COOKIECUTTER, "cookie cutter" },
    { TrazioFileImport::SF_JEWELBOX, "jewellery box" }, { TrazioFileImport::SF_STENCIL, "stencil" },
    { TrazioFileImport::SF_STENCILBOX, "stencil box" }, { TrazioFileImport::SF_EMBOSS, "pendant" },
};

// The pool's meshes grouped into the pieces the builders wrote: a run of weld-flagged meshes is one.
inline std::vector<std::vector<const SR3Dmesh*>> pieces(const SR3DmeshPool& pool)
{
    std::vector<std::vector<const SR3Dmesh*>> out;
    bool inRun = false;
    for (const SR3Dmesh& m : pool.meshList) {
        if (!(inRun && m.welded))
            out.emplace_back();
        out.back().push_back(&m);
        inRun = m.welded;
    }
    return out;
}

class TestScene : public IShapeScene {
public:
    SR3DmeshPool pool;
    SR3DsceneModelGroup root;
    unsigned int colour = 0xff336699;
    CIwFVec3 bed { 200, 200, 180 };
    std::vector<std::string> messages;
    std::vector<std::string> undoRecords;
    bool footprints = true;  // off to test a scene that makes none
    bool refuseModels = false;  // acts as a scene out of memory
    CIwMaterial material;
    std::shared_ptr<CIwTexture> keptTexture;

    SR3DmeshPool* meshPool() override { return &pool; }
    SR3DsceneModelGroup& rootModels() override { return root; }
    unsigned int currentColour() const override { return colour; }
    CIwFVec3 bedSize() const override { return bed; }
    void showMessage(const std::string& key) override { messages.push_back(key); }
    CIwMaterial* displayMaterial() override { return &material; }
    void keepTexture(std::shared_ptr<CIwTexture> texture) override { keptTexture = std::move(texture); }

    bool appendModels(SR3DmeshPool* from, unsigned int first, bool stack, bool, bool undo) override
    {
        if (first >= from->meshList.size())
            return true;
        if (refuseModels) {
            showMessage("NoMemory");
            return false;
        }
        root.clearSelections();
        SR3DsceneModel group;
        group.newGroup(from, -1, first, unsigned(from->meshList.size()), colour, footprints, false);
        if (footprints)
            group.createFootPrint(from);
        if (stack)
            group.stackGroup();
        group.selected = 1;
        if (!root.append(group)) {
            showMessage("NoMemory");
            return false;
        }
        if (undo)
            undoRecords.push_back("ur_create");
        return true;
    }

    size_t selectedCount() const
    {
        size_t n = 0;
        for (const SR3DsceneModel& m : root.models)
            n += m.selected ? 1 : 0;
        return n;
    }
};

}  // namespace shapetest
