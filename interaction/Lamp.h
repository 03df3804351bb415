#pragma once
// A lamp that flickers at random, forever: on at a random brightness for a random short time, off
// for a random short time. It drives the Light on its own object. The flicker starts once, when
// the component is created; switching the object off stops it where it was (the light stays as it
// last was), and switching it on again does not restart it.

#include <gloam/light.h>
#include <gloam/script_component.h>

class Lamp : public gloam::ScriptComponent {
public:
    float minFlickerSpeed = 0.01f;   // seconds, the shortest on or off period
    float maxFlickerSpeed = 0.1f;    // seconds, the longest on or off period
    float minLightIntensity = 0.0f;  // the lowest brightness when on
    float maxLightIntensity = 1.0f;  // the highest brightness when on

    void Created();
    gloam::Sequence Flicker();

    static void describe(auto& c) {
        c.field("minFlickerSpeed", &Lamp::minFlickerSpeed);
        c.field("maxFlickerSpeed", &Lamp::maxFlickerSpeed);
        c.field("minLightIntensity", &Lamp::minLightIntensity);
        c.field("maxLightIntensity", &Lamp::maxLightIntensity);
    }
};
