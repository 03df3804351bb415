// Scene files: build.json and one JSON file per scene (docs/scene-format.md).
// A problem is reported with the file and the element it concerns; the loader skips what it
// cannot use and goes on, except for a file that is not valid JSON, which is not loaded at all.
#include "engine_impl.h"

#include <gloam/collider.h>
#include <gloam/sound.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <utility>

namespace fs = std::filesystem;
using nlohmann::json;

namespace gloam {

// Describes a value for the end of a message such as "expected a clip, got ...". Simple values are
// shown, lists and objects only named, so that a large block of data does not fill the log: 7
// gives "the integer 7", [1, 2] gives "a list". The default covers kinds that JSON text cannot
// hold, such as binary.
std::string jsonTypeName(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case json::value_t::string: return "the string \"" + j.get<std::string>() + "\"";
        case json::value_t::array: return "a list";
        case json::value_t::object: return "an object";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "the integer " + j.dump();
        case json::value_t::number_float: return "the number " + j.dump();
        default: return "a value";
    }
}

// V has one overload for each type that Value can hold, and std::visit picks the one that fits. A
// type added to Value needs an overload here as well.
std::string describeValue(const Value& v) {
    struct V {
        std::string operator()(std::monostate) const { return "nothing"; }
        std::string operator()(bool b) const { return b ? "true" : "false"; }
        std::string operator()(int i) const { return std::to_string(i); }
        std::string operator()(float f) const { return fmt::format("{}", f); }
        std::string operator()(const std::string& s) const { return "\"" + s + "\""; }
        std::string operator()(Vec3 p) const { return fmt::format("({}, {}, {})", p.x, p.y, p.z); }
        std::string operator()(const Ref<SceneObject>& o) const { return o ? "object '" + o->name() + "'" : "no object"; }
    };
    return std::visit(V{}, v);
}

namespace {

/// Scene names are plain words: they can never reach outside the scenes folder.
bool isPlainSceneName(std::string_view n) {
    // "build" is refused because build.json, the build list, lies in the same folder and is not a
    // scene. Since '.' and '/' are not among the accepted characters, neither ".." nor a path
    // passes.
    if (n.empty() || n.size() > 64 || n == "build") return false;
    // The cast is needed: isalnum is undefined for a negative char, which a byte of a non-ASCII
    // letter can be.
    for (char c : n)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) return false;
    return true;
}

// Edits (insert, delete, change a letter) between two names, letter case ignored.
size_t editDistance(std::string_view a, std::string_view b) {
    // One row of the usual edit distance table is enough. After round i, row[j] is the distance
    // between the first i letters of a and the first j of b. "Dor" against "Door" ends at 1, a
    // single inserted letter.
    std::vector<size_t> row(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        size_t diag = row[0];
        row[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            // The old value is needed twice: as the cell above in this step and, through diag, as
            // the upper left cell in the next one. It must be saved before row[j] is overwritten.
            const size_t up = row[j];
            const bool same = std::tolower(static_cast<unsigned char>(a[i - 1])) == std::tolower(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diag + (same ? 0 : 1)});
            diag = up;
        }
    }
    return row[b.size()];
}

// The registered names nearest to a misspelt one (at most three, the nearest first), each
// compared by its full name and by the part after its namespace's dot.
std::string nearestScripts(const ScriptRegistry& registry, std::string_view wanted) {
    std::vector<std::pair<size_t, std::string>> scored;
    for (auto& [name, info] : registry.classes()) {
        (void)info;
        // A name such as "Game.Door" is scored as "Door" too, so a designer who leaves out the
        // namespace does not pay five edits for it.
        std::string_view shortName = name;
        if (auto dot = shortName.rfind('.'); dot != std::string_view::npos) shortName.remove_prefix(dot + 1);
        scored.emplace_back(std::min(editDistance(wanted, name), editDistance(wanted, shortName)), name);
    }
    // The stable sort leaves names with equal scores in the registry's order, so the message does
    // not change from run to run for the same registry.
    std::stable_sort(scored.begin(), scored.end(), [](auto& x, auto& y) { return x.first < y.first; });
    // How far off a suggestion may be grows with the name: 5 letters allow 2 edits, 12 letters
    // allow 4. Anything farther is not offered, and the result may be empty.
    const size_t limit = std::max<size_t>(2, wanted.size() / 3);
    std::string out;
    for (size_t i = 0; i < scored.size() && i < 3 && scored[i].first <= limit; ++i)
        out += (out.empty() ? "" : ", ") + scored[i].second;
    return out;
}

std::string lineColumn(std::string_view text, size_t byte) {
    size_t line = 1, col = 1;
    for (size_t i = 0; i < byte && i < text.size(); ++i) {
        if (text[i] == '\n') ++line, col = 1;
        else ++col;
    }
    return fmt::format("line {}, column {}", line, col);
}

// The parser's own words without its exception tag and its second copy of the place, which
// lineColumn already gives: "syntax error while parsing object key - unexpected ','; ...".
std::string parseProblem(const nlohmann::json::parse_error& e) {
    // rfind with position 0 tests whether the text starts with the words. A message without the
    // expected beginning is passed on as it is.
    std::string what = e.what();
    if (size_t tag = what.find("] "); what.rfind("[json.exception", 0) == 0 && tag != std::string::npos)
        what.erase(0, tag + 2);
    if (what.rfind("parse error", 0) == 0)
        if (size_t colon = what.find(": "); colon != std::string::npos) what.erase(0, colon + 2);
    return what;
}

// Parses scene data. A syntax error names its line; a number too large for a double (1e400) is
// refused too, not thrown past the loader.
bool parseJson(std::string_view text, json& out, std::string& error) {
    // Catches the library's exceptions and turns them into false with a text in error, so that
    // callers need no try of their own. parse_error must be caught before json::exception, its
    // base class, or its position would be lost.
    try {
        out = json::parse(text);
        return true;
    } catch (const json::parse_error& e) {
        // The library counts bytes from 1 and lineColumn from 0. The test for 0 keeps the
        // subtraction from wrapping round to a huge offset.
        error = fmt::format("not valid JSON at {}: {}", lineColumn(text, e.byte == 0 ? 0 : e.byte - 1), parseProblem(e));
    } catch (const json::exception& e) {
        // Errors that arrive here carry no byte position, so the message names no line.
        std::string what = e.what();
        if (size_t tag = what.find("] "); what.rfind("[json.exception", 0) == 0 && tag != std::string::npos)
            what.erase(0, tag + 2);
        error = "not valid JSON: " + what;
    }
    return false;
}

}  // namespace

