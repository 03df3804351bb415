#pragma once
// The designer's default looks of the game's scripts: what a creature, the monster, a doll, an
// item or a prop looks like when its scene data gives it no shape of its own.

namespace gloam {
class SceneRenderer;
}

namespace gloam::app {

void installGameLooks(gloam::SceneRenderer& renderer);

}  // namespace gloam::app
