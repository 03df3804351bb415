/*
 * Keeps one of three variants by a draw that serves as a one-based index into a local array.
 */
#include "RandomOBJ.h"

#include <gloam/engine.h>

void RandomOBJ::Created() {
    // The upper bound is exclusive: the draw is 1, 2 or 3, and 2 keeps variants[1], which is c2.
    random = ScriptComponent::random().range(1, 4);
    gloam::Ref<gloam::SceneObject> variants[] = {c1, c2, c3};
    variants[random - 1]->setActive(true);
    for (int i = 1; i <= 3; ++i)
        if (i != random) gloam::destroy(variants[i - 1]);
    engine().destroy(object());
}