namespace detail {
// Reads one scene's JSON into the engine.
class SceneBuilder : public FieldContext {
public:
    SceneBuilder(Engine& e, std::string file) : engine_(e), file_(std::move(file)) {}

    // Resolves a reference written in scene data. Text with a '/' is looked up as a full path from
    // the top object; a bare name is tried among the scene's objects first, then among templates.
    // A null result comes with a message in error, which the caller completes and reports.
    SceneObject* findObject(const std::string& path, std::string& error) override {
        if (path.find('/') != std::string::npos) {
            auto it = byPath_.find(path);
            if (it != byPath_.end()) return it->second;
            error = "no object with the path '" + path + "'";
            return nullptr;
        }
        // The matches are counted before one is used, so a name that several objects share gives
        // an error instead of whichever came first.
        auto range = byName_.equal_range(path);
        int n = int(std::distance(range.first, range.second));
        if (n == 1) return range.first->second;
        if (n > 1) {
            error = fmt::format("{} objects are named '{}'; give the path (\"Parent/{}\")", n, path, path);
            return nullptr;
        }
        // Then templates: a template's root, then a part inside a template (unique names only).
        if (auto it = templates_.find(path); it != templates_.end()) return it->second;
        auto parts = templateParts_.equal_range(path);
        int m = int(std::distance(parts.first, parts.second));
        if (m == 1) return parts.first->second;
        if (m > 1) {
            error = fmt::format("{} template parts are named '{}'", m, path);
            return nullptr;
        }
        error = "no object or template named '" + path + "'";
        return nullptr;
    }
    // Prefixes the message with file_ and where_, so both must describe the current element before
    // anything that can fail is called. It logs and counts but does not stop the load.
    void fail(const std::string& message) override {
        engine_.log().error("{}: {}{}", file_, where_, message);
        ++errors_;
    }

    /// One file of the scene: the scene file itself, then the files it includes, in order.
    struct Part {
        std::string file;
        // Not owned. Pending components keep pointers into this document, so it must stay alive
        // and in place until build returns.
        const json* doc;
        Vec3 offset{};  // added to the positions of its top-level objects (an include's "position")
    };

    // Works in passes over the parts and over the components that the first pass queued in
    // pending_. The result is true whatever was found: problems are logged, counted in errors_ or
    // left as findings, and the scene goes on with what could be made. The caller takes the made
    // objects from roots and templateRoots.
    bool build(const std::vector<Part>& parts) {
        // Pass 1: every object and component of every part exists, so that references (also from
        // one part into another) can be resolved.
        for (size_t i = 0; i < parts.size(); ++i) {
            file_ = parts[i].file;
            const json& doc = *parts[i].doc;
            if (!doc.is_object()) {
                where_.clear(), fail("a scene file holds one JSON object");
                continue;
            }
            for (auto& [k, v] : doc.items()) {
                (void)v;
                // "include" is accepted in the first part only, which is the scene file itself;
                // this keeps includes one level deep. "navigation" and "comment" are let through
                // without being read here.
                bool known = k == "objects" || k == "templates" || k == "navigation" || k == "comment" ||
                             (k == "include" && i == 0);
                if (!known)
                    where_.clear(), fail(k == "include" ? "an included file cannot include further files"
                                                        : "unknown key '" + k + "' (expected \"objects\" and \"templates\")");
            }
            if (doc.contains("objects")) {
                if (!doc["objects"].is_array()) where_.clear(), fail("\"objects\" must be a list");
                else {
                    // Marks where this part's own top-level objects begin, so its offset does not
                    // move those of earlier parts. A root at (1, 0, 0) with an offset of (10, 0,
                    // 0) ends up at (11, 0, 0); its children keep their local positions and move
                    // with it.
                    const size_t before = roots.size();
                    for (auto& o : doc["objects"]) makeObject(o, nullptr, "", false);
                    for (size_t k = before; k < roots.size(); ++k)
                        roots[k]->transform().setLocalPosition(roots[k]->transform().localPosition() + parts[i].offset);
                }
            }
            if (doc.contains("templates")) {
                if (!doc["templates"].is_array()) where_.clear(), fail("\"templates\" must be a list");
                else
                    for (auto& o : doc["templates"]) makeObject(o, nullptr, "", true);
            }
        }
        // Pass 2: field values, each error naming the file its component came from.
        for (auto& p : pending_) {
            // After the first pass file_ still names the last part, so it is set again for each
            // component.
            file_ = p.file;
            applyFields(p);
        }
        // Pass 3: a script that hears volumes on an object without one hears nothing, and says
        // nothing; the designer who forgot "isTrigger" is told here.
        for (auto& p : pending_) {
            // This has to come after the fields are applied, because isTrigger is one of them.
            // Only colliders on the object itself count, not those of its parent or children.
            const HookTable& h = p.component->classInfo().hooks;
            if (!h.VolumeEntered && !h.VolumeStaying && !h.VolumeExited) continue;
            bool volume = false;
            for (auto& c : p.component->object().components())
                if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->isTrigger) volume = true;
            if (!volume)
                engine_.log().warning("{}: {}it works by a volume, but its object has no Collider with \"isTrigger\": true; "
                                      "nothing will ever enter it",
                                      p.file, p.where);
        }
        // Pass 4: references the scripts need and the scene leaves unset, and empty list entries.
        // A field given a value that could not be used has had its error already.
        for (auto& p : pending_) checkReferences(p);
        return true;
    }

    // The top-level objects in the order they were made, templates kept apart. The caller switches
    // on only roots.
    std::vector<SceneObject*> roots, templateRoots;
    int errors_ = 0;

private:
    // A component that exists but whose fields are not yet read. where and file are copies of the
    // message prefix at the time it was made, since the builder has moved on by the time they are
    // needed.
    struct PendingComponent {
        ScriptComponent* component;
        const json* data;
        std::string where;
        std::string file;
    };

