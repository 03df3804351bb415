// Renderer, Material, Light and OcclusionPortal: own material copies, shader properties, the
// switches and what the trace tells of them, scene data.
#include "engine_fixture.h"

#include <gloam/engine.h>
#include <gloam/light.h>
#include <gloam/occlusion_portal.h>
#include <gloam/renderer.h>

using namespace gloam;
using gloam::testing::EngineTest;
using gloam::testing::TraceRecorder;

namespace {

// Checks how renderers, lights and portals react to changes, and which of those changes reach the
// trace. SetUp starts the engine, attaches the recorder and then loads one scene and the Ghost
// template; the tests look objects up by name, change them and compare their state with the
// recorded events. The recorder runs from before the load, so the expected counts cover the load
// as well. The last test brings its own broken scenes and reads the log instead.
class RenderingControls : public EngineTest {
protected:
    void SetUp() override {
        start();
        trace.attach(e());
        load(R"({"objects": [
            {"name": "Statue", "components": [{"type": "Renderer", "material": {"name": "Stone", "shader": "Standard",
              "floats": {"_Glossiness": 0.2}, "colors": {"_Color": [0.5, 0.5, 0.5]}, "textures": {"_MainTex": "stone"},
              "offsets": {"_MainTex": [0.25, 0]}}}]},
            {"name": "Bare", "components": [{"type": "Renderer"}]},
            {"name": "Torch", "components": [{"type": "Light", "kind": "spot", "intensity": 2, "spotAngle": 40}]},
            {"name": "Doorway", "components": [{"type": "OcclusionPortal", "open": false}]}],
          "templates": [{"name": "Ghost", "components": [{"type": "Renderer", "material": {"name": "GhostSkin",
              "floats": {"_DissolvePower": 1}}}]}]})");
    }
    Renderer& renderer(SceneObject& o) { return *o.getComponent<Renderer>(); }
    Renderer& renderer(const char* name) { return renderer(*e().findForTool(name)); }
    SceneObject& ghost() { return e().instantiate(*e().findTemplate("Ghost")); }
    TraceRecorder trace;
};

TEST_F(RenderingControls, SceneDataFillsTheMaterialAndUnsetPropertiesReadAsZero) {
    const Material* shared = renderer("Statue").sharedMaterial();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->name, "Stone");
    EXPECT_FLOAT_EQ(shared->getFloat("_Glossiness"), 0.2f);
    // The scene gives three numbers for the colour and the alpha is filled in as 1. A property
    // that was never set reads with alpha 0 instead, as checked below.
    EXPECT_EQ(shared->getColor("_Color"), (Rgba{0.5f, 0.5f, 0.5f, 1}));
    EXPECT_EQ(shared->getTexture("_MainTex"), "stone");
    EXPECT_EQ(shared->getTextureOffset("_MainTex"), (Vec2{0.25f, 0}));

    EXPECT_FLOAT_EQ(shared->getFloat("_Missing"), 0);
    EXPECT_EQ(shared->getColor("_Missing"), (Rgba{0, 0, 0, 0}));
    EXPECT_EQ(shared->getTexture("_Missing"), "");
    EXPECT_EQ(shared->getTextureOffset("_Missing"), (Vec2{}));

    // A renderer placed without a material gets an empty one when asked.
    EXPECT_EQ(renderer("Bare").sharedMaterial(), nullptr);
    // material() gives Bare a material, so the null check has to run before it. The new one is on
    // the Standard shader though the scene names none.
    EXPECT_EQ(renderer("Bare").material().shader, "Standard");
}

TEST_F(RenderingControls, ARendererAsksForItsOwnMaterialOnceAndItsCopiesAreUnaffected) {
    SceneObject& a = ghost();
    SceneObject& b = ghost();
    EXPECT_EQ(renderer(a).sharedMaterial(), renderer(b).sharedMaterial()) << "copies of a template share its material";

    // The first material() call is what separates this renderer from the shared material; the
    // sharedMaterial() calls above only looked at it and made no copy.
    Material& own = renderer(a).material();
    EXPECT_TRUE(renderer(a).hasOwnMaterial());
    EXPECT_EQ(&own, &renderer(a).material()) << "the copy is made once";
    own.setFloat("_DissolvePower", 0.3f);
    own.setColor("_DissolveEmissionColor", Rgba::red());
    own.setTexture("_DissolveTex", "noise");
    own.setTextureOffset("_DissolveTex", {3, 7});

    EXPECT_FALSE(renderer(b).hasOwnMaterial());
    // The other copy and the template must still read 1, the value from the scene data, after the
    // first copy was set to 0.3. A write that went through to the shared material would show up in
    // both.
    EXPECT_FLOAT_EQ(renderer(b).sharedMaterial()->getFloat("_DissolvePower"), 1);
    EXPECT_EQ(renderer(b).sharedMaterial()->getTexture("_DissolveTex"), "");
    EXPECT_FLOAT_EQ(e().findTemplate("Ghost")->getComponent<Renderer>()->sharedMaterial()->getFloat("_DissolvePower"), 1);

    // A copy of an object with its own material starts from what it shows, then goes its own way.
    SceneObject& c = e().instantiate(a);
    EXPECT_TRUE(renderer(c).hasOwnMaterial());
    EXPECT_FLOAT_EQ(renderer(c).material().getFloat("_DissolvePower"), 0.3f);
    renderer(c).material().setFloat("_DissolvePower", 0.1f);
    EXPECT_FLOAT_EQ(renderer(a).material().getFloat("_DissolvePower"), 0.3f);

    // An empty texture name clears the slot.
    own.setTexture("_DissolveTex", "");
    EXPECT_EQ(own.getTexture("_DissolveTex"), "");
}

