// The renderer on Mesa's software rasteriser with no display: frames checked by picture
// statistics (where light falls, what is gone), never against pixel-exact goldens.
#include "render_fixture.h"

#include <gloam/camera_effects.h>
#include <gloam/light.h>
#include <gloam/renderer.h>
#include <gloam/text_label.h>

#include "text/font.h"

#include <fstream>

using namespace gloam;
using namespace gloam::testing;

namespace {

// A camera 6 m above a 20 m floor, looking straight down (the top of the picture is +Z).
constexpr const char* kFloorFromAbove = R"({"objects": [
  {"name": "Eye", "tag": "MainCamera", "position": [0, 6, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
  {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [20, 0.2, 20]}]},
  {"name": "Lamp", "position": [-3, 2, 0], "components": [{"type": "Light", "range": 4}]}
]})";

// Corners are fractions of the picture, left, top, right, bottom, so they hold at whatever size a
// test renders.
constexpr Region kLeft{0.05f, 0.3f, 0.45f, 0.7f}, kRight{0.55f, 0.3f, 0.95f, 0.7f}, kMiddle{0.4f, 0.35f, 0.6f, 0.65f};

// Adds nothing to RenderTest. The tests load a scene, then call renderer(), and only then
// frameAfter() for a picture; renderer_ serves for the figures of the last frame.
class Drawing : public RenderTest {};

// The lamp hangs 2 m above the floor with a range of 4 m, so it reaches sqrt(16 - 4) = 3.46 m
// along the floor. From x = -3 that ends at x = 0.46, which leaves the right side to the ambient
// light.
TEST_F(Drawing, ALampLightsItsPoolAndTheRoomIsDarkBesideIt) {
    load(kFloorFromAbove);
    renderer();
    const Image lit = frameAfter();
    const PictureStats pool = pictureStats(lit, kLeft), beside = pictureStats(lit, kRight);
    // The room's own dark is seen (a little ambient light), far below the lamp's pool.
    EXPECT_GT(pool.mean, 2.5 * beside.mean + 20) << "the pool under the lamp, " << pool.mean << " against " << beside.mean;
    EXPECT_GT(beside.mean, 5) << "the dark beside it is dark, not black";
    EXPECT_LT(beside.mean, 45);
    EXPECT_EQ(renderer_->stats().lights, 1);

    obj("Lamp").getComponent<Light>()->setEnabled(false);
    const double dark = pictureStats(frameAfter(), kLeft).mean;
    EXPECT_NEAR(dark, beside.mean, 5) << "switched off, the pool goes as dark as the room beside it";
    obj("Lamp").getComponent<Light>()->setEnabled(true);
    // Enabled again first, as the intensity would not show on a lamp that is off.
    obj("Lamp").getComponent<Light>()->intensity = 0.3f;
    const double dimmed = pictureStats(frameAfter(), kLeft).mean;
    // Both limits keep a fifth of the span away from its ends. With a pool of 100 and a dark of
    // 20, the dimmed lamp has to fall between 36 and 84.
    EXPECT_LT(dimmed, pool.mean - 0.2 * (pool.mean - dark)) << "a flickering lamp's brightness shows";
    EXPECT_GT(dimmed, dark + 0.2 * (pool.mean - dark));
    EXPECT_EQ(renderer_->stats().glErrors, 0) << renderer_->stats().lastGlError;
}

// The near wall ends at x = -0.5 and the far one begins at x = 0.5, so each fills its own side of
// the view. The far wall is made 40 m high to cover the sampled rows from that distance.
TEST_F(Drawing, AnUnlitRoomIsDarkButWhatIsNearShowsAndTheFarFadesToBlack) {
    // No light at all: a wall 3 m ahead on the left, another 40 m ahead on the right.
    load(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]},
      {"name": "Near", "position": [-15.5, 1.5, 3], "components": [{"type": "Collider", "size": [30, 6, 0.2]}]},
      {"name": "Far", "position": [30.5, 1.5, 40], "components": [{"type": "Collider", "size": [60, 40, 0.2]}]}
    ]})");
    renderer();
    const Image image = frameAfter();
    const double nearWall = pictureStats(image, {0.1f, 0.4f, 0.4f, 0.6f}).mean;
    const double farWall = pictureStats(image, {0.6f, 0.4f, 0.9f, 0.6f}).mean;
    EXPECT_GT(nearWall, 15) << "a player sees the wall in front of them";
    EXPECT_LT(nearWall, 90) << "by no more than a glimmer";
    EXPECT_LT(farWall, 5) << "what is far off is lost in the dark";
}

