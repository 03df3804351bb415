#pragma once
// Utility::DelayedInvoker: raises `events` `delay` seconds of scaled game time after each Invoke,
// through the engine's delayed call of its own "DoInvoke".

#include <gloam/script_component.h>
#include <gloam/signal.h>

namespace Utility {

class DelayedInvoker : public gloam::ScriptComponent {
public:
    /// Calls already scheduled keep their time.
    void SetDelay(float inDelay) { delay = inDelay; }
    /// Schedules one raise of `events`; never raises within the call, even with a delay of 0.
    void Invoke();

    gloam::Signal<>& Events() { return events; }

    static void describe(auto& c) {
        c.field("delay", &DelayedInvoker::delay);
        c.field("events", &DelayedInvoker::events);
        c.operation("SetDelay", &DelayedInvoker::SetDelay);
        c.operation("Invoke", &DelayedInvoker::Invoke);
        c.operation("DoInvoke", &DelayedInvoker::DoInvoke);
    }

private:
    void DoInvoke() { events.Invoke(); }

    float delay = 0;
    gloam::Signal<> events;
};

}  // namespace Utility
