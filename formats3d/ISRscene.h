#pragma once

#include <string>

class SR3DmeshPool;
class SR3DsceneModelGroup;

// What the model file formats need of an open scene document. The scene editor's document
// implements it; the formats sit below the editor in the build order and know it only by this.
class ISRscene {
public:
    virtual ~ISRscene() = default;

    // The application's single mesh pool, which the scene's models index into.
    virtual SR3DmeshPool* meshPool() = 0;
    // The scene's model list.
    virtual SR3DsceneModelGroup& modelList() = 0;
    // The free resource text stored with the scene; empty when it has none.
    virtual const std::string& iniText() const = 0;
    // Brings an edit still in progress (a tool's preview that only shows on screen) into the
    // document before the scene is written; nothing for a scene without such edits.
    virtual void finishEditing() {}
    // A one-button message box with the translated text of the key; returns the box's result.
    virtual int showErrorDialog(const std::string& messageKey) = 0;
};