// A lamp 0.5 m up with a range of 0.9 m lights a circle of sqrt(0.81 - 0.25) = 0.75 m on the
// floor. Lamps stand 2 m apart, so the point 1 m from each stays unlit and can serve as the dark
// to compare with.
TEST_F(Drawing, ManyLightsEachLightTheirOwnPool) {
    // 20 lamps in a row across the floor, all in view: every pool is lit.
    std::string scene = R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 12, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera", "fieldOfView": 90}]},
      {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [60, 0.2, 60]}]})";
    // Places the lamps at x = -19, -17 and so on to 19, inside the 21.3 m the camera sees to
    // either side.
    for (int i = 0; i < 20; ++i)
        scene += R"(, {"name": "L)" + std::to_string(i) + R"(", "position": [)" + std::to_string(-19 + 2 * i) +
                 R"(, 0.5, 0], "components": [{"type": "Light", "range": 0.9}]})";
    scene += "]}";
    load(scene);
    renderer(320, 180);
    const Image image = frameAfter();
    EXPECT_EQ(renderer_->stats().lights, 20);
    // Sample the floor under each lamp and half-way between two.
    int lit = 0;
    // The picture is 42.67 m wide on the floor. The first lamp, at x = -19, therefore falls at u =
    // 0.5 - 0.445 = 0.055.
    for (int i = 0; i < 20; ++i) {
        // 12 m up with a 90-degree view: the picture is 2 * 12 * 16 / 9 m wide on the floor.
        const float u = 0.5f + float(-19 + 2 * i) / (24.0f * 16.0f / 9.0f);
        const Region under{u - 0.005f, 0.48f, u + 0.005f, 0.52f};
        // 1 m is 0.0234 of the width, and the strip from 0.021 to 0.026 lies around it. For the
        // last lamp it ends about 20.1 m out, still in the picture.
        const Region between{u + 0.021f, 0.48f, u + 0.026f, 0.52f};  // 1 m aside
        // Each lamp is compared with the floor next to it, so a general brightness over the
        // picture would not pass for a pool.
        if (pictureStats(image, under).mean > pictureStats(image, between).mean + 15) ++lit;
    }
    EXPECT_EQ(lit, 20);
}

TEST_F(Drawing, ASpotLightsWhatItPointsAt) {
    load(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}],
       "children": [{"name": "Beam", "components": [{"type": "Light", "kind": "spot", "range": 20, "spotAngle": 30, "intensity": 1.5}]}]},
      {"name": "Wall", "position": [0, 1.5, 6], "components": [{"type": "Collider", "size": [30, 6, 0.2]}]}
    ]})");
    renderer();
    const Image ahead = frameAfter();
    const double beam = pictureStats(ahead, kMiddle).mean;
    EXPECT_GT(beam, 60) << "where the beam falls";
    EXPECT_LT(pictureStats(ahead, {0, 0, 0.15f, 0.2f}).mean, beam / 3) << "outside the cone it stays dark";
    // The light is a child of the camera, so its local rotation turns the beam while the view
    // stays put. At 35 degrees it meets the wall, 5.9 m ahead, about 4.1 m to the right.
    obj("Beam").transform().setLocalEulerAngles({0, 35, 0});  // turned to the right
    const Image turned = frameAfter();
    // Two checks, because a beam that had merely gone out would also darken the middle.
    EXPECT_LT(pictureStats(turned, kMiddle).mean, beam / 2);
    EXPECT_GT(pictureStats(turned, {0.75f, 0.35f, 1, 0.65f}).mean, beam * 0.6);
}

