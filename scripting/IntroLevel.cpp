/*
 * Plays the opening as a chain of four sequences, each of which starts the next as its last step.
 * No state is kept between the links, so calling D1, D2 or D3 by name plays the scene from that
 * point to its end.
 */
#include "IntroLevel.h"

using gloam::WaitSeconds;

void IntroLevel::FirstTick() { StartSequence(Intro(), "Intro"); }

gloam::Sequence IntroLevel::Intro() {
    co_await WaitSeconds(2);
    Dialog1->setActive(true);
    co_await WaitSeconds(5);
    Dialog1->setActive(false);
    co_await WaitSeconds(3);
    StartSequence(D1(), "D1");
}

gloam::Sequence IntroLevel::D1() {
    Dialog2->setActive(true);
    co_await WaitSeconds(10);
    Dialog2->setActive(false);
    co_await WaitSeconds(3);
    StartSequence(D2(), "D2");
}

gloam::Sequence IntroLevel::D2() {
    Dialog3->setActive(true);
    co_await WaitSeconds(5);
    Dialog3->setActive(false);
    co_await WaitSeconds(2);
    StartSequence(D3(), "D3");
}

// The waits before this link add up to 10 + 13 + 7 = 30 s, so the hand-over below falls about 37 s
// after the first frame and the last caption goes about 44 s in.
gloam::Sequence IntroLevel::D3() {
    Dialog4->setActive(true);
    co_await WaitSeconds(5);
    Dialog4->setActive(false);
    co_await WaitSeconds(2);
    // The hand-over: the last caption over the player's own view and controls.
    Dialog5->setActive(true);
    SaundStart->setActive(false);
    CameraRolik->setActive(false);
    CameraOVLY->setActive(true);
    PlayerOVLY->setActive(true);
    SaundHorror->setActive(true);
    StartQest->setActive(true);
    co_await WaitSeconds(7);
    Dialog5->setActive(false);
}
