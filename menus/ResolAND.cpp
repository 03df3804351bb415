/*
 * Matches the display's resolution text exactly, so a size outside the five listed leaves the
 * screen as it was.
 */
#include "ResolAND.h"

#include <gloam/engine.h>

void ResolAND::Created() {
    gloam::Screen& screen = engine().screen();
    rez = screen.displayResolutionText();
    if (rez == "2560x1440") screen.setResolution(1600, 900, true, 60);
    if (rez == "1920x1080" || rez == "1920x1200") screen.setResolution(1280, 720, true, 60);
    if (rez == "1600x1200" || rez == "2048x1536") screen.setResolution(1400, 1050, true, 60);
}
