// Packing a folder dropped on the library page into a model kit: the folder's OBJ models become
// scene files with pictures, the kit archive is written beside the folder, and the user decides
// whether it goes into the library. Main thread only, but for the archive's writing.
#include <SDL.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/DesignScreen.h"
#include "core/LongWork.h"
#include "core/file_types.h"
#include "formats3d/archive/LinkoraFile.h"
#include "formats3d/y3d/Y3Dfile.h"
#include "model/ModelFlags.h"
#include "scene/SRscene.h"
#include "sui/Engine.h"
#include "sui/Lang.h"

namespace {

constexpr int kKitMessageOk = 32;
constexpr int kKitMessageYesNo = 0x22;
constexpr int kKitAnswerYes = 2;
constexpr int kKitThumbnailSize = 512;
constexpr unsigned char kKitScrambleMeshes = 1;

std::string kitText(const char* key) { return sui::Engine::translated(key); }

// A scene made for one conversion, given back however the conversion ends.
class KitScene {
public:
    explicit KitScene(DesignScreen& screen) : m_screen(screen), m_scene(screen.createTemporaryScene()) {}
    ~KitScene()
    {
        if (m_scene)
            m_screen.discardTemporaryScene(m_scene);
    }
    KitScene(const KitScene&) = delete;
    KitScene& operator=(const KitScene&) = delete;
    SRscene* get() const { return m_scene; }

private:
    DesignScreen& m_screen;
    SRscene* m_scene;
};

}  // namespace

bool DesignScreen::convertFileToY3d(const std::string& source, const std::string& target, void* context)
{
    auto* screen = static_cast<DesignScreen*>(context);
    if (!screen)
        return false;
    KitScene scene(*screen);
    if (!scene.get())
        return false;
    SDL_Log("Open to convert: %s", source.c_str());
    const int type = file_types::getFileType(filesystem::path(source).filename());
    if (screen->importFiles(scene.get(), { source }, type, 8) != 1)
        return false;
    std::string author = screen->getUserEmail();
    SDL_Log("Converting to: %s", target.c_str());
    // A kit's models are whole models of their own, not meshes the editor split off one.
    for (SR3DsceneModel& model : scene.get()->models.models)
        ModelFlags::setSingleMesh(model, false);
    Y3Dfile writer;
    return writer.Y3Dexport(target, scene.get(), false, kKitScrambleMeshes, author, 0);
}

bool DesignScreen::createThumbnail(const std::string& source, const std::string& png, void* context)
{
    auto* screen = static_cast<DesignScreen*>(context);
    if (!screen)
        return false;
    KitScene scene(*screen);
    if (!scene.get())
        return false;
    SDL_Log("Open to generate thumb: %s", source.c_str());
    // Read as a scene file whatever its name says: environments (".y3e") are scene files too.
    if (screen->importFiles(scene.get(), { source }, file_types::FT_SCENE, 8, ".y3d") != 1)
        return false;
    SDL_Log("Generate thumb: %s", png.c_str());
    SDL_RWops* out = SDL_RWFromFile(png.c_str(), "w+b");
    if (!out)
        return false;
    scene.get()->renderThumbnail(out, kKitThumbnailSize, kKitThumbnailSize, false, true, 0, 1.0f, 1.0f, 1.0f, 1.0f);
    const Sint64 written = SDL_RWsize(out);
    SDL_RWclose(out);
    return written > 0;
}

bool DesignScreen::packFolderIntoKit(const std::string& folder, std::string& kitPath)
{
    sui::Engine& engine = sui::engine();
    const std::string question = kitText("kitConvertQuestion") + "\n\n" + kitText("kitFolderGuide");
    if (engine.showMessageBox(kKitMessageYesNo, question.c_str(), kTitle) != kKitAnswerYes)
        return false;
    // Validation converts models and renders pictures through scenes: it stays on this thread.
    LinkoraFile validator;
    validator.userData = this;
    validator.convertCallback = &DesignScreen::convertFileToY3d;
    validator.thumbnailCallback = &DesignScreen::createThumbnail;
    std::vector<std::string> members;
    std::string report;
    if (!validator.validateFolder(folder, members, report, nullptr)) {
        const std::string refusal = kitText("kitCannotCreate") + "\n" + report;
        engine.showMessageBox(kKitMessageOk, refusal.c_str(), kTitle);
        return false;
    }
    const std::filesystem::path dropped(folder);
    const std::string kit = (dropped.parent_path() / (dropped.stem().string() + ".y3z")).string();
    // The archive is written on a worker with the progress shown: a kit of many models takes a while.
    struct Packing {
        bool packed { false };
        std::string report;
    };
    auto packing = std::make_shared<Packing>();
    packing->report = report;
    const bool finished = LongWork::run(sui::Engine::translated("workPackingKit"), dropped.filename().string(),
                                        [packing, folder, members, kit](LongWork::State&) {
        LinkoraFile packer;
        packing->packed = packer.packFolder(folder, members, kit, packing->report);
    });
    if (!finished)
        return false;  // cancelled: nothing is said and nothing uploaded
    if (!packing->packed) {
        const std::string failure = packing->report + "\n" + kitText("kitNotPacked");
        engine.showMessageBox(kKitMessageOk, failure.c_str(), kTitle);
        return false;
    }
    SDL_Log("A model kit was packed at %s", kit.c_str());
    const Lang* lang = sui::Engine::language();
    const std::string upload = packing->report + (lang ? lang->format("kitUploadQuestion", kit) : kit);
    if (engine.showMessageBox(kKitMessageYesNo, upload.c_str(), kTitle) != kKitAnswerYes)
        return false;
    kitPath = kit;
    return true;
}
