#pragma once
// Registers the creatures' scripts (chasers, the hell-hound, spiders, dolls, falling props).

namespace gloam {
class ScriptRegistry;
}

void registerCreatureScripts(gloam::ScriptRegistry& registry);
