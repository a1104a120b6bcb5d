#include "app/DesignProductWork.h"

#include <SDL.h>

#include <atomic>
#include <memory>

#include "app/StagedShapeScene.h"
#include "core/LongWork.h"
#include "core/filesystem.h"
#include "sui/Engine.h"

namespace designwork {

Outcome make(IShapeScene& scene, const Request& request, const std::function<IShapeScene*()>& target)
{
    // What the worker builds into, and its answer, belong to the work: a cancelled run goes on
    // writing them after the caller has left.
    struct Job {
        explicit Job(IShapeScene& s) : staged(s) {}
        StagedShapeScene staged;
        std::atomic<bool> built { false };
    };
    auto job = std::make_shared<Job>(scene);
    std::string title;
    if (!sui::Engine::translate(title, "workMakingSolid"))
        title = "workMakingSolid";
    const std::string subject = filesystem::path(request.path).filename();
    const bool finished = LongWork::run(title, subject, [job, request](LongWork::State&) {
        job->built = TrazioFileImport().import(request.kind, &job->staged, request.type, request.path,
                                               TrazioFileImport::kDesignOffset, 0, job->staged.bedSize(),
                                               request.rescale, request.stack, request.place);
    });
    if (!finished) {
        SDL_Log("Making the solid of \"%s\" was cancelled", request.path.c_str());
        return Outcome::Cancelled;
    }
    IShapeScene* into = target ? target() : &scene;
    if (!into)
        return Outcome::Failed;
    if (!job->built) {
        job->staged.tellMessagesIn(*into);
        return Outcome::Failed;
    }
    return job->staged.applyTo(*into) ? Outcome::Added : Outcome::Failed;
}

}  // namespace designwork
