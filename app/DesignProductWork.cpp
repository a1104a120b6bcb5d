/*
 * Builds a design's solid on a worker and adds it to a scene on the caller's thread. The worker
 * imports into a staged scene inside a shared job; make waits for it, asks for the live scene, and
 * then applies the staged result or passes on its messages.
 */
#include "app/DesignProductWork.h"

#include <SDL.h>

#include <atomic>
#include <memory>

#include "app/StagedShapeScene.h"
#include "core/LongWork.h"
#include "core/filesystem.h"
#include "sui/Engine.h"

namespace designwork {

Outcome make(IShapeScene& scene, const Request& request, const std::function<IShapeScene*()>& target,
             std::string* failureKey)
{
    // What the worker builds into, and its answer, belong to the work: a cancelled run goes on
    // writing them after the caller has left.
    struct Job {
        explicit Job(IShapeScene& s) : staged(s) {}
        StagedShapeScene staged;
        std::atomic<bool> built { false };
        std::string messageKey;  // written by the worker before `built`, read after it has finished
    };
    auto job = std::make_shared<Job>(scene);
    std::string title;
    if (!sui::Engine::translate(title, "workMakingSolid"))
        title = "workMakingSolid";
    const std::string subject = filesystem::path(request.path).filename();
    // The request is captured by copy and the job by shared pointer, so a cancelled worker never
    // touches the caller's variables.
    const bool finished = LongWork::run(title, subject, [job, request](LongWork::State&) {
        TrazioFileImport importer;
        const bool built = importer.import(request.kind, &job->staged, request.type, request.path,
                                           TrazioFileImport::kDesignOffset, 0, job->staged.bedSize(),
                                           request.rescale, request.stack, request.place);
        if (!built)
            job->messageKey = importer.messageKey(request.type);
        job->built = built;
    });
    // The job is not read here, since the worker may still be writing to it.
    if (!finished) {
        SDL_Log("Making the solid of \"%s\" was cancelled", request.path.c_str());
        return Outcome::Cancelled;
    }
    // Filled in on success too, so a later failure, such as a vanished scene, already has a key to
    // show.
    if (failureKey)
        *failureKey = job->messageKey.empty() ? TrazioFileImport().messageKey(request.type) : job->messageKey;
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
