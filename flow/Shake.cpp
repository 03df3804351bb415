#include "Shake.h"

#include "GameSettings.h"

#include <gloam/engine.h>

#include <limits>
#include <string>
#include <nlohmann/json.hpp>

gloam::Ref<Shake> Shake::instance;

void Shake::Created() {
    if (Shake* live = instance.get(); live && live != this) {
        engine().destroy(object());  // the first instance goes on; this copy does nothing at all
        return;
    }
    Load();
    instance = this;
    counting_ = true;
    engine().dontDestroyOnLoad(object());
    view.Initialize(*this);
    acceleration.reserve(64);
    measuring_ = StartSequence(MeasureAcceleration(), "MeasureAcceleration");
}

void Shake::Activated() {
    if (counting_ && !measuring_.running()) measuring_ = StartSequence(MeasureAcceleration(), "MeasureAcceleration");
}

void Shake::Destroyed() {
    if (!counting_) return;
    Save();
    counting_ = false;
    instance = nullptr;  // handles read none by now anyway; this also drops it across engines
}

void Shake::ResetCounter() {
    AccelerationCounter(0);
    gloam::settingsStore().deleteKey(game::Keys::AccelerationCounter);
}

void Shake::AccelerationCounter(int value) {
    accelerationCounter = value;
    if (OnUpdateAccelerationCounter) OnUpdateAccelerationCounter(value);
}

void Shake::Load() {
    gloam::SettingsStore& store = gloam::settingsStore();
    if (store.hasKey(game::Keys::AccelerationCounter))
        accelerationCounter = store.getInt(game::Keys::AccelerationCounter);  // no listener yet, none told
}

void Shake::Save() {
    gloam::SettingsStore& store = gloam::settingsStore();
    store.setInt(game::Keys::AccelerationCounter, accelerationCounter);
    store.flush();  // the count must survive the program being killed right after
}

gloam::Sequence Shake::MeasureAcceleration() {
    // The first pass runs inside Created; every later one at the end of a frame.
    for (bool first = true;; first = false) {
        if (!first) timer += gloam::gameClock().deltaTime();
        for (const gloam::Vec3& a : engine().input().accelerationEvents()) acceleration.push_back(a);
        if (timer > measuredPeriod) {
            // Newest first; one count per window however many events pass the threshold.
            while (!acceleration.empty()) {
                gloam::Vec3 a = acceleration.back();
                acceleration.pop_back();
                if (a.length() > accelerationThreshold) {
                    // A count at the top of its range stays there rather than wrapping round.
                    if (AccelerationCounter() < std::numeric_limits<int>::max()) AccelerationCounter(AccelerationCounter() + 1);
                    break;
                }
            }
            timer = 0;
            acceleration.clear();  // keeps its capacity
        }
        co_await gloam::WaitEndOfFrame();
    }
}

void Shake::ShakeView::Initialize(Shake& shake) {
    UpdateText(shake.AccelerationCounter());
    shake.OnUpdateAccelerationCounter = [this](int count) { UpdateText(count); };
}

void Shake::ShakeView::UpdateText(int count) {
    // The label may belong to a scene that is gone while the counter lives on; counting must not
    // stop because nothing shows it any more.
    if (gloam::TextLabel* label = counter.get()) label->setText(std::to_string(count));
}

bool gloam::FieldCodec<Shake::ShakeView>::read(const nlohmann::json& j, Shake::ShakeView& out, FieldContext& ctx) {
    if (!j.is_object()) return ctx.fail("expected {\"counter\": <label object>}, got " + jsonTypeName(j)), false;
    if (!j.contains("counter")) return true;
    return FieldCodec<Ref<TextLabel>>::read(j["counter"], out.counter, ctx);
}

void gloam::FieldCodec<Shake::ShakeView>::write(const Shake::ShakeView& v, nlohmann::json& out) {
    out = nlohmann::json::object();
    FieldCodec<Ref<TextLabel>>::write(v.counter, out["counter"]);
}
