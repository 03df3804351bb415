#pragma once
// The engine system that advances animators and clip players once per frame (docs/frame.md,
// phase 7). Components join while they are enabled on an active object; the list keeps the order
// in which they joined, so runs repeat exactly.

#include <gloam/clip_player.h>
#include <gloam/engine.h>
#include <gloam/pose_animator.h>

#include <vector>

namespace gloam {

class AnimationSystem : public EngineSystem {
public:
    /// The engine's animation system, added on first use.
    static AnimationSystem& of(Engine& e);

    void join(PoseAnimator& a) { add(animators_, Ref<PoseAnimator>(a)); }
    void leave(PoseAnimator& a) { remove(animators_, a.slot()); }
    void join(ClipPlayer& p) { add(players_, Ref<ClipPlayer>(p)); }
    void leave(ClipPlayer& p) { remove(players_, p.slot()); }

    void update(float dt) override;

private:
    template <class T>
    static void add(std::vector<Ref<T>>& list, Ref<T> r) {
        for (auto& x : list)
            if (x.slot() == r.slot()) return;
        list.push_back(r);
    }
    template <class T>
    static void remove(std::vector<Ref<T>>& list, SlotId s) {
        std::erase_if(list, [&](const Ref<T>& x) { return x.slot() == s || !x; });
    }

    std::vector<Ref<PoseAnimator>> animators_;
    std::vector<Ref<ClipPlayer>> players_;
};

}  // namespace gloam
