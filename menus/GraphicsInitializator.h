#pragma once
// Lowers the rendering resolution on large displays, by a table from the display's resolution.

#include <gloam/script_component.h>

#include <string>
#include <vector>

class GraphicsInitializator : public gloam::ScriptComponent {
public:
    void Created();

private:
    struct Target {
        std::string display;  // "WxH"
        int width, height;
    };
    std::vector<Target> resolutions{
        {"2560x1440", 1600, 900},  {"1920x1200", 1024, 640}, {"1920x1080", 1280, 720},
        {"1600x1200", 1024, 768},  {"2048x1536", 1024, 768},
    };
};
