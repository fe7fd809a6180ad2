/*
 * Checks the demo's options, then runs each chosen scene through the module, the engine's robust
 * filter and, when built in, Speex, printing a scene's tables before the next scene starts. Both
 * scenes go through runScene, which fills one SceneRun, and the results are kept to the end
 * because the picture is drawn from them together. Rejected option values return the usage status,
 * other failures the general one.
 */
#include "host/cli/demo_command.h"

#include <cmath>
#include <memory>

#include "host/cli/demo_report.h"
#include "host/cli/demo_scenes.h"
#include "host/cli/exit_status.h"
#include "host/cli/module_limits.h"

#if QUENBAR_HOST_HAS_SOUND_FILES
#include "host/cli/demo_picture.h"
#include "host/cli/output_files.h"
#include "host/cli/speex_peer.h"
#endif

bool demoHasSoundLibraries() {
    return QUENBAR_HOST_HAS_SOUND_FILES != 0;
}

namespace {

int fail(const std::string& message, int status = kExitFailure) {
    std::fprintf(stderr, "error: %s\n", message.c_str());
    return status;
}

// The caller must have filled run->scene first; the cancellers' results are added beside it.
bool runScene(const qbhost::Module& module, const DemoOptions& options, SceneRun* run,
              std::string* error) {
    if (!runModuleOnScene(module, run->scene, options.blockLength, options.mu, &run->module,
                          error)) {
        return false;
    }
    // An end of 0 means the scene has no double talk, which marks it as the identification scene.
    const bool identify = run->scene.doubleTalkEnd == 0;
    run->robust = runEngineOnScene(run->scene, options.blockLength, 0, options.mu,
                                   StepControl::Robust, identify);
    // The engine run gives no error text, so failure is recognised by an error signal whose length
    // differs from the microphone's.
    if (run->robust.error.size() != run->scene.mic.size()) {
        *error =
            "no memory for the robust filter of " + std::to_string(options.blockLength) + " taps";
        return false;
    }
#if QUENBAR_HOST_HAS_SOUND_FILES
    run->peer = runSpeexOnScene(run->scene, options.blockLength);
#endif
    return true;
}

}  // namespace

int runDemoCommand(const qbhost::Module& module, const DemoOptions& options, std::FILE* out) {
    const bool wantIdentify = options.scene == "all" || options.scene == "identify";
    const bool wantSpeech = options.scene == "all" || options.scene == "speech";
    if (!wantIdentify && !wantSpeech) {
        return fail("--scene " + options.scene + ": choose identify, speech or all", kExitUsage);
    }
    if (std::string problem = checkBlockLength(options.blockLength); !problem.empty()) {
        return fail(problem, kExitUsage);
    }
    // The step size can only be judged against limits read from the module, so this check follows
    // those that need no module.
    ModuleLimits limits;
    std::string error;
    if (!readModuleLimits(module, &limits, &error)) return fail(error);
    if (std::string problem = checkMu(limits, options.mu); !problem.empty()) {
        return fail(problem, kExitUsage);
    }
    if (wantSpeech && !demoHasSoundLibraries()) {
        // Asking for speech by name fails without the libraries, while "all" only prints a note
        // and goes on with the identification scene.
        if (options.scene == "speech") {
            return fail("the speech scene needs libsndfile and Speex DSP, which this build lacks");
        }
        std::fprintf(stderr,
                     "note: this build has the identification scene only (no libsndfile, Speex "
                     "DSP or gnuplot)\n");
    }
    // CSV output turns the picture off, which also keeps the closing "picture:" line out of the
    // tables.
    const bool drawPicture = options.drawPicture && !options.csv && demoHasSoundLibraries();
#if QUENBAR_HOST_HAS_SOUND_FILES
    // The folder is checked before any scene runs, so a bad --picture path is reported without
    // waiting for the computation.
    if (drawPicture) {
        if (std::string problem = checkOutputFolder({"--picture", options.picture});
            !problem.empty()) {
            return fail(problem);
        }
    }
#endif

    // A scene that is not run stays null, and drawDemoPicture takes that as absent.
    std::unique_ptr<SceneRun> identify;
    std::unique_ptr<SceneRun> speech;
    if (wantIdentify) {
        identify = std::make_unique<SceneRun>();
        identify->scene = identificationScene(options.blockLength);
        identify->description = identificationDescription(identify->scene);
        if (!runScene(module, options, identify.get(), &error)) return fail(error);
        printSceneTables(out, *identify, options.blockLength, identify->module.mu, options.csv);
    }
    if (wantSpeech && demoHasSoundLibraries()) {
        speech = std::make_unique<SceneRun>();
        speech->scene = speechScene(options.blockLength, options.voiceFolder, &speech->description);
        if (!runScene(module, options, speech.get(), &error)) return fail(error);
        printSceneTables(out, *speech, options.blockLength, speech->module.mu, options.csv);
    }
#if QUENBAR_HOST_HAS_SOUND_FILES
    if (drawPicture) {
        if (!drawDemoPicture(options.picture, identify.get(), speech.get(), &error)) {
            return fail(error);
        }
        std::fprintf(out, "\npicture: %s\n", options.picture.c_str());
    }
#else
    (void)drawPicture;
#endif
    return kExitSuccess;
}