    // Deeper than any level needs; a runaway file (thousands of levels) would otherwise exhaust
    // the stack here and in every walk of the hierarchy.
    static constexpr int kMaxDepth = 64;

    // Makes one object, then its components and last its children, depth first, so a parent exists
    // before its children are attached. Component fields are only queued. Most mistakes cost just
    // the key they are in: an object with a bad tag or no name is still made, so that the rest of
    // its branch loads. depth is 1 for a top-level object.
    void makeObject(const json& j, SceneObject* parent, const std::string& parentPath, bool isTemplate, int depth = 1) {
        if (!j.is_object()) {
            where_ = parentPath.empty() ? "" : "object '" + parentPath + "': ";
            fail("an object must be a JSON object, got " + jsonTypeName(j));
            return;
        }
        std::string name = j.contains("name") && j["name"].is_string() ? j["name"].get<std::string>() : "";
        std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        where_ = (isTemplate ? "template '" : "object '") + path + "': ";
        if (name.empty()) fail("an object needs a \"name\"");
        if (name.find('/') != std::string::npos) fail("object names cannot contain '/'");

        SceneObject& o = engine_.createObject(name, parent);
        // Kept on the object so that later messages, such as those of SceneCheck, can name the
        // file it came from.
        o.sourceFile_ = file_;
        if (!parent) (isTemplate ? templateRoots : roots).push_back(&o);
        // The root of a template is found by its name alone. Parts inside a template can be found
        // by name or by path, and the scene's objects likewise, but through separate name tables,
        // so a template part does not make the name of a scene object ambiguous.
        if (isTemplate && !parent) {
            o.isTemplate_ = true;
            templates_[name] = &o;
        } else if (isTemplate) {
            templateParts_.emplace(name, &o);
            byPath_[path] = &o;
        } else {
            byName_.emplace(name, &o);
            // Two parts of one level adding an object of the same name at the top (or under the
            // same parent) is the usual way to get here; every reference to it would then fail.
            if (auto [it, fresh] = pathFile_.emplace(path, file_); !fresh && !name.empty())
                engine_.log().warning("{}: object '{}': another object has this path (in {}); give each a name of its "
                                      "own, a reference by this name or path reaches neither",
                                      file_, path, it->second);
            byPath_[path] = &o;
        }
        // Marks the parts below a template's root too, not only the root.
        o.isTemplate_ = isTemplate;
        static const std::set<std::string> known{"name", "tag", "layer", "active", "position", "rotation",
                                                  "scale", "static", "components", "children", "comment"};
        for (auto& [k, v] : j.items()) {
            (void)v;
            // An unknown key is an error but does not stop the object; this is how a misspelt
            // "postion" gets noticed.
            if (!known.count(k)) fail("unknown key '" + k + "'");
        }
        if (j.contains("tag")) {
            if (j["tag"].is_string()) o.setTag(j["tag"].get<std::string>());
            else fail("\"tag\" must be a string");
        }
        if (j.contains("layer")) readLayer(j["layer"], o);
        if (j.contains("active")) {
            // Only the flag is set. What is really active depends on the parents too, and
            // loadSceneFromString works that out for the whole hierarchy once everything is built.
            if (j["active"].is_boolean()) o.activeSelf_ = j["active"].get<bool>();
            else fail("\"active\" must be true or false");
        }
        if (j.contains("static")) {
            if (j["static"].is_boolean()) o.setStatic(j["static"].get<bool>());
            else fail("\"static\" must be true or false");
        }
        // Shared by the three reads below. readVec3 leaves it alone on failure, and && then skips
        // the setter, so a leftover value from the line before is not applied.
        Vec3 v;
        if (j.contains("position") && detail::readVec3(j["position"], v, *this)) o.transform().setLocalPosition(v);
        if (j.contains("rotation") && detail::readVec3(j["rotation"], v, *this)) o.transform().setLocalEulerAngles(v);
        if (j.contains("scale") && detail::readVec3(j["scale"], v, *this)) o.transform().setLocalScale(v);

        if (j.contains("components")) {
            if (!j["components"].is_array()) fail("\"components\" must be a list");
            else
                for (auto& c : j["components"]) makeComponent(c, o, path, isTemplate);
        }
        if (j.contains("children")) {
            // where_ is set again because makeComponent left it naming a component. The limit is
            // tested on the parent: an object at depth 64 is still made, but its children are not.
            if (!j["children"].is_array()) where_ = "object '" + path + "': ", fail("\"children\" must be a list");
            else if (depth >= kMaxDepth && !j["children"].empty())
                where_ = "object '" + path + "': ",
                fail(fmt::format("objects nest at most {} deep; its children are left out", kMaxDepth));
            else
                for (auto& c : j["children"]) makeObject(c, &o, path, isTemplate, depth + 1);
        }
    }

    // Looks only at fields that can tell whether a reference is missing. A value the scene gave
    // but that could not be used is not reported again.
    void checkReferences(const PendingComponent& p) {
        for (const FieldInfo& f : p.component->classInfo().fields) {
            if (!f.reference.missing) continue;
            auto given = p.data->find(f.name);
            if (given == p.data->end() || given->is_null()) {
                // Leaving the key out is not enough for a finding: the field must not be optional,
                // and asking it about this very component must turn up something missing.
                if (!f.optional && !f.reference.missing(*p.component).empty())
                    finding(p, f.name, "not set, and the script needs it (it fails each time it uses it)");
            } else if (given->is_array()) {
                // Empty entries count even in an optional field. The index starts at 0.
                for (size_t i = 0; i < given->size(); ++i)
                    if ((*given)[i].is_null()) finding(p, f.name, fmt::format("entry {} of the list is empty", i));
            }
        }
    }
    // Stored, not logged: checkScene takes these over as its first findings, and loadSceneNow logs
    // them when config_.checkScenes is on.
    void finding(const PendingComponent& p, const std::string& field, const std::string& message) {
        engine_.impl().loadFindings.push_back(
            {CheckFinding::Level::Error, fmt::format("{}: {}field '{}': {}", p.file, p.where, field, message)});
    }

