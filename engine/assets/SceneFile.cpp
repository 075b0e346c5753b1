/*
 * Writes trees of game objects as JSON and builds them again in a scene that is not loaded.
 * Writing first numbers every object and then writes them, so a reference may point to an object
 * that comes later. Reading from text runs a counting pass, parses the tree and builds objects
 * depth first with their components, then binds the references and reports mistyped component
 * fields. Wrong structure or object data fails the read at once, and objects made before that stay
 * in the scene; an unknown component type or a mistyped component field costs only a warning.
 */
#include "engine/assets/SceneFile.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/assets/JsonFields.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

namespace korveld::engine
{

using nlohmann::json;

namespace
{

// State of one write. AssignIds must have run over all roots before the first WriteObject.
struct Writer
{
    // May be null; asset fields are then written as null.
    IAssetSink* sink = nullptr;
    // Ids start at 1, as 0 means "outside the file" to the archive.
    std::unordered_map<const Object*, int> ids;

    void AssignIds(const GameObject& object)
    {
        // The right side of an assignment is evaluated first, so size() does not yet count the new
        // entry and the first object gets 0 + 1 = 1. With A holding B and C, and B holding D, the
        // ids are A 1, B 2, D 3, C 4.
        ids[&object] = static_cast<int>(ids.size()) + 1;
        Transform* transform = object.GetTransform();
        for (size_t i = 0; i < transform->ChildCount(); ++i)
            AssignIds(*transform->GetChild(i)->GetGameObject());
    }

    // Writes the object, its components and, by recursion, its whole subtree.
    json WriteObject(const GameObject& object)
    {
        json node;
        // at() throws for an object that was never numbered instead of writing a made-up id.
        node["id"] = ids.at(&object);
        node["name"] = object.GetName();
        node["active"] = object.IsActiveSelf();
        node["layer"] = object.GetLayer();
        if (!object.GetTag().empty())
            node["tag"] = object.GetTag();
        Transform* t = object.GetTransform();
        const Vector3& p = t->GetLocalPosition();
        const Quaternion& r = t->GetLocalRotation();
        const Vector3& s = t->GetLocalScale();
        node["position"] = json::array({p.x, p.y, p.z});
        node["rotation"] = json::array({r.x, r.y, r.z, r.w});
        node["scale"] = json::array({s.x, s.y, s.z});

        // Knows game objects only. For a component the archive asks for the id of its owner and
        // adds the index itself.
        auto idOf = [this](const Object* o) {
            auto it = ids.find(o);
            return it == ids.end() ? 0 : it->second;
        };
        json components = json::array();
        // Starts at 1 because slot 0 is the transform, already written as position, rotation and
        // scale.
        for (size_t i = 1; i < object.ComponentCount(); ++i)
        {
            Component* component = object.ComponentAt(i);
            if (component == nullptr || !component->IsAlive())
                continue;
            const ComponentRegistry::Entry* entry = ComponentRegistry::Get().FindFor(*component);
            if (entry == nullptr)
            {
                Log::Warning("scene writer: component type not registered, left out: " + component->TypeName());
                continue;
            }
            json c;
            c["type"] = entry->name;
            c["enabled"] = component->IsEnabled();
            // A type without a field function still gets an empty object here.
            json fields = json::object();
            if (entry->fields)
            {
                SceneArchive archive(fields, idOf, sink);
                entry->fields(*component, archive);
            }
            c["fields"] = std::move(fields);
            components.push_back(std::move(c));
        }
        node["components"] = std::move(components);
        json children = json::array();
        for (size_t i = 0; i < t->ChildCount(); ++i)
            children.push_back(WriteObject(*t->GetChild(i)->GetGameObject()));
        node["children"] = std::move(children);
        return node;
    }
};

// A missing key is fine and leaves the defaults in `out`; null or a list of another length is an
// error. `out` changes only when all numbers are good. `n` is at most 4, the size of the buffer.
bool ReadVector(const json& node, const char* key, float* out, size_t n)
{
    auto it = node.find(key);
    if (it == node.end())
        return true;
    if (!it->is_array() || it->size() != n)
        return false;
    float values[4];
    for (size_t i = 0; i < n; ++i)
    {
        if (!JsonFields::As((*it)[i], values[i]))
            return false;
    }
    std::copy(values, values + n, out);
    return true;
}

/// Counts the scene objects of a scene text without building its tree, so a file over the object cap or the
/// nesting limit is refused before any memory goes to it. Only the object lists count: the top-level "objects"
/// and the "children" of a scene object; JSON objects anywhere else (component fields) are not scene objects.
class ObjectCounter
{
public:
    using number_integer_t = json::number_integer_t;
    using number_unsigned_t = json::number_unsigned_t;
    using number_float_t = json::number_float_t;
    using string_t = json::string_t;
    using binary_t = json::binary_t;

