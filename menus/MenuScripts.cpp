#include "MenuScripts.h"

#include "ENGLEN.h"
#include "ENGO.h"
#include "POREN.h"
#include "PORO.h"
#include "RUSENG.h"
#include "RUSLEN.h"
#include "RUSO.h"

#include <gloam/registry.h>

void registerMenuScripts(gloam::ScriptRegistry& registry) {
    registry.add<RUSLEN>("RUSLEN");
    registry.add<ENGLEN>("ENGLEN");
    registry.add<POREN>("POREN");
    registry.add<RUSO>("RUSO");
    registry.add<ENGO>("ENGO");
    registry.add<PORO>("PORO");
    registry.add<RUSENG>("RUSENG");
}
