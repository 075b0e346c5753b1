#include "engine/assets/SceneFile.h"

#include "engine/assets/ComponentRegistry.h"
#include "engine/core/Log.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"

#include <map>
#include <unordered_map>

namespace korveld::engine
{

using nlohmann::json;

namespace
{

struct Writer
{
    IAssetSink* sink = nullptr;
    std::unordered_map<const Object*, int> ids;

    void AssignIds(const GameObject& object)
    {
        ids[&object] = static_cast<int>(ids.size()) + 1;
        Transform* transform = object.GetTransform();
        for (size_t i = 0; i < transform->ChildCount(); ++i)
            AssignIds(*transform->GetChild(i)->GetGameObject());
    }

    json WriteObject(const GameObject& object)
    {
        json node;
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

        auto idOf = [this](const Object* o) {
            auto it = ids.find(o);
            return it == ids.end() ? 0 : it->second;
        };
        json components = json::array();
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

bool ReadVector(const json& node, const char* key, float* out, size_t n)
{
    auto it = node.find(key);
    if (it == node.end())
        return true;
    if (!it->is_array() || it->size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        if (!(*it)[i].is_number())
            return false;
        out[i] = (*it)[i].get<float>();
    }
    return true;
}

struct Reader
{
    IAssetSource* source = nullptr;
    SceneArchive::PendingList pending;
    std::map<std::pair<int, int>, Object*> byId;
    int count = 0;

    Result<void> ReadObject(const json& node, Scene& scene, GameObject* parent, int depth)
    {
        if (depth > SceneFile::MAX_DEPTH)
            return Result<void>::Fail("scene nesting too deep");
        if (++count > SceneFile::MAX_OBJECTS)
            return Result<void>::Fail("scene has too many objects");
        if (!node.is_object())
            return Result<void>::Fail("scene object is not a JSON object");
        std::string name = node.value("name", std::string("GameObject"));
        GameObject* object = parent ? parent->CreateChild(name) : scene.CreateGameObject(name);
        int id = node.value("id", 0);
        if (id > 0)
        {
            byId[{id, -1}] = object;
            byId[{id, 0}] = object->GetTransform();
        }
        if (auto layer = node.find("layer"); layer != node.end() && layer->is_number_integer())
            object->SetLayer(layer->get<int>());
        if (auto tag = node.find("tag"); tag != node.end() && tag->is_string())
            object->SetTag(tag->get<std::string>());
        float p[3] = {0, 0, 0}, r[4] = {0, 0, 0, 1}, s[3] = {1, 1, 1};
        if (!ReadVector(node, "position", p, 3) || !ReadVector(node, "rotation", r, 4) ||
            !ReadVector(node, "scale", s, 3))
            return Result<void>::Fail("bad transform of scene object " + name);
        object->GetTransform()->SetLocalPosition(Vector3(p[0], p[1], p[2]));
        object->GetTransform()->SetLocalRotation(Quaternion(r[0], r[1], r[2], r[3]));
        object->GetTransform()->SetLocalScale(Vector3(s[0], s[1], s[2]));

        if (auto components = node.find("components"); components != node.end())
        {
            if (!components->is_array())
                return Result<void>::Fail("components of " + name + " are not a list");
            int index = 0;
            for (const json& c : *components)
            {
                ++index;
                if (!c.is_object() || !c.contains("type") || !c["type"].is_string())
                    return Result<void>::Fail("malformed component on " + name);
                std::string type = c["type"].get<std::string>();
                const ComponentRegistry::Entry* entry = ComponentRegistry::Get().FindByName(type);
                if (entry == nullptr)
                {
                    Log::Warning("scene reader: unknown component type " + type + " on " + name + ", skipped");
                    continue;
                }
                Component* component = entry->create(*object);
                if (component == nullptr)
                    continue;
                if (auto enabled = c.find("enabled"); enabled != c.end() && enabled->is_boolean())
                    component->SetEnabled(enabled->get<bool>());
                if (entry->fields)
                {
                    static const json empty = json::object();
                    auto fields = c.find("fields");
                    SceneArchive archive(fields != c.end() ? *fields : empty, source, &pending);
                    entry->fields(*component, archive);
                }
                if (id > 0)
                    byId[{id, index}] = component;
            }
        }
        if (auto children = node.find("children"); children != node.end())
        {
            if (!children->is_array())
                return Result<void>::Fail("children of " + name + " are not a list");
            for (const json& child : *children)
            {
                auto result = ReadObject(child, scene, object, depth + 1);
                if (!result)
                    return result;
            }
        }
        // Activity last, so children are created under an object in its final state.
        if (auto active = node.find("active"); active != node.end() && active->is_boolean())
            object->SetActive(active->get<bool>());
        return Result<void>::Ok();
    }
};

} // namespace

json SceneFile::Write(const std::string& name, const std::vector<const GameObject*>& roots, IAssetSink* sink)
{
    Writer writer;
    writer.sink = sink;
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

Result<void> SceneFile::Read(const json& file, Scene& target, IAssetSource* source)
{
    if (target.IsLoaded())
        return Result<void>::Fail("scene files are read into a scene that is not loaded");
    if (!file.is_object())
        return Result<void>::Fail("scene file is not a JSON object");
    auto format = file.find("format");
    if (format == file.end() || !format->is_number_integer() || format->get<int>() < 1 || format->get<int>() > FORMAT)
        return Result<void>::Fail("unsupported scene file format");
    auto objects = file.find("objects");
    if (objects == file.end() || !objects->is_array())
        return Result<void>::Fail("scene file has no object list");
    Reader reader;
    reader.source = source;
    for (const json& node : *objects)
    {
        auto result = reader.ReadObject(node, target, nullptr, 0);
        if (!result)
            return result;
    }
    auto at = [&reader](int id, int component) -> Object* {
        auto it = reader.byId.find({id, component});
        return it == reader.byId.end() ? nullptr : it->second;
    };
    SceneArchive::ResolveReferences(reader.pending, at);
    return Result<void>::Ok();
}

Result<void> SceneFile::ReadText(std::string_view text, Scene& target, IAssetSource* source)
{
    json file = json::parse(text, nullptr, false);
    if (file.is_discarded())
        return Result<void>::Fail("scene file is not valid JSON");
    return Read(file, target, source);
}

} // namespace korveld::engine