    // Takes a number from 0 to 31 or a name from the layer table. On failure the object keeps the
    // layer it has.
    void readLayer(const json& l, SceneObject& o) {
        if (l.is_number_integer() && l.get<int>() >= 0 && l.get<int>() < 32) {
            o.setLayer(l.get<int>());
            return;
        }
        if (l.is_string()) {
            auto& names = layerNames();
            if (auto it = names.find(l.get<std::string>()); it != names.end()) {
                o.setLayer(it->second);
                return;
            }
            fail("unknown layer \"" + l.get<std::string>() + "\" (build.json names the layers)");
            return;
        }
        fail("\"layer\" must be a number 0..31 or a layer name");
    }

    // Defined below the class, because the table it returns is declared after it.
    const std::map<std::string, int>& layerNames();

    // Finds the script class, attaches a new component and queues its JSON for the second pass.
    // Fields wait because they may refer to objects that are not made yet. If the class is
    // unknown, ambiguous or abstract, no component is made and nothing is queued.
    void makeComponent(const json& c, SceneObject& o, const std::string& path, bool isTemplate) {
        std::string where = (isTemplate ? "template '" : "object '") + path + "': ";
        where_ = where;
        if (!c.is_object() || !c.contains("type") || !c["type"].is_string()) {
            fail("a component needs a \"type\" naming its script");
            return;
        }
        std::string type = c["type"].get<std::string>();
        bool ambiguous = false;
        const ClassInfo* info = engine_.registry().find(type, &ambiguous);
        if (!info) {
            // An ambiguous name gets no suggestions: it was spelt well enough to fit more than one
            // script, and what it lacks is the namespace.
            std::string nearest = ambiguous ? "" : nearestScripts(engine_.registry(), type);
            fail(ambiguous ? "script name '" + type + "' fits several scripts; give the full name"
                           : "unknown script '" + type + "'" + (nearest.empty() ? "" : " (nearest: " + nearest + ")"));
            return;
        }
        if (!info->create) {
            fail("script '" + type + "' cannot be placed in a scene (it is abstract)");
            return;
        }
        ScriptComponent& comp = o.attach(info->create(), *info, false);
        where_ = where + "component '" + info->name + "': ";
        if (c.contains("enabled")) {
            if (c["enabled"].is_boolean()) comp.enabled_ = c["enabled"].get<bool>();
            else fail("\"enabled\" must be true or false");
        }
        // Holds pointers to the attached component and to its JSON inside the part's document;
        // where_ already names the component.
        pending_.push_back({&comp, &c, where_, file_});
    }

    // Hands each key to the codec of the field with that name. Keys come in alphabetical order,
    // not in the order of the file, because the JSON library keeps objects sorted. A field must
    // therefore not rely on another having been read before it.
    void applyFields(const PendingComponent& p) {
        const ClassInfo& info = p.component->classInfo();
        for (auto& [key, value] : p.data->items()) {
            // These keys are not fields: "type" and "enabled" were used by makeComponent, and
            // "comment" is for people.
            if (key == "type" || key == "enabled" || key == "comment") continue;
            where_ = p.where;
            const FieldInfo* f = info.findField(key);
            if (!f) {
                std::string names;
                for (auto& x : info.fields) names += (names.empty() ? "" : ", ") + x.name;
                // Lists the fields the script does have, so that a misspelt one can be put right
                // from the message alone.
                fail("unknown field '" + key + "'" + (names.empty() ? " (it has no fields)" : " (fields: " + names + ")"));
                continue;
            }
            where_ = p.where + "field '" + key + "': ";
            // The result is not needed, as the codec reports through fail with the prefix set
            // above. The remaining fields are still read.
            f->read(*p.component, value, *this);
        }
    }

    Engine& engine_;
    std::string file_;
    // What is being read, with its trailing ": ", as in "object 'House/Door': component 'Door': ".
    // Empty for messages about a file as a whole.
    std::string where_;
    // A multimap, since equal names are allowed under different parents; findObject counts them.
    std::multimap<std::string, SceneObject*> byName_;
    std::map<std::string, SceneObject*> byPath_;
    std::map<std::string, std::string> pathFile_;  // the file each scene object's path first came from
    std::map<std::string, SceneObject*> templates_;
    std::multimap<std::string, SceneObject*> templateParts_;
    std::vector<PendingComponent> pending_;
};

namespace {
// Shared by the whole process and filled with these names from the start. loadBuildList adds to it
// or changes numbers but removes nothing, so a name from one build list is still known after
// another is read.
std::map<std::string, int> g_layerNames = {{"Default", 0}, {"TransparentFX", 1}, {"IgnoreRays", 2}, {"Touch", 3}, {"Water", 4}, {"UI", 5}};
}

const std::map<std::string, int>& SceneBuilder::layerNames() { return g_layerNames; }

// Gives -1 for an unknown name. The search is case-sensitive, so "water" does not find "Water".
int layerByName(std::string_view name) {
    auto it = g_layerNames.find(std::string(name));
    return it == g_layerNames.end() ? -1 : it->second;
}

}  // namespace detail

