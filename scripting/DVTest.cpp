#include "DVTest.h"

#include <gloam/engine.h>

void DVTest::PointerEntered() { mouseOver = true; }

void DVTest::PointerExited() { mouseOver = false; }

void DVTest::Tick() {
    // Every release over the object starts again, from the power already reached.
    if (mouseOver && engine().input().pointerReleased()) SetUp(object());
    if (!dissolve) return;
    StepTowardStop(object());
    if (LifeOver()) {
        zvuk->setActive(false);
        engine().destroy(object());
    }
}