    // Stays empty unless a callback stopped the parse.
    std::string error;

    // The parser calls these methods in text order and stops as soon as one returns false.
    bool null() { return Value(); }
    bool boolean(bool) { return Value(); }
    bool number_integer(number_integer_t) { return Value(); }
    bool number_unsigned(number_unsigned_t) { return Value(); }
    bool number_float(number_float_t, const string_t&) { return Value(); }
    bool string(string_t&) { return Value(); }
    bool binary(binary_t&) { return Value(); }
    // A key belongs to the innermost open object, so the top frame is the right one. "children"
    // inside component fields sits in an Other frame and does not mark a list.
    bool key(string_t& name)
    {
        Frame& top = mStack.back();
        top.listKey = (top.kind == EKind::File && name == "objects") || (top.kind == EKind::Object && name == "children");
        return true;
    }
    // An object directly inside a marked list is a scene object. {"objects":[{"children":[{}]}]}
    // opens File, List, Object, List, Object: two objects, depth 2.
    bool start_object(std::size_t)
    {
        EKind kind = EKind::Other;
        if (mStack.empty())
            kind = EKind::File;
        else if (mStack.back().kind == EKind::List)
        {
            kind = EKind::Object;
            if (++mObjects > SceneFile::MAX_OBJECTS)
                return Stop("scene has more than " + std::to_string(SceneFile::MAX_OBJECTS) + " objects");
            // The depth here is 1 for a root, while Reader counts roots as 0, hence the + 1. If
            // MAX_DEPTH were 2, three nested objects would pass and a fourth would stop the parse
            // in both.
            if (++mDepth > SceneFile::MAX_DEPTH + 1)
                return Stop("scene nesting too deep");
        }
        // Must come before the push: it clears the flag of the enclosing frame, which is no longer
        // on top afterwards.
        Value();
        mStack.push_back({kind, false});
        return true;
    }
    bool end_object()
    {
        // Only scene objects raised the depth, so only they lower it.
        if (mStack.back().kind == EKind::Object)
            --mDepth;
        mStack.pop_back();
        return true;
    }
    bool start_array(std::size_t)
    {
        // Read before Value() clears the flag. An array directly inside an object list has no key,
        // so it becomes Other and its contents are not counted.
        const bool list = !mStack.empty() && mStack.back().listKey;
        Value();
        mStack.push_back({list ? EKind::List : EKind::Other, false});
        return true;
    }
    bool end_array()
    {
        mStack.pop_back();
        return true;
    }
    // Replaces the parser's own message with a plain one.
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&)
    {
        return Stop("scene file is not valid JSON");
    }

private:
    // Which role an open brace or bracket plays: the outermost object, an object list, a scene
    // object, or anything that is not counted.
    enum class EKind
    {
        File,
        List,
        Object,
        Other,
    };
    struct Frame
    {
        EKind kind;
        /// The value that follows is an object list (set by its key, cleared by the value).
        bool listKey;
    };

    // A value uses up the key before it, so "children": 5 leaves no mark behind. A bare value at
    // the top has no frame to clear.
    bool Value()
    {
        if (!mStack.empty())
            mStack.back().listKey = false;
        return true;
    }
    bool Stop(std::string why)
    {
        error = std::move(why);
        return false;
    }

    // One frame for each open brace or bracket, with the innermost last.
    std::vector<Frame> mStack;
    // Total over the whole text, never lowered.
    int mObjects = 0;
    // Scene objects open at this point; other JSON nesting does not count.
    int mDepth = 0;
};

// State of one read. It has to live until the references are bound, because they are looked up in
// byId.
struct Reader
{
    Scene* scene = nullptr;
    IAssetSource* source = nullptr;
    // Shared by the archives of all components, so references and wrong fields of the whole file
    // gather here.
    SceneArchive::ReadState state;
    /// Objects by file id (component index -1) and their components by [id, index]; hashed, so reading stays
    /// linear in the number of objects.
    std::unordered_map<std::uint64_t, Object*> byId;
    // Objects met so far, including the one being read; also its place in messages.
    int count = 0;
    /// Where the first component field of the wrong type was met.
    std::string firstWrongField;

