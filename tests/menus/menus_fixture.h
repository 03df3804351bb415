#pragma once
// MenusTest: the flow fixture with the menu and settings scripts registered as well.

#include "flow_fixture.h"

#include "MenuScripts.h"

namespace gloam::testing {

class MenusTest : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        registerMenuScripts(registry);
        start();  // tests may set the store or the screen before their scene loads
    }
};

}  // namespace gloam::testing
