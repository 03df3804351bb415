#pragma once
// SceneObject and TransformNode: the scene graph. The scene owns its objects; scripts hold
// Ref<SceneObject> handles, which read as none once the object is destroyed.

#include <gloam/math.h>
#include <gloam/ref.h>

#include <memory>
#include <string>
#include <vector>

namespace gloam {

class Engine;
class ScriptComponent;
struct ClassInfo;
namespace detail {
class SceneBuilder;
}

enum class Space { Self, World };

/// Position, rotation and scale in a parent hierarchy (metres, degrees at the interface).
class TransformNode {
public:
    explicit TransformNode(SceneObject& owner) : owner_(&owner) {}

    SceneObject& object() const { return *owner_; }
    TransformNode* parent() const;

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        ++changes_;
        offsetKnown_ = false;
        if (worldKnown_) forgetPosition();
        if (!listed_) list();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) { localRotation_ = q.normalized(); touch(); }
    Vec3 localEulerAngles() const { return localRotation_.eulerAngles(); }
    void setLocalEulerAngles(Vec3 e) { setLocalRotation(Quat::euler(e)); }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) { localScale_ = s; touch(); }

    /// World position.
    Vec3 position() const { return world().position; }
    void setPosition(Vec3 world);
    /// World rotation.
    Quat rotation() const { return world().rotation; }
    void setRotation(Quat world);
    Vec3 eulerAngles() const { return rotation().eulerAngles(); }
    void setEulerAngles(Vec3 e) { setRotation(Quat::euler(e)); }
    /// World scale as the product of the scales up the hierarchy (ignores shear).
    Vec3 lossyScale() const { return world().scale; }
    /// World position and rotation at once (the same values as position() and rotation()).
    void pose(Vec3& position, Quat& rotation) const;
    /// Sets both, as setPosition(position) then setRotation(rotation) would (the same locals and
    /// change count), with one walk of the nodes below to forget their placements.
    void setPose(Vec3 position, Quat rotation);

    Vec3 forward() const { return rotation() * Vec3::forward(); }
    Vec3 right() const { return rotation() * Vec3::right(); }
    Vec3 up() const { return rotation() * Vec3::up(); }

    /// Local point to world space, with position, rotation and scale.
    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const { return rotation() * local; }
    Vec3 inverseTransformDirection(Vec3 world) const { return rotation().inverse() * world; }

    void translate(Vec3 delta, Space space = Space::Self);
    /// Euler angles in degrees, in the object's own frame or the world's.
    void rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void rotate(Vec3 axis, float degrees, Space space = Space::Self);
    /// Turns the forward axis to `target` with `up` as the up hint.
    void lookAt(Vec3 target, Vec3 up = Vec3::up());

    /// Counts changes of this node's own local values (a cheap "has it moved" test).
    uint32_t changeCount() const { return changes_; }
    /// Names the node's current world placement: it changes whenever the node, an ancestor or
    /// its parent changed since it was last read (even to the same values), and never comes
    /// back, so an unchanged stamp means an unmoved node. Never 0. Costs a world placement's
    /// working out when something changed, nothing otherwise.
    uint64_t placementStamp() const {
        if (!worldKnown_) workOutWorld();
        return worldStamp_;
    }

private:
    friend class SceneObject;
    friend class Engine;
    // A change of the local rotation or scale.
    void touch() {
        ++changes_;
        if (turnKnown_) forgetTurn();
        if (!listed_) list();
    }
    // Puts the object on the engine's list of moved objects (Engine::takeMovedObjects).
    void list();
    struct World {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    // The world placement, worked out when first asked and kept until this node, an ancestor
    // or the parent changes. Each level is its parent's placement applied to its own local
    // values (position: the parent's point of the local position; rotation: the parent's times
    // the local one, normalised; scale: the product), so the values do not depend on when they
    // were worked out. A node only moved (a new local position, its own or an ancestor's) keeps
    // its world rotation and scale, and a node under it the offset from its parent
    // (parent rotation times parent scale times local position): its position is then the
    // parent's plus that offset, the very sum a full working out ends with.
    const World& world() const { return worldKnown_ ? world_ : workOutWorld(); }
    const World& workOutWorld() const;
    // The local rotation or scale changed (or, with the offset, the parent): this node's world
    // rotation and scale are unknown, and all of the placement of the nodes under it. A node
    // whose rotation is not known has nothing known under it, so the walk stops there.
    void forgetTurn();
    // The node or an ancestor moved: the positions from here down are unknown (a node whose
    // placement is known has known ancestors, so the walk stops at a node already unknown).
    void forgetPosition();
    // Nothing of the placement is known, the offset included (a new parent).
    void forgetAll() {
        offsetKnown_ = false;
        if (turnKnown_) forgetTurn();
    }
    SceneObject* owner_;
    Vec3 localPosition_{};
    Quat localRotation_{};
    Vec3 localScale_{1, 1, 1};
    uint32_t changes_ = 0;
    bool listed_ = false;  // on the moved list since it was last taken (or nobody takes it)
    mutable bool worldKnown_ = false;   // world_ as a whole
    mutable bool turnKnown_ = false;    // world_.rotation and world_.scale (known when worldKnown_ is)
    mutable bool offsetKnown_ = false;  // offset_
    mutable World world_{};
    mutable Vec3 offset_{};  // the parent's rotation of its scale times the local position
    mutable uint64_t worldStamp_ = 0;  // given anew each time world_ is worked out
};

