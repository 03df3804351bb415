#pragma once
// A fixture for the chasers' and monster volumes' tests: an engine with real physics and
// navigation, the player kit's components and the creature scripts registered, and helpers to
// reach objects by name.

#include "engine_fixture.h"

#include "CreatureScripts.h"

#include <gloam/engine.h>
#include <gloam/first_person_kit.h>
#include <gloam/navigation_system.h>
#include <gloam/physics_system.h>

#include <stdexcept>
#include <string>

namespace chaser_test {

class ChaserFixture : public gloam::testing::EngineTest {
protected:
    void SetUp() override {
        gloam::registerPhysicsComponents(registry);
        gloam::registerNavigationComponents(registry);
        gloam::registerPlayerComponents(registry);
        registerCreatureScripts(registry);
        start();
        gloam::installPhysics(e());
        gloam::installNavigation(e());
        trace.attach(e());
    }

    template <class T>
    T& comp(const std::string& name) {
        auto r = obj(name).getComponent<T>();
        if (!r) throw std::runtime_error("no such component on " + name);
        return *r;
    }
    gloam::Vec3 at(const std::string& name) { return obj(name).transform().position(); }
    void place(const std::string& name, gloam::Vec3 p) { obj(name).transform().setPosition(p); }

    gloam::testing::TraceRecorder trace;
};

}  // namespace chaser_test