namespace {
// Scene data is read only from regular files inside the scenes folder, each up to this size (a
// level's biggest part is a few tens of kilobytes).
constexpr off_t kMaxSceneFileBytes = 8 << 20;

// Reads `relative` (a path inside the scenes folder `folder`) into `out`. False with `problem`
// telling why: missing or unreadable, a symbolic link (of the file or a folder on the way) that
// leads outside the scenes folder, not a regular file (a FIFO would block the load, a device such
// as /dev/zero would never end), or larger than the limit.
bool readSceneFile(const fs::path& folder, const fs::path& relative, std::string& out, std::string& problem) {
    // canonical resolves symbolic links and fails if something on the way does not exist. If the
    // first call fails, the second is skipped so that ec still holds the first reason.
    std::error_code ec;
    const fs::path root = fs::canonical(folder, ec);
    const fs::path real = ec ? fs::path() : fs::canonical(folder / relative, ec);
    if (ec) {
        problem = "cannot be read (" + ec.message() + ")";
        return false;
    }
    // Compares folder by folder, not letter by letter: /game/scenes2/a.json does not count as
    // lying in /game/scenes, although the text begins the same. The file is inside only if every
    // element of root was matched.
    auto [r, unused] = std::mismatch(root.begin(), root.end(), real.begin(), real.end());
    (void)unused;
    if (r != root.end()) {
        problem = "leads outside the scenes folder (to " + real.string() + "); it is not read";
        return false;
    }
    // O_NONBLOCK keeps the open from waiting on a FIFO that nobody writes to. O_NOFOLLOW refuses a
    // link that has taken the place of the resolved file since the check above, and O_CLOEXEC
    // keeps the descriptor from programs started meanwhile.
    int fd = ::open(real.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        problem = std::string("cannot be read (") + std::strerror(errno) + ")";
        return false;
    }
    // fstat asks about the open file itself, so kind and size belong to what is read below even if
    // the name now leads elsewhere.
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        problem = "is not a regular file; only regular files are read";
        return false;
    }
    // Tested before the buffer is made, so an oversized file costs no memory. The limit is 8388608
    // bytes, which the message shows as 8 MiB.
    if (st.st_size > kMaxSceneFileBytes) {
        ::close(fd);
        problem = fmt::format("is {} bytes, more than the limit of {} MiB; it is not read", st.st_size, kMaxSceneFileBytes >> 20);
        return false;
    }
    out.assign(size_t(st.st_size), '\0');
    size_t done = 0;
    bool ok = true;
    // read may return fewer bytes than asked for, so the loop goes on until the buffer is full. A
    // file that grows meanwhile is read only up to the size it had above.
    while (done < out.size()) {
        ssize_t n = ::read(fd, out.data() + done, out.size() - done);
        // A signal interrupted the call before any data came; this is not a failure, so the read
        // is repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // 0 means the end of the file came early, which is accepted; a negative result is a
            // real error.
            ok = n == 0;
            break;
        }
        done += size_t(n);
    }
    ::close(fd);
    out.resize(done);  // a file that shrank meanwhile is read as far as it goes
    if (!ok) problem = "cannot be read";
    return ok;
}
}  // namespace

// Reads build.json into the list of scenes, the search folders and the layer names. It returns
// false only when the file cannot be read or parsed or has no list "scenes", and then the earlier
// lists are still untouched. Mistakes in single entries are logged and the entry is left out.
bool Engine::loadBuildList() {
    fs::path file = config_.scenesDir / "build.json";
    std::string text, problem;
    if (!readSceneFile(config_.scenesDir, "build.json", text, problem)) {
        log_.error("Cannot read the build list {}: the file {}", file.string(), problem);
        return false;
    }
    json doc;
    std::string error;
    if (!parseJson(text, doc, error)) {
        log_.error("{}: {}", file.string(), error);
        return false;
    }
    if (!doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array()) {
        log_.error("{}: expected an object with a list \"scenes\"", file.string());
        return false;
    }
    for (auto& [key, value] : doc.items()) {
        (void)value;
        if (key != "scenes" && key != "layers" && key != "searchFolders" && key != "comment")
            log_.warning("{}: unknown key '{}' (expected \"scenes\", \"layers\", \"searchFolders\" and \"comment\"); it is "
                         "ignored",
                         file.string(), key);
    }
    // Folders beside this one (named relative to it) where a scene or part that this folder does
    // not hold is looked for: a folder of examples shares the game's scenes and parts this way.
    impl_->searchFolders.clear();
    if (doc.contains("searchFolders")) {
        if (!doc["searchFolders"].is_array()) log_.error("{}: \"searchFolders\" must be a list of folders", file.string());
        else
            for (auto& f : doc["searchFolders"]) {
                // With an error code is_directory gives false instead of throwing when the path
                // cannot be examined.
                std::error_code ec;
                if (f.is_string() && fs::is_directory(config_.scenesDir / f.get<std::string>(), ec))
                    impl_->searchFolders.push_back(config_.scenesDir / f.get<std::string>());
                else
                    log_.error("{}: search folder {} is not a folder beside the build list; it is left out", file.string(), f.dump());
            }
    }
    // A scene's place in build_ is its index. A skipped name leaves no gap, so in ["title", "bad
    // name", "level1"] the scene level1 gets index 1.
    build_.clear();
    for (auto& s : doc["scenes"]) {
        if (!s.is_string() || !isPlainSceneName(s.get<std::string>())) {
            log_.error("{}: scene names are letters, digits, '_' and '-' only; skipping {}", file.string(), s.dump());
            continue;
        }
        build_.push_back(s.get<std::string>());
    }
    if (doc.contains("layers")) {
        if (!doc["layers"].is_object()) log_.error("{}: \"layers\" must map names to numbers 0..31", file.string());
        else
            for (auto& [name, n] : doc["layers"].items()) {
                // A name that is already in the table gets the new number.
                if (n.is_number_integer() && n.get<int>() >= 0 && n.get<int>() < 32) detail::g_layerNames[name] = n.get<int>();
                else log_.error("{}: layer \"{}\" must be a number 0..31", file.string(), name);
            }
    }
    return true;
}


// Loads a scene of the build list by name: reads its file, hands the text to loadSceneFromString,
// then sets name and index, runs the checks and calls the LevelLoaded hooks. If the file cannot be
// read or parsed, it returns false and the current scene stays as it is.
bool Engine::loadSceneNow(std::string_view name) {
    auto it = std::find(build_.begin(), build_.end(), name);
    if (it == build_.end() || !isPlainSceneName(name)) {
        log_.error("Scene '{}' cannot be loaded: it is not in the build list", name);
        return false;
    }
    const fs::path folder = impl_->folderOf(config_.scenesDir, std::string(name) + ".json");
    fs::path file = folder / (std::string(name) + ".json");
    std::string text, problem;
    if (!readSceneFile(folder, std::string(name) + ".json", text, problem)) {
        log_.error("Scene '{}' cannot be loaded: {} {}", name, file.string(), problem);
        return false;
    }
    // Passed on through impl_, since loadSceneFromString gets only text and a name. It must be set
    // right before the call, which takes it away again.
    impl_->nextSource = {folder, std::string(name)};
    bool ok = loadSceneFromString(text, file.string());
    if (ok) {
        // loadSceneFromString has set the file path as the name and -1 as the index, so the real
        // ones can only go in afterwards. They must be in place before the hooks run, which
        // receive the index.
        sceneName_ = std::string(name);
        sceneIndex_ = int(it - build_.begin());
        if (tracing()) trace("scene", {{"name", sceneName_}});
        // What the checker finds comes right after the scene's name on the timeline.
        if (config_.checkScenes)
            for (const CheckFinding& f : checkScene(*this)) log_.warning("{}", f.text);
        // The list is gathered before any hook runs, because a hook may create or destroy objects
        // and so disturb the walk. Components that a hook adds are not called in this round.
        std::vector<Ref<ScriptComponent>> all;
        forEachObject([&](SceneObject& o) {
            if (o.activeInHierarchy())
                for (auto& c : o.components())
                    if (c->classInfo().hooks.LevelLoaded && c->isActiveAndEnabled()) all.emplace_back(c.get());
        });
        // The reference is looked up again for each call; a component that an earlier hook
        // destroyed gives null and is passed over.
        for (auto& r : all)
            if (ScriptComponent* c = r.get())
                impl_->guarded(*c, "LevelLoaded", [&] { c->classInfo().hooks.LevelLoaded(*c, sceneIndex_); });
    }
    return ok;
}