class SceneObject {
public:
    SceneObject(Engine& engine, std::string name);
    ~SceneObject();
    SceneObject(const SceneObject&) = delete;
    SceneObject& operator=(const SceneObject&) = delete;

    Engine& engine() const { return *engine_; }
    SlotId slot() const { return slot_; }

    const std::string& name() const { return name_; }
    void setName(std::string n) { name_ = std::move(n); }
    /// Slash-separated names from the root, for messages.
    std::string path() const;

    const std::string& tag() const { return tag_; }
    void setTag(std::string t) { tag_ = std::move(t); }
    bool compareTag(std::string_view t) const { return tag_ == t; }

    /// Physics layer, 0..31.
    int layer() const { return layer_; }
    void setLayer(int l) {
        if (l == layer_) return;
        layer_ = l;
        if (!transform_.listed_) transform_.list();
    }

    bool activeSelf() const { return activeSelf_; }
    /// Active itself and every ancestor active (and not a template).
    bool activeInHierarchy() const { return activeInHierarchy_; }
    /// Switches the object's own flag; runs Activated / Deactivated hooks of the affected subtree.
    void setActive(bool active);

    /// Marked for destruction (handles already read none; freed at the end of the frame).
    bool isDestroyed() const { return destroyed_; }
    /// Kept across scene loads (Engine::dontDestroyOnLoad on it or its root).
    bool keptAcrossLoads() const { return persistent_; }
    /// True for objects of a scene's template list (never active, only copied).
    bool isTemplate() const { return isTemplate_; }
    /// The scene file (or included part) the object was read from, for messages; empty for an
    /// object made by a script or a copy.
    const std::string& sourceFile() const { return sourceFile_; }
    /// Marked static by the scene ("static": true): level geometry that is not meant to move.
    /// A flag for scripts to respect; the engine itself does not stop anyone moving it.
    bool isStatic() const { return static_; }
    void setStatic(bool s) { static_ = s; }

    TransformNode& transform() { return transform_; }
    const TransformNode& transform() const { return transform_; }

    SceneObject* parent() const { return parent_; }
    const std::vector<SceneObject*>& children() const { return children_; }
    /// Re-parents; keeps the world placement when `keepWorld` (null parent: a root object).
    void setParent(SceneObject* parent, bool keepWorld = true);
    /// The first child with this name, or null.
    SceneObject* findChild(std::string_view name) const;

    /// Components in the order they were added.
    const std::vector<std::unique_ptr<ScriptComponent>>& components() const { return components_; }

    template <class T>
    Ref<T> getComponent() const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) return Ref<T>(t);
        return {};
    }
    template <class T>
    void getComponents(std::vector<Ref<T>>& out) const {
        for (auto& c : components_)
            if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(Ref<T>(t));
    }
    /// This object first, then its descendants depth first; inactive ones only when asked.
    template <class T>
    Ref<T> getComponentInChildren(bool includeInactive = false) const {
        if (!includeInactive && !activeInHierarchy_) return {};
        if (auto r = getComponent<T>()) return r;
        for (SceneObject* c : children_)
            if (auto r = c->getComponentInChildren<T>(includeInactive)) return r;
        return {};
    }
    /// This object first, then its ancestors.
    template <class T>
    Ref<T> getComponentInParent() const {
        for (const SceneObject* o = this; o; o = o->parent_)
            if (auto r = o->getComponent<T>()) return r;
        return {};
    }

    /// Adds a component of type T (Created and Activated run at once when the object is active).
    template <class T>
    T& addComponent();
    /// Adds a component made from class information (scene loading, copies).
    ScriptComponent& addComponent(const ClassInfo& info);

private:
    friend class Engine;
    friend class detail::SceneBuilder;
    ScriptComponent& attach(std::unique_ptr<ScriptComponent> c, const ClassInfo& info, bool runHooks);

    Engine* engine_;
    SlotId slot_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    bool activeInHierarchy_ = false;
    bool destroyed_ = false;
    bool isTemplate_ = false;
    std::string sourceFile_;
    bool persistent_ = false;
    bool static_ = false;
    TransformNode transform_;
    SceneObject* parent_ = nullptr;
    std::vector<SceneObject*> children_;
    std::vector<std::unique_ptr<ScriptComponent>> components_;
};

}  // namespace gloam