TEST_F(Drawing, ASwitchedOffRendererIsGoneFromTheFrame) {
    // No camera: the scene is drawn as a lit board seen from the front.
    load(R"({"objects": [
      {"name": "Figure", "components": [{"type": "Renderer", "shape": "sphere", "size": [2, 2, 2],
                                          "material": {"colors": {"_Color": [0.9, 0.2, 0.2, 1]}}}]},
      {"name": "Corner", "position": [4, 2, 0], "components": [{"type": "Collider", "isTrigger": true}]}
    ]})");
    renderer();
    const Image shown = frameAfter();
    // The empty region takes in the whole picture, and 30 is the brightness a pixel has to exceed
    // to count as lit. The background stays below it, which lets the later checks ask for exactly
    // 0.
    const double share = pictureStats(shown, {}, 30).litShare;
    EXPECT_GT(share, 0.02);
    obj("Figure").getComponent<Renderer>()->setEnabled(false);
    EXPECT_EQ(pictureStats(frameAfter(), {}, 30).litShare, 0) << "nothing else draws: a trigger is never drawn";
    // The renderer goes back on before the object goes off, so the second empty picture is due to
    // the object alone.
    obj("Figure").getComponent<Renderer>()->setEnabled(true);
    obj("Figure").setActive(false);
    EXPECT_EQ(pictureStats(frameAfter(), {}, 30).litShare, 0) << "nor a switched-off object";
}

TEST_F(Drawing, ADissolvingFigureLosesPixelsAsItsPowerFalls) {
    load(R"({"objects": [
      {"name": "Ghost", "components": [{"type": "Renderer", "shape": "capsule", "size": [1, 2, 1],
        "material": {"shader": "Dissolve", "floats": {"_DissolvePower": 0.65}, "colors": {"_DissolveEmissionColor": [1, 0.35, 0.05, 1]}}}]},
      {"name": "Frame", "position": [3, 2, 0], "components": [{"type": "Collider", "isTrigger": true}]},
      {"name": "Frame2", "position": [-3, -2, 0], "components": [{"type": "Collider", "isTrigger": true}]}
    ]})");
    renderer();
    // A reference to the figure's own material: values set through it show in the next frame.
    Material& m = obj("Ghost").getComponent<Renderer>()->material();
    // Above any possible share, which is at most 1, so the first power in the loop has something
    // to be less than.
    double last = 2;
    // The powers fall step by step, and each has to leave fewer lit pixels than the one before.
    // The last, 0.19, lies just under the 0.2 at which nothing is left.
    for (float power : {0.65f, 0.5f, 0.35f, 0.19f}) {
        m.setFloat("_DissolvePower", power);
        const double share = pictureStats(frameAfter(), {}, 10).litShare;
        EXPECT_LT(share, last) << "at power " << power;
        last = share;
    }
    EXPECT_EQ(last, 0) << "below 0.2 the figure is gone";
    // The cut's edge glows in the emission colour: orange pixels while half eaten.
    m.setFloat("_DissolvePower", 0.45f);
    const Image half = frameAfter();
    int orange = 0;
    for (int y = 0; y < half.height; ++y)
        for (int x = 0; x < half.width; ++x) {
            const uint8_t* p = half.pixel(x, y);
            // Strong red, middling green and little blue. The emission colour as bytes is about
            // 255, 89, 13, well inside these limits.
            if (p[0] > 200 && p[1] > 60 && p[1] < 150 && p[2] < 60) ++orange;
        }
    EXPECT_GT(orange, 5);
}

