/*
 * Matches the display's resolution text against the table; a display that is not listed keeps its
 * resolution.
 */
#include "GraphicsInitializator.h"

#include <gloam/engine.h>

void GraphicsInitializator::Created() {
    gloam::Screen& screen = engine().screen();
    const std::string display = screen.displayResolutionText();
    for (const Target& t : resolutions)
        if (t.display == display) return screen.setResolution(t.width, t.height, true, 60);
}
