#pragma once
// The boot scene's script: the first fade, then the language scene on a first run or the main
// menu afterwards.

#include <gloam/script_component.h>

class StartLoad : public gloam::ScriptComponent {
public:
    gloam::Sequence FirstTick();
    /// Loads "MainMenu" when the first language choice was made, else "Leng".
    gloam::Sequence Load();

    static void describe(auto& c) { c.operation("Load", &StartLoad::Load); }
};