TEST_F(Drawing, FilmNoiseChangesTheFramesStatistics) {
    // The three effects start disabled, so the first picture is the clean one that the others are
    // measured against.
    load(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"},
        {"type": "FilmNoiseEffect", "enabled": false}, {"type": "VhsTrackingEffect", "enabled": false},
        {"type": "TvArtefactEffect", "enabled": false}],
       "children": [{"name": "Beam", "components": [{"type": "Light", "kind": "spot", "range": 20, "spotAngle": 40}]}]},
      {"name": "Wall", "position": [0, 1.5, 6], "components": [{"type": "Collider", "size": [30, 6, 0.2]}]}
    ]})");
    renderer();
    const Image clean = frameAfter();
    // Measured in a corner the beam does not light, where the plain picture is nearly even and a
    // rise in the spread of brightness comes from the grain.
    const PictureStats before = pictureStats(clean, {0, 0, 0.2f, 0.2f});  // a dark corner
    auto film = obj("Eye").getComponent<FilmNoiseEffect>();
    film->setEnabled(true);
    const Image grainy = frameAfter();
    const PictureStats after = pictureStats(grainy, {0, 0, 0.2f, 0.2f});
    EXPECT_GT(after.stddev, before.stddev + 2) << "grain in the dark";
    // Counts pixels that moved by more than 8 levels, over the whole picture and not just the
    // corner.
    EXPECT_GT(differingShare(clean, grainy, 8), 0.2);
    // Its strength counts: less grain, less noise.
    film->grain = 0.2f;
    film->scratches = 0;
    EXPECT_LT(pictureStats(frameAfter(), {0, 0, 0.2f, 0.2f}).stddev, after.stddev);
    // Off again before the other effects are tried, or its grain would count as their change.
    film->setEnabled(false);
    // The VHS and TV distortions each change the picture too.
    for (const char* effect : {"VhsTrackingEffect", "TvArtefactEffect"}) {
        // Looks the component up by its registered class name, which lets one loop serve both
        // effect types.
        for (auto& c : obj("Eye").components())
            if (c->classInfo().name == effect) c->setEnabled(true);
        EXPECT_GT(differingShare(clean, frameAfter(), 8), 0.05) << effect;
        // Leaves the clean state behind for the next round, so the TV effect is not credited with
        // what the VHS one does.
        for (auto& c : obj("Eye").components())
            if (c->classInfo().name == effect) c->setEnabled(false);
    }
    EXPECT_EQ(renderer_->stats().glErrors, 0) << renderer_->stats().lastGlError;
}

TEST_F(Drawing, ACaptionDrawsTheGlyphsOfItsLanguage) {
    load(R"({"objects": [{"name": "Caption", "components": [{"type": "TextLabel", "text": "Start game"}]}]})");
    // At this size the picture has 57600 pixels, so the share of 0.001 asked for below is about 58
    // of them.
    renderer(320, 180);
    const Image english = frameAfter();
    obj("Caption").getComponent<TextLabel>()->setText("Начать игру");
    const Image russian = frameAfter();
    obj("Caption").getComponent<TextLabel>()->setText("Começar");
    const Image portuguese = frameAfter();
    for (const Image* i : {&english, &russian, &portuguese}) EXPECT_GT(pictureStats(*i, {}, 100).litShare, 0.001);
    // The high threshold of 60 counts pixels that a letter has covered or left, not slight
    // differences in shade.
    EXPECT_GT(differingShare(english, russian, 60), 0.001) << "other letters, other pixels";
    EXPECT_GT(differingShare(english, portuguese, 60), 0.001);
}