namespace {
// An included file is named relative to the scenes folder: plain names joined by '/', ending in
// ".json". Nothing else is accepted, so scene data can never read outside its folder.
bool isPlainIncludePath(std::string_view p) {
    // More than five characters are needed, so ".json" without a name in front is refused.
    if (p.size() <= 5 || p.substr(p.size() - 5) != ".json") return false;
    std::string_view stem = p.substr(0, p.size() - 5);
    size_t start = 0;
    while (true) {
        size_t slash = stem.find('/', start);
        std::string_view part = stem.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
        // Each part must be a plain scene name. "parts/player.json" passes; "../a.json" fails
        // because of the dots, and "a//b.json" and "/a.json" fail because of an empty part.
        if (!isPlainSceneName(part)) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}
}  // namespace

// Reads the listed files in order. docs, names and includeOffsets grow together, and only once a
// file has been parsed, so the same index means the same file in all three. An entry that fails is
// logged and left out, and the rest are still read.
void Engine::readIncludes(const json& list, std::string_view scene, std::vector<json>& docs,
                          std::vector<std::string>& names) {
    if (!list.is_array()) {
        log_.error("{}: \"include\" must be a list of file names", scene);
        return;
    }
    std::vector<std::string> seen;
    impl_->includeOffsets.clear();
    for (auto& listed : list) {
        // A part placed where the level wants it: {"file": "parts/player.json", "position": [x, y, z]}.
        Vec3 offset{};
        // Points to the file name itself: the entry, or its "file" if the entry is an object.
        const json* named = &listed;
        if (listed.is_object() && listed.contains("file")) {
            named = &listed["file"];
            bool placed = true;
            // An unknown key drops the whole include. With a misspelt "positon" the part would
            // otherwise load in the wrong place.
            for (auto& [k, v] : listed.items())
                if (k != "file" && k != "position" && k != "comment") {
                    log_.error("{}: an include's unknown key '{}' (expected \"file\" and \"position\")", scene, k);
                    placed = false;
                }
            if (auto p = listed.find("position"); p != listed.end()) {
                if (p->is_array() && p->size() == 3 && (*p)[0].is_number() && (*p)[1].is_number() && (*p)[2].is_number())
                    offset = {(*p)[0].get<float>(), (*p)[1].get<float>(), (*p)[2].get<float>()};
                else {
                    log_.error("{}: an include's \"position\" is three numbers [x, y, z], got {}", scene, p->dump());
                    placed = false;
                }
            }
            if (!placed) continue;
        }
        const json& entry = *named;
        // An entry that is not a string is dumped as JSON, only so that the message can show it.
        std::string path = entry.is_string() ? entry.get<std::string>() : entry.dump();
        if (!entry.is_string() || !isPlainIncludePath(path)) {
            log_.error("{}: cannot include {}: name a .json file inside the scenes folder (letters, digits, '_', '-', '/')",
                       scene, path);
            continue;
        }
        if (std::find(seen.begin(), seen.end(), path) != seen.end()) {
            log_.error("{}: \"{}\" is included twice; the second is left out", scene, path);
            continue;
        }
        // Noted before the file is read, so listing a broken file again is reported as a repeat
        // and it is not read twice.
        seen.push_back(path);
        // A part is named in messages as its scene file is: by its place on disk.
        const fs::path folder = impl_->folderOf(config_.scenesDir, path);
        const std::string file = (folder / path).string();
        std::string text, problem;
        if (!readSceneFile(folder, path, text, problem)) {
            log_.error("{}: the included file {} {}; the scene loads without it", scene, path, problem);
            continue;
        }
        json doc;
        std::string error;
        if (!parseJson(text, doc, error)) {
            log_.error("{}: {}; the scene loads without it", file, error);
            continue;
        }
        docs.push_back(std::move(doc));
        names.push_back(file);
        impl_->includeOffsets.push_back(offset);
    }
}

// Gives the path of a file with the current scene's name and another extension, which is added as
// it stands and so needs its dot. The path is empty if the scene came from text and not from the
// scenes folder. Whether the file exists is not tested.
fs::path Engine::sceneFileBeside(std::string_view extension) const {
    const auto& [folder, name] = impl_->source;
    if (name.empty()) return {};
    return folder / (name + std::string(extension));
}

// Follows the same rule for the name but reads the file, under the same limits on size, kind and
// place as a scene file.
bool Engine::readSceneFileBeside(std::string_view extension, std::string& out, std::string& problem) const {
    const auto& [folder, name] = impl_->source;
    if (name.empty()) {
        problem = "the scene was not read from the scenes folder";
        return false;
    }
    return readSceneFile(folder, name + std::string(extension), out, problem);
}

// Replaces the current scene by the one in text. Parsing and reading come first, then the old
// scene is unloaded, the new one built, and last its objects and the systems are told. It returns
// false only if text is not valid JSON, and then the old scene is still there. Mistakes inside the
// scene are logged and the result is true.
bool Engine::loadSceneFromString(std::string_view text, std::string_view name) {
    // Taken and cleared before anything can fail. Otherwise a failed load would leave its source
    // behind for the next text, which may not come from a file at all.
    auto source = std::exchange(impl_->nextSource, {});
    json doc;
    std::string error;
    if (!parseJson(text, doc, error)) {
        log_.error("{}: {}", name, error);
        return false;
    }
    // Included files are read before the old scene goes, so that the parts are all there or
    // the broken ones are named and left out.
    std::vector<json> included;
    std::vector<std::string> includedNames;
    if (doc.is_object() && doc.contains("include")) readIncludes(doc["include"], name, included, includedNames);
    // The scene file must be the first part, as only that one may hold "include". The parts point
    // into doc and included, so neither may change until the build is done.
    std::vector<detail::SceneBuilder::Part> parts{{std::string(name), &doc}};
    for (size_t i = 0; i < included.size(); ++i)
        parts.push_back({includedNames[i], &included[i], i < impl_->includeOffsets.size() ? impl_->includeOffsets[i] : Vec3{}});

    auto& im = *impl_;
    im.unloadScene();
    im.streamKeys.clear();  // a scene's streams are the same at every load
    sceneName_ = std::string(name);
    // A scene from text has no place in the build list; loadSceneNow puts in the real index
    // afterwards.
    sceneIndex_ = -1;
    // Cleared before the build, which adds its own findings to this list.
    im.loadFindings.clear();
    im.sceneFile = std::string(name);
    im.source = std::move(source);
    im.loading = true;
    detail::SceneBuilder builder(*this, std::string(name));
    builder.build(parts);
    im.templates = builder.templateRoots;
    // createObject listed the templates among the roots too; they are not part of the scene.
    for (SceneObject* t : builder.templateRoots) std::erase(im.roots, t);
    im.loading = false;
    // Switch the scene on: Created for every component of the active objects first, then Activated.
    std::vector<ScriptComponent*> on, off;
    // Only the roots made here are walked, so templates and objects kept from an earlier scene are
    // not switched on by this.
    for (SceneObject* r : builder.roots) im.refreshHierarchy(*r, true, on, off);
    im.applyActivity(on, off);
    // Goes by index, which stays usable if a system adds another from within sceneLoaded; the new
    // one is then told as well.
    for (size_t i = 0; i < systems_.size(); ++i) systems_[i]->sceneLoaded();
    im.reap();
    return true;
}

// ---------------------------------------------------------------- field codecs

namespace detail {

// Takes exactly three numbers and changes out only on success, so callers can keep a default in
// it.
bool readVec3(const json& j, Vec3& out, FieldContext& ctx) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number()) {
        ctx.fail("expected three numbers [x, y, z], got " + jsonTypeName(j));
        return false;
    }
    const Vec3 v{j[0].get<float>(), j[1].get<float>(), j[2].get<float>()};
    // A number may fit a double and still be too large for a float: 1e39 passes the parser but
    // becomes infinite here.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
        ctx.fail(j.dump() + " is out of range for a float; the value is left as it was");
        return false;
    }
    out = v;
    return true;
}

