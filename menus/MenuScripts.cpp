/*
 * Pairs each concrete menu script class with a string name in the registry it is given. Shared
 * bases such as QualityButton and PanelSwitchButton get no entry, because only their derived
 * classes fix the choice they act on. A new menu script needs both its include and its own line
 * here.
 */
#include "MenuScripts.h"

#include "ENGLEN.h"
#include "ENGO.h"
#include "POREN.h"
#include "PORO.h"
#include "RUSENG.h"
#include "RUSLEN.h"
#include "RUSO.h"
#include "Low.h"
#include "Medium.h"
#include "High.h"
#include "Ultra.h"
#include "QallitySet.h"
#include "GraphicsInitializator.h"
#include "ResolAND.h"
#include "FPSLow.h"
#include "FPSDisplay.h"
#include "MouseLookPref.h"
#include "Options_F.h"
#include "OptionsBack.h"
#include "Vibra.h"

#include <gloam/registry.h>

void registerMenuScripts(gloam::ScriptRegistry& registry) {
    registry.add<RUSLEN>("RUSLEN");
    registry.add<ENGLEN>("ENGLEN");
    registry.add<POREN>("POREN");
    registry.add<RUSO>("RUSO");
    registry.add<ENGO>("ENGO");
    registry.add<PORO>("PORO");
    registry.add<RUSENG>("RUSENG");
    // These are the quality button classes, not the operations of the same names on MouseLookPref.
    registry.add<Low>("Low");
    registry.add<Medium>("Medium");
    registry.add<High>("High");
    registry.add<Ultra>("Ultra");
    registry.add<QallitySet>("QallitySet");
    registry.add<GraphicsInitializator>("GraphicsInitializator");
    registry.add<ResolAND>("ResolAND");
    registry.add<FPSLow>("FPSLow");
    registry.add<FPSDisplay>("FPSDisplay");
    registry.add<MouseLookPref>("MouseLookPref");
    registry.add<Options_F>("Options_F");
    registry.add<OptionsBack>("OptionsBack");
    registry.add<Vibra>("Vibra");
}
