/*
 * Ties each level-scripting class to the name it is registered under, in one function that fills
 * the registry it is given. The headers above supply the complete class types that the add calls
 * are instantiated with, while this function's own header only forward-declares the registry. A
 * new script of this group therefore needs two edits here: its include and its add line.
 */
#include "ScriptingScripts.h"

#include "DS.h"
#include "DS1.h"
#include "DSAvto.h"
#include "DSAvto1.h"
#include "DSTrigger.h"
#include "DVTest.h"
#include "DVTriggerNOT.h"
#include "DVTriggerProsto.h"
#include "DissolveOnClick.h"
#include "DissolveOnCollision.h"
#include "DissolveOnSceneLoad.h"
#include "EffectCamera1.h"
#include "IntroLevel.h"
#include "KavethEffectCamera.h"
#include "RandomActivator.h"
#include "RandomOBJ.h"
#include "Regenerator.h"
#include "Rotate.h"
#include "rotationScript.h"
#include "setActiveOnTriggerEnterI.h"
#include "SP.h"
#include "SP11.h"
#include "SP2.h"
#include "Sparks01.h"
#include "Sparks03.h"
#include "Sparks04.h"
#include "Sparks05.h"
#include "StartTarget1.h"
#include "TargetM.h"
#include "Teleport.h"
#include "TimerOBJTarget.h"
#include "TriggerVen.h"
#include "TT.h"

#include <gloam/registry.h>

void registerScriptingScripts(gloam::ScriptRegistry& registry) {
    // The name is a plain string, separate from the type: renaming a class leaves its registered
    // name as it was, and data that uses the name keeps matching only while the string stays the
    // same.
    registry.add<IntroLevel>("IntroLevel");
    registry.add<StartTarget1>("StartTarget1");
    registry.add<TimerOBJTarget>("TimerOBJTarget");
    registry.add<Sparks01>("Sparks01");
    registry.add<Sparks03>("Sparks03");
    registry.add<Sparks04>("Sparks04");
    registry.add<Sparks05>("Sparks05");
    registry.add<KavethEffectCamera>("KavethEffectCamera");
    registry.add<EffectCamera1>("EffectCamera1");
    registry.add<DissolveOnCollision>("DissolveOnCollision");
    registry.add<DissolveOnSceneLoad>("DissolveOnSceneLoad");
    registry.add<DissolveOnClick>("DissolveOnClick");
    registry.add<DS>("DS");
    registry.add<DS1>("DS1");
    registry.add<DSAvto>("DSAvto");
    registry.add<DSAvto1>("DSAvto1");
    registry.add<DSTrigger>("DSTrigger");
    registry.add<DVTest>("DVTest");
    registry.add<DVTriggerNOT>("DVTriggerNOT");
    registry.add<DVTriggerProsto>("DVTriggerProsto");
    // Trigger and prop helpers
    registry.add<RandomActivator>("RandomActivator");
    registry.add<Regenerator>("Regenerator");
    // This class and the next begin with a small letter, and their registered names repeat that
    // spelling exactly.
    registry.add<rotationScript>("rotationScript");
    registry.add<setActiveOnTriggerEnterI>("setActiveOnTriggerEnterI");
    // The three timer scripts are registered one by one; their common base, MonsterSpawnTimer,
    // gets no entry in this function.
    registry.add<SP>("SP");
    registry.add<SP11>("SP11");
    registry.add<SP2>("SP2");
    registry.add<TargetM>("TargetM");
    registry.add<Teleport>("Teleport");
    registry.add<TriggerVen>("TriggerVen");
    registry.add<TT>("TT");
    registry.add<RandomOBJ>("RandomOBJ");
    registry.add<Rotate>("Rotate");
}