// Looks the object up by name or path. When the lookup fails, out is null; when j is not a string,
// out is not touched.
bool readObjectRef(const json& j, SceneObject*& out, FieldContext& ctx) {
    if (!j.is_string()) return ctx.fail("expected an object's name or path, got " + jsonTypeName(j)), false;
    std::string error;
    out = ctx.findObject(j.get<std::string>(), error);
    if (!out) return ctx.fail(error + "; the reference stays empty"), false;
    return true;
}

// "Object:Script" names a script by its full name or by the part after its namespace's dot.
bool scriptNameFits(const std::string& n, const std::string& typePart) {
    // "Door" fits "Game.Door", because the character before the match is the dot. It does not fit
    // "TrapDoor", where that character is a 'p'. An empty typePart fits any script. The size test
    // comes first so that the indexes cannot fall below zero.
    return typePart.empty() || n == typePart ||
           (n.size() > typePart.size() && n.compare(n.size() - typePart.size(), typePart.size(), typePart) == 0 &&
            n[n.size() - typePart.size() - 1] == '.');
}

// Finds the object, then takes its first component that both fits the script name and passes
// accept, which tests for the kind the field can hold. Without a script name the first suitable
// component wins, so the order on the object matters. out is changed only on success.
bool readComponentRef(const json& j, ScriptComponent*& out, FieldContext& ctx, const char* wanted,
                      bool (*accept)(ScriptComponent*)) {
    if (!j.is_string()) return ctx.fail("expected \"Object\" or \"Object:Script\", got " + jsonTypeName(j)), false;
    std::string s = j.get<std::string>();
    std::string objectPart = s, typePart;
    // Split at the last colon: in "House/Door:Lock" the object is "House/Door" and the script
    // "Lock".
    if (auto colon = s.rfind(':'); colon != std::string::npos) {
        objectPart = s.substr(0, colon);
        typePart = s.substr(colon + 1);
    }
    std::string error;
    SceneObject* o = ctx.findObject(objectPart, error);
    if (!o) return ctx.fail(error + "; the reference stays empty"), false;
    for (auto& c : o->components()) {
        if (scriptNameFits(c->classInfo().name, typePart) && accept(c.get())) {
            out = c.get();
            return true;
        }
    }
    ctx.fail(fmt::format("object '{}' has no {} component of the kind this field holds ({}); the reference stays empty",
                         objectPart, typePart.empty() ? std::string("suitable") : "'" + typePart + "'", demangle(wanted)));
    return false;
}

// One id can stand for an object or a component, so both are tried. An id that resolves to neither
// is written as null.
void writeRef(SlotId id, json& out) {
    SceneObject* o = resolveObject(id);
    if (o) {
        out = o->path();
        return;
    }
    ScriptComponent* c = resolveComponent(id);
    out = c ? json(c->describe()) : json(nullptr);
}

