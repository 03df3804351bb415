#include "FlowScripts.h"

#include "Continue.h"
#include "ContinueLevel.h"
#include "FadeInOut.h"
#include "IntroS.h"
#include "LoadInstr.h"
#include "LoadLevel.h"
#include "StartGame.h"
#include "StartLoad.h"

#include <gloam/registry.h>

void registerFlowScripts(gloam::ScriptRegistry& registry) {
    registry.add<FadeInOut>("FadeInOut");
    registry.add<StartLoad>("StartLoad");
    registry.add<StartGame>("StartGame");
    registry.add<LoadInstr>("LoadInstr");
    registry.add<LoadLevel>("LoadLevel");
    registry.add<Continue>("Continue");
    registry.add<ContinueLevel>("ContinueLevel");
    registry.add<IntroS>("IntroS");
}
