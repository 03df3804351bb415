/*
 * Switches the monster off at creation; the inherited Tick does the counting and switches it on
 * again.
 */
#include "SP.h"

void SP::Created() { monstr->setActive(false); }
