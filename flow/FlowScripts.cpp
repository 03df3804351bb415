/*
 * Binds each flow script class to the type name under which scene data asks for it, and adds a
 * scene check that reports a scene with no fader. The scripts steer fades through values shared by
 * the whole class, so they compile and run without holding a fader, and only this check ties them
 * to one being present.
 */
#include "FlowScripts.h"

#include "Continue.h"
#include "ContinueLevel.h"
#include "FadeInOut.h"
#include "IntroS.h"
#include "LoadInstr.h"
#include "LoadLevel.h"
#include "StartGame.h"
#include "StartLoad.h"
#include "DeadLevel.h"
#include "DeadLevelE.h"
#include "END.h"
#include "END1.h"
#include "PauseMenu.h"
#include "PauseOVLY.h"
#include "ResultatLevel.h"
#include "Shake.h"
#include "TheENDKaveth.h"
#include "WinLevelPT2.h"

#include <gloam/registry.h>
#include <gloam/scene_check.h>

void registerFlowScripts(gloam::ScriptRegistry& registry) {
    registry.add<FadeInOut>("FadeInOut");
    // Every scene change fades through the scene's fader; without one the cover never comes and
    // the fade that a scene change waits for never ends.
    registry.addSceneCheck([](gloam::SceneCheck& check) {
        // Only an empty list is reported. Several faders pass, but each one advances the same
        // shared opacity, so two would fade twice as fast.
        if (check.all<FadeInOut>().empty())
            check.sceneError("the scene has no FadeInOut (the fader): a scene change waits for its cover for ever; "
                             "add an object with {\"type\": \"FadeInOut\"}");
    });
    // The string is the "type" written in scene data, so changing one means changing the scenes
    // that use it.
    registry.add<StartLoad>("StartLoad");
    registry.add<StartGame>("StartGame");
    registry.add<LoadInstr>("LoadInstr");
    registry.add<LoadLevel>("LoadLevel");
    registry.add<Continue>("Continue");
    registry.add<ContinueLevel>("ContinueLevel");
    registry.add<IntroS>("IntroS");
    registry.add<DeadLevel>("DeadLevel");
    registry.add<DeadLevelE>("DeadLevelE");
    registry.add<TheENDKaveth>("TheENDKaveth");
    registry.add<WinLevelPT2>("WinLevelPT2");
    registry.add<ResultatLevel>("ResultatLevel");
    registry.add<END>("END");
    registry.add<END1>("END1");
    registry.add<PauseOVLY>("PauseOVLY");
    registry.add<PauseMenu>("PauseMenu");
    registry.add<Shake>("Shake");
}
