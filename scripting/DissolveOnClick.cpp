#include "DissolveOnClick.h"

#include <gloam/engine.h>

void DissolveOnClick::PointerEntered() { mouseOver = true; }

void DissolveOnClick::PointerExited() { mouseOver = false; }

void DissolveOnClick::Tick() {
    // Every release over the object starts again, from the power already reached.
    if (mouseOver && engine().input().pointerReleased()) SetUp(object());
    if (!dissolve) return;
    StepTowardStop(object());
}
