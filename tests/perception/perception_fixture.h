#pragma once
// A fixture for perception tests: an engine with physics, the perception scripts registered, a
// scene from a few lines of JSON, and a journal that signal listeners write to.

#include "engine_fixture.h"

#include "PerceptionScripts.h"

#include <gloam/engine.h>
#include <gloam/physics_system.h>

#include <string>
#include <vector>

namespace perception_test {

class PerceptionTest : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        gloam::registerPhysicsComponents(registry);
        registerPerceptionScripts(registry);
        start();
        gloam::installPhysics(e());
    }
    template <class T>
    T& comp(const std::string& name) {
        return *obj(name).getComponent<T>();
    }
    /// Runs frames until `n` more physics steps have run.
    void steps(int n) {
        for (int i = 0; i < n; ++i) {
            double before = e().clock().time();
            do frames(1);
            while (int(e().clock().time() / 0.02 + 1e-6) == int(before / 0.02 + 1e-6));
        }
    }
    std::vector<std::string> take() { return std::exchange(journal, {}); }
    void note(std::string s) { journal.push_back(std::move(s)); }
    std::vector<std::string> journal;
};

}  // namespace perception_test
