/*
 * Builds the program's description, refusing it when the embedded asset table is empty, and runs
 * such a builder on its own pthread with a chosen stack size. buildOnWorker hands a WorkerJob on
 * its own stack to runJob and joins the thread before reading the result, so the job outlives
 * every use the thread makes of it. Exceptions are caught on the worker, so none escapes the
 * thread.
 */
#include "shell/app_description.h"

#include "platform/assets/assets.h"

#include <exception>
#include <pthread.h>

namespace zb {

std::optional<AppDescription> makeAppDescription(std::string* error)
{
    AppDescription description { "Zenoblast", ZENOBLAST_VERSION, "Vector-style arcade shooter", "zenoblast",
        ZENOBLAST_APP_ID };
    // The program cannot run without its embedded files; say so here rather than from deep inside the game.
    if (assetPaths().empty()) {
        if (error)
            *error = "the program holds no assets";
        return std::nullopt;
    }
    return description;
}

namespace {

struct WorkerJob
{
    const std::function<std::optional<AppDescription>(std::string*)>* build;
    std::optional<AppDescription> result;
    std::string error;
};

// Every outcome is left in the job; a builder that answers nothing without a reason is given one,
// so the caller has text to report.
void* runJob(void* argument)
{
    auto* job = static_cast<WorkerJob*>(argument);
    try {
        job->result = (*job->build)(&job->error);
        if (!job->result && job->error.empty())
            job->error = "no description";
    } catch (const std::exception& e) {
        job->result.reset();
        job->error = e.what();
    } catch (...) {
        job->result.reset();
        job->error = "unknown failure";
    }
    return nullptr;
}

} // namespace

std::optional<AppDescription> buildOnWorker(
    const std::function<std::optional<AppDescription>(std::string*)>& build, std::size_t stackBytes, std::string* error)
{
    WorkerJob job { &build, std::nullopt, {} };
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_t thread;
    // The thread is created only once the stack size has been accepted; the attributes may be
    // destroyed right after the create.
    const bool started = pthread_attr_setstacksize(&attributes, stackBytes) == 0
        && pthread_create(&thread, &attributes, runJob, &job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) {
        if (error)
            *error = "the worker thread could not be started";
        return std::nullopt;
    }
    pthread_join(thread, nullptr);
    if (!job.result && error)
        *error = job.error;
    return job.result;
}

} // namespace zb
