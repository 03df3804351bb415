#pragma once
// Dissolves its own object on request: the message SS asks for a start, taken up in the next
// frame; SSS withdraws a request not yet taken up. Down to a power of 0.2; after LifeTime seconds
// of dissolving the object is destroyed.

#include "DissolveEffect.h"

class DS : public DissolveEffect {
public:
    void Tick();

    static void describe(auto& c) {
        c.field("dissolveShader", &DissolveEffect::dissolveShader);
        c.field("dissolvePattern", &DissolveEffect::dissolvePattern);
        c.field("dissolveEmissionColor", &DissolveEffect::dissolveEmissionColor);
        c.field("dissolveSpeed", &DissolveEffect::dissolveSpeed);
        c.field("LifeTime", &DissolveEffect::LifeTime);
        c.operation("SS", &DS::SS);
        c.operation("SSS", &DS::SSS);
    }

private:
    void SS();
    void SSS();
};