// Reads a signal's list of calls. A faulty wiring is reported and skipped, and the good ones are
// still added to out, so false means that at least one is absent and not that out is empty.
bool readPersistentCalls(const json& j, std::vector<PersistentCall>& out, FieldContext& ctx) {
    if (!j.is_array()) return ctx.fail("a signal's wiring is a list of {\"target\", \"operation\"}"), false;
    bool ok = true;
    for (auto& w : j) {
        if (!w.is_object() || !w.contains("target") || !w.contains("operation") || !w["operation"].is_string()) {
            ctx.fail("each wiring needs \"target\" (\"Object\" or \"Object:Script\") and \"operation\"");
            ok = false;
            continue;
        }
        PersistentCall call;
        ScriptComponent* target = nullptr;
        call.operation = w["operation"].get<std::string>();
        std::string op = call.operation;
        // The first component on the target (of the named script, if one is named) that has the
        // operation. A misspelt script or operation is the usual slip: the message names what is there.
        if (!w["target"].is_string()) {
            ctx.fail("a wiring's \"target\" is \"Object\" or \"Object:Script\", got " + jsonTypeName(w["target"]));
            ok = false;
            continue;
        }
        const std::string t = w["target"].get<std::string>();
        std::string objectPart = t, typePart;
        if (auto colon = t.rfind(':'); colon != std::string::npos) {
            objectPart = t.substr(0, colon);
            typePart = t.substr(colon + 1);
        }
        std::string error;
        SceneObject* o = ctx.findObject(objectPart, error);
        if (!o) {
            ctx.fail(error + "; the call is left out");
            ok = false;
            continue;
        }
        std::string scripts, operations;
        // Tells two mistakes apart: no script of the given name on the object, or a fitting script
        // without the operation.
        bool anyFits = false;
        // The loop runs on after a target is found, but !target keeps the first. The names
        // gathered on the way are used only in the error messages.
        for (auto& c : o->components()) {
            const ClassInfo& info = c->classInfo();
            scripts += (scripts.empty() ? "" : ", ") + info.name;
            if (!scriptNameFits(info.name, typePart)) continue;
            anyFits = true;
            for (auto& x : info.operations)
                if (operations.find(x.name) == std::string::npos) operations += (operations.empty() ? "" : ", ") + x.name;
            if (!target && info.findOperation(op)) target = c.get();
        }
        if (!target) {
            if (!anyFits)
                ctx.fail(fmt::format("object '{}' has no script '{}' (its scripts: {}); the call is left out", objectPart,
                                     typePart, scripts.empty() ? "none" : scripts));
            else
                ctx.fail(fmt::format("'{}' has no operation '{}' (its operations: {}); the call is left out", t, op,
                                     operations.empty() ? "none" : operations));
            ok = false;
            continue;
        }
        if (w.contains("argument")) {
            const json& a = w["argument"];
            // The integer test must come before is_number, which is true for integers too: 2 is
            // passed as an int, 2.0 as a float. Without "argument" the call keeps the value it
            // starts with.
            if (a.is_boolean()) call.argument = a.get<bool>();
            else if (a.is_number_integer()) call.argument = a.get<int>();
            else if (a.is_number()) call.argument = a.get<float>();
            else if (a.is_string()) call.argument = a.get<std::string>();
            else if (a.is_object() && a.size() == 1 && a.contains("object") && a["object"].is_string()) {
                // An object of the scene (an attacker reporting itself, say).
                std::string why;
                SceneObject* arg = ctx.findObject(a["object"].get<std::string>(), why);
                if (!arg) {
                    ctx.fail(why + "; the call is left out");
                    ok = false;
                    continue;
                }
                call.argument = Ref<SceneObject>(arg);
            } else {
                ctx.fail("a wiring's \"argument\" is a number, true/false, a string or {\"object\": \"Name\"}");
                ok = false;
                continue;
            }
        }
        call.target = target;
        out.push_back(std::move(call));
    }
    return ok;
}

// Used when objects are copied: the calls still hold the slots of the original, and the table
// gives the slots to use in the copy. Without this, a copied button would go on calling the
// template's component.
void remapPersistentCalls(std::vector<PersistentCall>& calls, const RemapTable& t) {
    for (auto& c : calls) {
        c.target = Ref<ScriptComponent>::fromSlot(t.mapComponent(c.target.slot()));
        // An object argument inside a copied template names the copy's own part.
        if (auto* o = std::get_if<Ref<SceneObject>>(&c.argument)) *o = Ref<SceneObject>::fromSlot(t.mapObject(o->slot()));
    }
}

void writePersistentCalls(const std::vector<PersistentCall>& calls, json& out) {
    out = json::array();
    for (auto& c : calls) {
        json w;
        writeRef(c.target.slot(), w["target"]);
        w["operation"] = c.operation;
        out.push_back(std::move(w));
    }
}

}  // namespace detail

bool FieldCodec<ColliderShape>::read(const json& j, ColliderShape& out, FieldContext& ctx) {
    static const std::map<std::string, ColliderShape> names{
        {"box", ColliderShape::Box}, {"sphere", ColliderShape::Sphere}, {"capsule", ColliderShape::Capsule}, {"mesh", ColliderShape::Mesh}};
    if (j.is_string())
        if (auto it = names.find(j.get<std::string>()); it != names.end()) return out = it->second, true;
    ctx.fail("expected \"box\", \"sphere\", \"capsule\" or \"mesh\", got " + jsonTypeName(j));
    return false;
}

void FieldCodec<ColliderShape>::write(ColliderShape s, json& out) {
    // Indexed by the enum's value, so the order here must follow the order in ColliderShape. A new
    // shape also needs an entry in the table that read uses.
    static const char* names[] = {"box", "sphere", "capsule", "mesh"};
    out = names[int(s)];
}

// Accepts null for no clip, a bare name or an object. A bare name gets the length 1, and so does
// an object without "length".
bool FieldCodec<SoundClip>::read(const json& j, SoundClip& out, FieldContext& ctx) {
    if (j.is_null()) return out = {}, true;
    if (j.is_string()) return out = {j.get<std::string>(), 1.0f}, true;
    if (j.is_object() && j.contains("name") && j["name"].is_string()) {
        out.name = j["name"].get<std::string>();
        out.length = 1.0f;
        if (j.contains("length")) {
            // The type is tested first because get would throw for a value that is not a number. 0
            // is allowed.
            if (!j["length"].is_number() || j["length"].get<float>() < 0)
                return ctx.fail("a clip's \"length\" is a number of seconds, 0 or more"), false;
            out.length = j["length"].get<float>();
        }
        return true;
    }
    ctx.fail("expected a clip: \"name\" or {\"name\", \"length\"}, got " + jsonTypeName(j));
    return false;
}

void FieldCodec<SoundClip>::write(const SoundClip& c, json& out) { out = {{"name", c.name}, {"length", c.length}}; }

}  // namespace gloam