// The label sits two levels below the button, under Caption, so finding it takes a search deeper
// than the direct children.
TEST_F(Drawing, AnOverlayButtonShowsItsLabelOnItselfNotItsName) {
    // The overlay's button with a translated caption below it, as the level's main-menu control.
    load(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "components": [{"type": "Camera"}]},
      {"name": "OVLY", "tag": "OVLY", "children": [
        {"name": "QuitButton", "components": [{"type": "Collider"}, {"type": "TouchButton"}],
         "children": [{"name": "Caption", "children": [{"name": "Text_ENG", "components": [{"type": "TextLabel", "text": "Main menu"}]}]}]}]}
    ]})");
    renderer(320, 180);
    // The upper right, where the button is drawn, and the upper left, where a loose line of text
    // would show.
    const Region button{0.84f, 0.03f, 0.98f, 0.13f}, corner{0.02f, 0.02f, 0.45f, 0.2f};
    const Image labelled = frameAfter();
    EXPECT_EQ(pictureStats(labelled, corner, 100).litShare, 0) << "the button's label is not a line down the corner";
    EXPECT_GT(pictureStats(labelled, button, 100).litShare, 0.01) << "it is on the button";
    obj("Text_ENG").getComponent<TextLabel>()->setText("Главное меню");
    EXPECT_GT(differingShare(labelled, frameAfter(), 60), 0.001) << "the label's text, whatever it says";
    // Back to the first text, so that the last comparison sets the button's name against the same
    // label as in the first picture.
    obj("Text_ENG").getComponent<TextLabel>()->setText("Main menu");
    // Switches off the label's parent. The label itself stays enabled, but as part of an inactive
    // branch it must no longer be shown.
    obj("Caption").setActive(false);
    const Image named = frameAfter();
    EXPECT_GT(pictureStats(named, button, 100).litShare, 0.01) << "without a label the button shows its name";
    EXPECT_GT(differingShare(labelled, named, 60), 0.001);
}

// Where the overlay's buttons are drawn is told (a window's clicks land on them there), and a
// window's banner dims the picture under a line of text while the buttons stay bright.
TEST_F(Drawing, TheOverlaysButtonsAreToldWhereTheyAreAndABannerDimsThePictureUnderThem) {
    load(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 6, 0], "rotation": [90, 0, 0], "components": [{"type": "Camera"}]},
      {"name": "Floor", "position": [0, -0.1, 0], "components": [{"type": "Collider", "size": [20, 0.2, 20]}]},
      {"name": "Lamp", "position": [-3, 2, 0], "components": [{"type": "Light", "range": 4}]},
      {"name": "OVLY", "tag": "OVLY", "children": [
        {"name": "QuitButton", "components": [{"type": "Collider"}, {"type": "TouchButton"}],
         "children": [{"name": "Text_ENG", "components": [{"type": "TextLabel", "text": "Main menu"}]}]}]}
    ]})");
    SceneRenderer& r = renderer(320, 180);
    const Image plain = frameAfter();
    // Asserted, not expected, since the next line takes the first element.
    ASSERT_EQ(r.buttons().size(), 1u);
    const RenderButton& b = r.buttons()[0];
    EXPECT_EQ(b.object->name(), "QuitButton");
    // The button's corners are fractions of the picture, the same as a Region's. This copy is used
    // again after later frames have been drawn.
    const Region at{b.x0, b.y0, b.x1, b.y1};
    EXPECT_GT(b.x0, 0.5f) << "down the upper right";
    EXPECT_LT(b.y1, 0.3f);
    EXPECT_GT(pictureStats(plain, at, 100).litShare, 0.01) << "its label is drawn where it is told to be";
    // Without a camera the scene would be drawn as a board seen from the front.
    EXPECT_FALSE(r.view().board) << "a camera's view";

    r.setBanner("Paused");
    const Image paused = frameAfter();
    // The pool strip ends at 0.3 and the middle begins at 0.35, so the banner's bright letters do
    // not count in the measure of the dimming.
    const Region pool{0.05f, 0.3f, 0.3f, 0.7f}, middle{0.35f, 0.4f, 0.65f, 0.6f};
    EXPECT_LT(pictureStats(paused, pool).mean, pictureStats(plain, pool).mean * 0.6) << "dimmed";
    // Only pixels above 150 count, and the plain picture's share is taken off, so floor lit by the
    // lamp is not mistaken for letters.
    EXPECT_GT(pictureStats(paused, middle, 150).litShare, pictureStats(plain, middle, 150).litShare + 0.01) << "the banner's text";
    EXPECT_GT(pictureStats(paused, at, 100).litShare, 0.01) << "the button stays bright above the dimming";
    r.setBanner("");
    // Small differences of up to 24 levels are let pass, in at most one pixel in a hundred.
    EXPECT_LT(differingShare(plain, frameAfter(), 24), 0.01) << "and without the banner the picture is as it was";
}