    // The id fills the upper 32 bits and component + 1 the lower ones, so -1 becomes 0: (5, -1)
    // gives 0x500000000 and (5, 2) gives 0x500000003. Going through uint32_t keeps a sign from
    // spreading into the upper half.
    static std::uint64_t Key(int id, int component)
    {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(id)) << 32) |
               static_cast<std::uint32_t>(component + 1);
    }

    // Builds messages such as: scene object 3 (Door): "layer" is a text, not a whole number.
    static Result<void> Bad(const std::string& what, const std::string& field, const json& node,
                            std::string_view expected)
    {
        return Result<void>::Fail(what + ": \"" + field + "\" is " + std::string(JsonFields::TypeName(node)) +
                                  ", not " + std::string(expected));
    }

    /// Reads member `key` of `node` into `out`; a member of another type fails the file naming it.
    template <class T>
    Result<void> Member(const json& node, const char* key, T& out, const std::string& what, std::string_view expected)
    {
        // A missing member is no error and `out` keeps its default, but a null one is a wrong type
        // and fails the file. WrongType also proves that the key exists, which operator[] on a
        // const node requires.
        if (JsonFields::Read(node, key, out) == JsonFields::ERead::WrongType)
            return Bad(what, key, node[key], expected);
        return Result<void>::Ok();
    }

    // Creates the components in file order. Malformed entries fail the file; unknown types are
    // passed over.
    Result<void> ReadComponents(const json& node, GameObject& object, int id, const std::string& what)
    {
        auto components = node.find("components");
        if (components == node.end())
            return Result<void>::Ok();
        if (!components->is_array())
            return Bad(what, "components", *components, "a list");
        int index = 0;
        for (const json& c : *components)
        {
            // Counted before anything can skip the entry, so the numbers follow the places in the
            // file: after an unknown first component the second still has index 2. Index 0 is left
            // for the transform.
            ++index;
            const std::string where = what + ", component " + std::to_string(index);
            if (!c.is_object())
                return Result<void>::Fail(where + " is " + std::string(JsonFields::TypeName(c)) + ", not an object");
            std::string type;
            // A missing type and one that is not a text fail alike.
            if (JsonFields::Read(c, "type", type) != JsonFields::ERead::Read)
                return Result<void>::Fail(where + " has no type name");
            bool enabled = true;
            if (auto read = Member(c, "enabled", enabled, where, "a boolean"); !read)
                return read;
            auto fields = c.find("fields");
            if (fields != c.end() && !fields->is_object())
                return Bad(where, "fields", *fields, "an object");
            const ComponentRegistry::Entry* entry = ComponentRegistry::Get().FindByName(type);
            if (entry == nullptr)
            {
                Log::Warning("scene reader: unknown component type " + type + " on " + object.GetName() +
                             ", skipped");
                continue;
            }
            Component* component = entry->create(object);
            if (component == nullptr)
                continue;
            component->SetEnabled(enabled);
            if (entry->fields)
            {
                static const json empty = json::object();
                const std::size_t wrongBefore = state.wrongFields;
                SceneArchive archive(fields != c.end() ? *fields : empty, source, &state);
                entry->fields(*component, archive);
                // True only for the component where the count leaves 0. The state knows just the
                // field name; the type and the object are added here.
                if (wrongBefore == 0 && state.wrongFields > 0)
                    firstWrongField = type + "." + state.firstWrongField + " of " + object.GetName();
            }
            // Without a positive id nothing in the file can refer to the component.
            if (id > 0)
                byId[Key(id, index)] = component;
        }
        return Result<void>::Ok();
    }

    // Reads one object and then its subtree; roots have depth 0. The members of the object itself
    // are checked before it is created, so a bad one among them adds no object.
    Result<void> ReadObject(const json& node, GameObject* parent, int depth)
    {
        // Checked here as well because Read also takes a ready JSON tree, which has not been
        // through ObjectCounter.
        if (depth > SceneFile::MAX_DEPTH)
            return Result<void>::Fail("scene nesting too deep");
        if (++count > SceneFile::MAX_OBJECTS)
            return Result<void>::Fail("scene has more than " + std::to_string(SceneFile::MAX_OBJECTS) + " objects");
        // Objects are named in messages by their place in the file (1, 2, … in pre-order) until their name is read.
        std::string what = "scene object " + std::to_string(count);
        if (!node.is_object())
            return Result<void>::Fail(what + " is " + std::string(JsonFields::TypeName(node)) + ", not an object");
        std::string name = "GameObject";
        int id = 0;
        int layer = 0;
        std::string tag;
        bool active = true;
        if (auto read = Member(node, "name", name, what, "a text"); !read)
            return read;
        // The default name is not shown, so a message never names an object by something its file
        // does not contain.
        if (node.contains("name"))
            what += " (" + name + ")";
        if (auto read = Member(node, "id", id, what, "a whole number"); !read)
            return read;
        if (auto read = Member(node, "layer", layer, what, "a whole number"); !read)
            return read;
        if (layer < 0 || layer > 31)
            return Result<void>::Fail(what + ": layer " + std::to_string(layer) + " is outside 0..31");
        if (auto read = Member(node, "tag", tag, what, "a text"); !read)
            return read;
        if (auto read = Member(node, "active", active, what, "a boolean"); !read)
            return read;
        // Defaults for missing keys: no offset, no rotation and a scale of 1.
        float p[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        if (!ReadVector(node, "position", p, 3) || !ReadVector(node, "rotation", r, 4) ||
            !ReadVector(node, "scale", s, 3))
            return Result<void>::Fail("bad transform of " + what);

        GameObject* object = parent ? parent->CreateChild(name) : scene->CreateGameObject(name);
        // Objects without an id are still built but cannot be referred to. If two share an id, the
        // later one takes the entry.
        if (id > 0)
        {
            byId[Key(id, -1)] = object;
            // A reference to the transform is stored as [id, 0].
            byId[Key(id, 0)] = object->GetTransform();
        }
        object->SetLayer(layer);
        if (!tag.empty())
            object->SetTag(tag);
        object->GetTransform()->SetLocalPosition(Vector3(p[0], p[1], p[2]));
        object->GetTransform()->SetLocalRotation(Quaternion(r[0], r[1], r[2], r[3]));
        object->GetTransform()->SetLocalScale(Vector3(s[0], s[1], s[2]));
        // Activity is set while the object has neither components nor children: in a scene that is not loaded it
        // changes nothing else, and setting it visits only this object (set later, it would visit the whole
        // subtree, and reading would grow with the object count times the depth).
        object->SetActive(active);

        if (auto read = ReadComponents(node, *object, id, what); !read)
            return read;
        if (auto children = node.find("children"); children != node.end())
        {
            if (!children->is_array())
                return Bad(what, "children", *children, "a list");
            // A failing child ends the whole read; its siblings are not tried.
            for (const json& child : *children)
            {
                auto result = ReadObject(child, object, depth + 1);
                if (!result)
                    return result;
            }
        }
        return Result<void>::Ok();
    }
};

} // namespace

