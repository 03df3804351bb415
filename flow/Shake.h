#pragma once
// The shake counter: counts the measurement windows (at least half a second of game time each) in
// which the device was jerked harder than a threshold. One instance lives across scene loads;
// later copies remove themselves. The count is stored under "AccelerationCounter" when the
// instance is destroyed, and flushed at once.

#include <gloam/math.h>
#include <gloam/script_component.h>
#include <gloam/text_label.h>

#include <functional>
#include <vector>

class Shake : public gloam::ScriptComponent {
public:
    /// Shows the count as text. A plain record held by the counter, not a component.
    struct ShakeView {
        /// Shows `shake`'s count, then becomes its one listener (replacing any other).
        void Initialize(Shake& shake);

    private:
        friend struct gloam::FieldCodec<ShakeView>;
        void UpdateText(int count);
        gloam::Ref<gloam::TextLabel> counter;
    };

    /// The live instance; none before the first one is created and after it is destroyed.
    static gloam::Ref<Shake> instance;
    static gloam::Ref<Shake> Instance() { return instance; }

    int AccelerationCounter() const { return accelerationCounter; }
    /// Told of every change of the count (one listener: ShakeView::Initialize replaces it).
    std::function<void(int)> OnUpdateAccelerationCounter;

    void Created();
    /// Measuring goes on for the life of the instance: switching its object off stops the
    /// sequence, switching it on again resumes measuring (the open window keeps its time).
    void Activated();
    void Destroyed();
    /// Sets the count to 0 (the view shows it) and deletes the stored key.
    void ResetCounter();

    static void describe(auto& c) {
        c.field("view", &Shake::view);
        c.field("measuredPeriod", &Shake::measuredPeriod);
        c.field("accelerationThreshold", &Shake::accelerationThreshold);
        c.operation("ResetCounter", &Shake::ResetCounter);
    }

private:
    void AccelerationCounter(int value);
    void Load();
    void Save();
    gloam::Sequence MeasureAcceleration();

    ShakeView view;
    float measuredPeriod = 0.5f;         // seconds of game time, the shortest window
    float accelerationThreshold = 1.2f;  // in units of standard gravity, to be exceeded
    float timer = 0;
    std::vector<gloam::Vec3> acceleration;  // this window's events, used as a stack (newest last)
    int accelerationCounter = 0;
    bool counting_ = false;  // this component is the instance (a copy that removed itself is not)
    gloam::SequenceHandle measuring_;
};

template <>
struct gloam::FieldCodec<Shake::ShakeView> {
    // Scene data: "view": {"counter": "LabelObject"}.
    static bool read(const nlohmann::json& j, Shake::ShakeView& out, FieldContext& ctx);
    static void remap(Shake::ShakeView& v, const RemapTable& t) { FieldCodec<Ref<TextLabel>>::remap(v.counter, t); }
    static void write(const Shake::ShakeView& v, nlohmann::json& out);
};