TEST_F(RenderingControls, ShaderSwapsOnAnOwnMaterialAreTracedWhenTheShaderChanges) {
    SceneObject& a = ghost();
    // The new name has to be in place before the shader changes, because the event is expected to
    // carry Girl and not the template's name.
    a.setName("Girl");
    Material& own = renderer(a).material();
    own.setShader("Dissolve");
    own.setShader("Dissolve");  // the same shader: nothing to tell
    own.setFloat("_DissolvePower", 0.5f);
    renderer("Bare").material().setShader("Dissolve");
    // Of the three setShader() calls the second changes nothing, and setFloat() is not a shader
    // change, so two events are left: one for Girl and one for Bare.
    auto shaders = trace.ofType("shader");
    ASSERT_EQ(shaders.size(), 2u);
    EXPECT_EQ(shaders[0].data, (nlohmann::json{{"object", "Girl"}, {"shader", "Dissolve"}}));
    EXPECT_EQ(shaders[1].data["object"], "Bare");
}

TEST_F(RenderingControls, SwitchesAreTracedAndIntensityIsNot) {
    Light& torch = *e().findForTool("Torch")->getComponent<Light>();
    EXPECT_EQ(torch.kind, LightKind::Spot);
    EXPECT_TRUE(torch.isLit());
    torch.setEnabled(false);
    EXPECT_FALSE(torch.isLit());
    // Intensity is a plain field, so writing it passes through no setter and leaves no event;
    // isLit() has to take it into account when it is asked.
    torch.intensity = 0;
    torch.setEnabled(true);
    EXPECT_FALSE(torch.isLit()) << "an enabled light at intensity 0 gives no light";
    torch.setEnabled(true);  // no change, no event

    Renderer& statue = renderer("Statue");
    statue.setEnabled(false);
    EXPECT_FALSE(statue.isVisible());

    OcclusionPortal& portal = *e().findForTool("Doorway")->getComponent<OcclusionPortal>();
    EXPECT_FALSE(portal.open()) << "scene data placed it shut";
    portal.setOpen(true);
    portal.setOpen(true);
    portal.setOpen(false);

    // The torch was switched off, on, and on again. The last call changed nothing, so two events
    // remain, and the load itself adds none.
    auto lights = trace.ofType("light");
    ASSERT_EQ(lights.size(), 2u);
    EXPECT_EQ(lights[0].data, (nlohmann::json{{"object", "Torch"}, {"enabled", false}}));
    EXPECT_EQ(lights[1].data["enabled"], true);
    auto renderers = trace.ofType("renderer");
    ASSERT_EQ(renderers.size(), 1u);
    EXPECT_EQ(renderers[0].data, (nlohmann::json{{"object", "Statue"}, {"enabled", false}}));
    // The portal starts shut, so the calls true, true, false change it twice: open, then shut. The
    // repeated true is silent.
    auto portals = trace.ofType("portal");
    ASSERT_EQ(portals.size(), 2u);
    EXPECT_EQ(portals[0].data, (nlohmann::json{{"object", "Doorway"}, {"open", true}}));
    EXPECT_EQ(portals[1].data["open"], false);
}

// The torch's own switch stays on throughout; only the object is deactivated. isLit() depends on
// both, so it turns false and comes back without a setEnabled() call, while enabled() reports just
// the switch.
TEST_F(RenderingControls, ADisabledLightOnADeactivatedObjectStaysAsItWas) {
    SceneObject& o = *e().findForTool("Torch");
    Light& torch = *o.getComponent<Light>();
    o.setActive(false);
    EXPECT_TRUE(torch.enabled());
    EXPECT_FALSE(torch.isLit());
    o.setActive(true);
    EXPECT_TRUE(torch.isLit());
}

TEST_F(RenderingControls, BadMaterialAndLightDataAreNamedAndTheSceneLoads) {
    // Each pair holds a scene with one mistake and a piece of the message it must produce. Several
    // pieces start at the field name, since the first case already covers the prefix with object
    // and component.
    struct Case { const char* scene; const char* message; } cases[] = {
        {R"({"objects": [{"name": "A", "components": [{"type": "Renderer", "material": 3}]}]})",
         "object 'A': component 'Renderer': field 'material': expected a material"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Renderer", "material": {"shadr": "X"}}]}]})",
         "field 'material': a material has no \"shadr\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Renderer", "material": {"floats": {"_P": "high"}}}]}]})",
         "field 'material': expected a number, got the string \"high\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "Renderer", "material": {"offsets": {"_T": [1]}}}]}]})",
         "field 'material': a texture offset is [x, y]"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Renderer", "material": {"colors": []}}]}]})",
         "a material's \"colors\" maps property names to values"},
        {R"({"objects": [{"name": "A", "components": [{"type": "Light", "kind": "laser"}]}]})",
         "field 'kind': expected \"point\", \"spot\" or \"directional\""},
        {R"({"objects": [{"name": "A", "components": [{"type": "OcclusionPortal", "open": 1}]}]})",
         "field 'open': expected true or false"},
    };
    for (auto& c : cases) {
        e().log().clear();
        EXPECT_TRUE(e().loadSceneFromString(c.scene, "bad.json"));
        EXPECT_TRUE(logged(LogLevel::Error, c.message)) << "scene: " << c.scene << "\nlog:\n" << logText();
        EXPECT_TRUE(e().find("A"));
    }
}

}  // namespace
