/*
 * Binds the shared quality button to the Medium choice.
 */
#include "Medium.h"

Medium::Medium() : QualityButton(game::Quality::Medium) {}