TEST_F(Drawing, ATouchTargetInTheRoomIsDrawnInItsHoldersColourAnOverlayControlIsNot) {
    // A totem's lying form (a collider to touch, no look of its own) under the holder whose script
    // has the look; the overlay's control stands in the room to the right but is a control.
    load(R"({"objects": [
      {"name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}],
       "children": [{"name": "Lamp", "components": [{"type": "Light", "range": 12}]}]},
      {"name": "Totem", "position": [0, 1.6, 3], "components": [{"type": "SoundEmitter"}],
       "children": [{"name": "Lying", "components": [{"type": "Collider", "size": [1, 1, 0.2]}, {"type": "TouchButton"}]}]},
      {"name": "OVLY", "tag": "OVLY", "position": [2, 1.6, 3],
       "children": [{"name": "Control", "components": [{"type": "Collider", "size": [1, 1, 0.2]}, {"type": "TouchButton"}]}]}
    ]})");
    // The look is given for a component class. The collider has none of its own and takes that of
    // the SoundEmitter on its parent.
    RenderLook amber;
    amber.color = {0.9f, 0.5f, 0.15f, 1};
    renderer(320, 180).setLook("SoundEmitter", amber);
    const Image image = frameAfter();
    double red = 0, blue = 0;
    int n = 0;
    // Averages the 20 by 20 pixels around the centre of the 320 by 180 picture, where the totem
    // stands straight ahead.
    for (int y = 80; y < 100; ++y)
        for (int x = 150; x < 170; ++x, ++n) red += image.pixel(x, y)[0], blue += image.pixel(x, y)[2];
    EXPECT_GT(red / n, 60) << "the totem is drawn";
    // Compares the two sums, which works as well as averages over the same pixels. Amber has six
    // times as much red as blue, 0.9 to 0.15, so twice leaves room for the lighting.
    EXPECT_GT(red, 2 * blue) << "in its holder's amber";
    // This patch is to the right of the centre, where the control would appear if it were drawn at
    // its place in the room.
    EXPECT_LT(pictureStats(image, {0.76f, 0.4f, 0.88f, 0.6f}).mean, 10) << "the overlay's control is not a thing in the room";
}

TEST_F(Drawing, TheFadersBlackCoversEverythingAtItsOpacity) {
    // The overlay's draw list: a black texture over the whole screen, as the fader draws it.
    load(R"({"objects": [{"name": "Figure", "components": [{"type": "Renderer", "shape": "box", "size": [3, 3, 3],
                                                             "material": {"colors": {"_Color": [1, 1, 1, 1]}}}]}]})");
    // No camera and no lamp are needed here: the board view lights the white box by itself.
    renderer();
    const double open = pictureStats(frameAfter(), kMiddle).mean;
    EXPECT_GT(open, 150);
    // Overlay commands are recorded in the frame's paint pass; draw again after adding one.
    Overlay& o = e().overlay();
    o.beginPass(OverlayPass::Paint);
    o.setColor({1, 1, 1, 1});
    // The rectangle is in screen pixels, not in fractions of the picture.
    o.drawTexture({0, 0, float(e().screen().width), float(e().screen().height)}, "black");
    // Draws the picture again without running an engine frame, so the command just recorded is
    // what the renderer finds.
    renderer_->drawFrame();
    Image covered;
    renderer_->readPixels(covered);
    EXPECT_LT(pictureStats(covered).mean, 1);
    // Beginning the pass again has to drop the full black recorded before. If that stayed in the
    // list, the picture would remain black under the half one.
    o.beginPass(OverlayPass::Paint);
    o.setColor({0, 0, 0, 0.5f});
    o.drawTexture({0, 0, float(e().screen().width), float(e().screen().height)}, "black");
    renderer_->drawFrame();
    renderer_->readPixels(covered);
    // Half opacity halves what lies beneath: a box at 200 should come out at about 100, give or
    // take 12.
    EXPECT_NEAR(pictureStats(covered, kMiddle).mean, open * 0.5, 12);
}

