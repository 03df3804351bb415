// The fader's shared opacity and the boot scene's first fade and choice of scene.
#include "flow_fixture.h"

#include "GameSettings.h"
#include "StartLoad.h"

using namespace gloam;
using gloam::testing::FlowTest;

namespace {

class Fader : public FlowTest {};

TEST_F(Fader, OpacityMovesByTwiceTheSpeedPerSecond) {
    load(emptyScene());
    FadeInOut::fadeSpeed = 0.5f;
    frames(1);
    EXPECT_FLOAT_EQ(FadeInOut::alpha, 1.0f - 2 * 0.5f / 60);
}
}  // namespace