json SceneFile::Write(const std::string& name, const std::vector<const GameObject*>& roots, IAssetSink* sink)
{
    Writer writer;
    writer.sink = sink;
    // All roots are numbered before any is written, so an object under the first root can refer to
    // one under the last.
    for (const GameObject* root : roots)
        writer.AssignIds(*root);
    json file;
    file["format"] = FORMAT;
    file["name"] = name;
    json objects = json::array();
    for (const GameObject* root : roots)
        objects.push_back(writer.WriteObject(*root));
    file["objects"] = std::move(objects);
    return file;
}

// Checks the frame of the file, builds every object and only then binds references.
Result<void> SceneFile::Read(const json& file, Scene& target, IAssetSource* source)
{
    if (target.IsLoaded())
        return Result<void>::Fail("scene files are read into a scene that is not loaded");
    if (!file.is_object())
        return Result<void>::Fail("scene file is not a JSON object");
    int format = 0;
    // Formats from 1 up to the current one are accepted; a newer file is refused rather than read
    // in part.
    if (JsonFields::Read(file, "format", format) != JsonFields::ERead::Read || format < 1 || format > FORMAT)
        return Result<void>::Fail("unsupported scene file format");
    auto objects = file.find("objects");
    if (objects == file.end() || !objects->is_array())
        return Result<void>::Fail("scene file has no object list");
    Reader reader;
    reader.scene = &target;
    reader.source = source;
    for (const json& node : *objects)
    {
        auto result = reader.ReadObject(node, nullptr, 0);
        if (!result)
            return result;
    }
    // An id or index with no entry gives null, so a dangling reference ends up empty instead of
    // failing the file.
    auto at = [&reader](int id, int component) -> Object* {
        auto it = reader.byId.find(Reader::Key(id, component));
        return it == reader.byId.end() ? nullptr : it->second;
    };
    // Only after the loop, since an object may refer to one that comes later in the file.
    SceneArchive::ResolveReferences(reader.state.pending, at);
    if (reader.state.wrongFields > 0)
        Log::Warning("scene " + target.GetName() + ": " + std::to_string(reader.state.wrongFields) +
                     " component fields of the wrong type kept their defaults (the first: " + reader.firstWrongField +
                     ")");
    return Result<void>::Ok();
}

// Parses the text twice: once to count and once to build the tree.
Result<void> SceneFile::ReadText(std::string_view text, Scene& target, IAssetSource* source)
{
    // Counted first, without a tree: the cap and the nesting limit are met before any object is built.
    ObjectCounter counter;
    // False both for broken JSON and for a limit that was reached; the counter's message tells
    // which.
    if (!json::sax_parse(text, &counter))
        return Result<void>::Fail(counter.error.empty() ? "scene file is not valid JSON" : counter.error);
    // With exceptions turned off, a failed parse gives a discarded value instead of throwing.
    json file = json::parse(text, nullptr, false);
    if (file.is_discarded())
        return Result<void>::Fail("scene file is not valid JSON");
    return Read(file, target, source);
}

} // namespace korveld::engine