// The two cameras look in opposite directions from the same spot, with a red box to one side and a
// blue one to the other. The colour in the centre of the picture then tells which camera draws.
TEST_F(Drawing, TheDrawingCameraIsTheMainOneElseTheLastSwitchedOn) {
    load(R"({"objects": [
      {"name": "Red", "position": [0, 0, 5], "components": [{"type": "Renderer", "shape": "box", "size": [4, 4, 1],
                                                               "material": {"colors": {"_Color": [1, 0, 0, 1]}}}]},
      {"name": "Blue", "position": [0, 0, -5], "components": [{"type": "Renderer", "shape": "box", "size": [4, 4, 1],
                                                               "material": {"colors": {"_Color": [0, 0, 1, 1]}}}]},
      {"name": "Light", "components": [{"type": "Light", "range": 30, "intensity": 2}]},
      {"name": "LooksNorth", "components": [{"type": "Camera"}]},
      {"name": "LooksSouth", "active": false, "rotation": [0, 180, 0], "components": [{"type": "Camera"}]}
    ]})");
    renderer();
    auto centre = [&] {
        const Image i = frameAfter();
        const uint8_t* p = i.pixel(i.width / 2, i.height / 2);
        // One channel has to lead by more than 20 levels, so a dark or grey centre reads as
        // "neither" and fails the check.
        return p[0] > p[2] + 20 ? "red" : p[2] > p[0] + 20 ? "blue" : "neither";
    };
    EXPECT_STREQ(centre(), "red");
    // The camera starts inactive, so it is fetched with findForTool.
    SceneObject& south = *e().findForTool("LooksSouth");
    south.setActive(true);  // a cut-scene camera switched on
    EXPECT_STREQ(centre(), "blue");
    south.setActive(false);
    EXPECT_STREQ(centre(), "red");
    // Switched on last, this camera would win again. The tag put on the other one in the next line
    // has to outweigh that.
    south.setActive(true);
    obj("LooksNorth").setTag("MainCamera");  // the main camera wins while it is on
    EXPECT_STREQ(centre(), "red");
}

// Every text of the shipped scenes has all its letters in the font the renderer draws with.
class ShippedTexts : public EngineTest {};

// Searches the scene files as plain text, without building the scenes, and asks the renderer's
// font about each string found.
TEST_F(ShippedTexts, EveryOneHasAllItsLettersInTheFont) {
    render::Font font;
    std::string error;
    // Asserted, because no later check means anything without an open font.
    ASSERT_TRUE(font.open(render::Font::defaultFile(), error)) << error;
    int texts = 0;
    for (auto& entry : std::filesystem::recursive_directory_iterator(EngineTest::sourceDir() / "scenes")) {
        if (entry.path().extension() != ".json") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Every quoted string after a "text" key.
        for (size_t at = text.find("\"text\""); at != std::string::npos; at = text.find("\"text\"", at + 1)) {
            // Takes the first quote after the key's colon and the next one after it. In {"text":
            // "Hi"} the key is found at 1, the colon at 7 and the quotes at 9 and 12, which leaves
            // the two characters from 10 on.
            const size_t open = text.find('"', text.find(':', at) + 1), close = text.find('"', open + 1);
            const std::string s = text.substr(open + 1, close - open - 1);
            EXPECT_EQ(font.missingGlyphs(s), 0) << entry.path().filename() << ": \"" << s << "\"";
            ++texts;
        }
    }
    // Guards against a search that finds next to nothing, in which case the loop above would pass
    // without having checked much.
    EXPECT_GT(texts, 50);
    // The counterpart to the zeros above: shows that missingGlyphs does report letters the font
    // cannot draw.
    EXPECT_GT(font.missingGlyphs("漢字"), 0) << "a letter the font lacks is seen";
}

}  // namespace
