#include "ScriptingScripts.h"

#include "EffectCamera1.h"
#include "IntroLevel.h"
#include "KavethEffectCamera.h"
#include "Sparks01.h"
#include "Sparks03.h"
#include "Sparks04.h"
#include "Sparks05.h"
#include "StartTarget1.h"
#include "TimerOBJTarget.h"

#include <gloam/registry.h>

void registerScriptingScripts(gloam::ScriptRegistry& registry) {
    registry.add<IntroLevel>("IntroLevel");
    registry.add<StartTarget1>("StartTarget1");
    registry.add<TimerOBJTarget>("TimerOBJTarget");
    registry.add<Sparks01>("Sparks01");
    registry.add<Sparks03>("Sparks03");
    registry.add<Sparks04>("Sparks04");
    registry.add<Sparks05>("Sparks05");
    registry.add<KavethEffectCamera>("KavethEffectCamera");
    registry.add<EffectCamera1>("EffectCamera1");
}
