// Textures in scene data: a name, or a name with its size in pixels.
#include "engine_fixture.h"

#include <gloam/texture.h>

using namespace gloam;
using gloam::testing::EngineTest;

namespace {

// Exists to give scene data a described field of type Texture to read into.
struct Hud : ScriptComponent {
    Texture image;
    static void describe(auto& c) { c.field("image", &Hud::image); }
};

class Textures : public EngineTest {
protected:
    void SetUp() override {
        registry.add<Hud>("Hud");
        start();
    }
};

TEST_F(Textures, ReadFromANameOrANameWithASize) {
    struct Case {
        // Raw JSON that is pasted into the scene, so a texture name carries its own quotes.
        const char* value;
        Texture expected;
        const char* error;  // null: read without complaint
    };
    // A size left out reads as 0, and null gives an empty texture without complaint. A bad width
    // costs the whole texture: the name "ekey" beside the -3 is dropped as well.
    const Case cases[] = {
        {R"("cross")", {"cross", 0, 0}, nullptr},
        {R"({"name": "ekey", "width": 64, "height": 33})", {"ekey", 64, 33}, nullptr},
        {R"({"name": "ekey", "width": 64})", {"ekey", 64, 0}, nullptr},
        {"null", {}, nullptr},
        {R"({"width": 64})", {}, "expected a texture"},
        {R"({"name": "ekey", "width": -3})", {}, "a texture's \"width\" must be a whole number of pixels"},
        {"7", {}, "expected a texture"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, since an error from an earlier one would fail the cases that
        // expect an empty log.
        e().log().clear();
        load(std::string(R"({"objects": [{"name": "H", "components": [{"type": "Hud", "image": )") + c.value + "}]}]}");
        // Checked for the failing cases too: they must leave the default texture, not a half-read
        // one.
        EXPECT_EQ(e().find("H")->getComponent<Hud>()->image, c.expected) << c.value;
        if (c.error) EXPECT_TRUE(logged(LogLevel::Error, c.error)) << c.value << "\n" << logText();
        else EXPECT_TRUE(e().log().lines().empty()) << c.value << "\n" << logText();
    }
}

}  // namespace
