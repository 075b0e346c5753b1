/*
 * Moves component fields to and from one JSON node, with the same calls serving both directions:
 * mReading decides whether a call stores through Put or looks up through Find. Plain values
 * convert at once, and a mismatch is counted in the ReadState while the field keeps its value.
 * References cannot be bound while objects are still being made, so reading queues closures in
 * that state and ResolveReferences runs them at the end. Those closures hold the addresses of the
 * fields, which must not move or die before then. Assets travel as paths through the sink and the
 * source.
 */
#include "engine/assets/SceneArchive.h"

#include "engine/assets/JsonFields.h"
#include "engine/assets/TextAsset.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture2D.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"

#include <cmath>

namespace korveld::engine
{

using nlohmann::json;

namespace
{
// All or nothing: the numbers go to a buffer first, so [1, 2, "x"] leaves `out` as it was. The
// length must be exactly N.
template <size_t N> bool ReadFloats(const json& node, float (&out)[N])
{
    if (!node.is_array() || node.size() != N)
        return false;
    float values[N];
    for (size_t i = 0; i < N; ++i)
    {
        // Floats are stored as JSON numbers; the shortest round-trip form keeps every bit.
        if (!JsonFields::As(node[i], values[i]))
            return false;
    }
    for (size_t i = 0; i < N; ++i)
        out[i] = values[i];
    return true;
}
} // namespace

// The node is borrowed and must outlive the archive. Null is let through because the JSON library
// turns it into an object on the first member stored. mState is taken from mOwnedState, so
// mOwnedState must stay declared before it in the class.
SceneArchive::SceneArchive(json& node, IdOf idOf, IAssetSink* sink)
    : mReading(false), mOut(&node), mIdOf(std::move(idOf)), mSink(sink), mOwnedState(std::make_shared<ReadState>()),
      mState(mOwnedState.get())
{
    if (!mOut->is_object() && !mOut->is_null())
        *mOut = json::object();
}

SceneArchive::SceneArchive(const json& node, IAssetSource* source)
    : mReading(true), mIn(&node), mSource(source), mOwnedState(std::make_shared<ReadState>()),
      mState(mOwnedState.get())
{
}

// Borrows `state` and owns none: it must not be null and must outlive this archive, since nested
// archives add their references and wrong fields to the same counts.
SceneArchive::SceneArchive(const json& node, IAssetSource* source, ReadState* state)
    : mReading(true), mIn(&node), mSource(source), mState(state)
{
}

// Only the first name is kept: with "speed" and then "color" mistyped, wrongFields is 2 and
// firstWrongField is "speed". An item of the list "weights" has no name of its own and is noted as
// "weights[]".
void SceneArchive::WrongUnlessAbsent(std::string_view name, const json* node)
{
    if (node == nullptr || node->is_null())
        return;
    if (mState->wrongFields++ == 0)
        mState->firstWrongField = name.empty() ? std::string(mItemOf) + "[]" : std::string(name);
}

// A member holding null counts as present.
bool SceneArchive::Has(std::string_view name) const
{
    return Find(name) != nullptr;
}

// An empty name means the node itself, which is how list items are read with Field(""). The
// pointer leads into the document and is valid while that is neither changed nor freed. A writing
// archive has no mIn and finds nothing.
const json* SceneArchive::Find(std::string_view name) const
{
    if (name.empty())
        return mIn;
    if (mIn == nullptr || !mIn->is_object())
        return nullptr;
    auto it = mIn->find(std::string(name));
    return it == mIn->end() ? nullptr : &*it;
}

// With an empty name the value replaces the whole node, as a list item needs. Storing a name twice
// keeps the later value.
void SceneArchive::Put(std::string_view name, json value)
{
    if (name.empty())
        *mOut = std::move(value);
    else
        (*mOut)[std::string(name)] = std::move(value);
}

// As leaves `value` alone when it fails, so the default survives without a copy. The other plain
// overloads work the same way.
void SceneArchive::Field(std::string_view name, bool& value)
{
    if (!mReading)
        return Put(name, value);
    if (const json* node = Find(name); node && !JsonFields::As(*node, value))
        WrongUnlessAbsent(name, node);
}

// 3.0 and 3000000000 are both counted as wrong: one is a float, the other is beyond 32 bits.
void SceneArchive::Field(std::string_view name, int& value)
{
    if (!mReading)
        return Put(name, value);
    if (const json* node = Find(name); node && !JsonFields::As(*node, value))
        WrongUnlessAbsent(name, node);
}

void SceneArchive::Field(std::string_view name, unsigned& value)
{
    if (!mReading)
        return Put(name, value);
    if (const json* node = Find(name); node && !JsonFields::As(*node, value))
        WrongUnlessAbsent(name, node);
}

void SceneArchive::Field(std::string_view name, float& value)
{
    if (!mReading)
    {
        // JSON has no NaN or infinity: store them as null, read back as the default.
        return Put(name, std::isfinite(value) ? json(value) : json());
    }
    if (const json* node = Find(name); node && !JsonFields::As(*node, value))
        WrongUnlessAbsent(name, node);
}

// A null read back is not counted as wrong, so a stored infinity returns as the default without a
// warning.
void SceneArchive::Field(std::string_view name, double& value)
{
    if (!mReading)
        return Put(name, std::isfinite(value) ? json(value) : json());
    if (const json* node = Find(name); node && !JsonFields::As(*node, value))
        WrongUnlessAbsent(name, node);
}

void SceneArchive::Field(std::string_view name, std::string& value)
{
    if (!mReading)
        return Put(name, value);
    if (const json* node = Find(name); node && !JsonFields::As(*node, value))
        WrongUnlessAbsent(name, node);
}

// The else branch takes both an absent field and a bad one; WrongUnlessAbsent tells them apart.
void SceneArchive::Field(std::string_view name, Vector2& value)
{
    if (!mReading)
        return Put(name, json::array({value.x, value.y}));
    float v[2];
    const json* node = Find(name);
    if (node != nullptr && ReadFloats(*node, v))
        value = Vector2(v[0], v[1]);
    else
        WrongUnlessAbsent(name, node);
}

void SceneArchive::Field(std::string_view name, Vector3& value)
{
    if (!mReading)
        return Put(name, json::array({value.x, value.y, value.z}));
    float v[3];
    const json* node = Find(name);
    if (node != nullptr && ReadFloats(*node, v))
        value = Vector3(v[0], v[1], v[2]);
    else
        WrongUnlessAbsent(name, node);
}

void SceneArchive::Field(std::string_view name, Vector4& value)
{
    if (!mReading)
        return Put(name, json::array({value.x, value.y, value.z, value.w}));
    float v[4];
    const json* node = Find(name);
    if (node != nullptr && ReadFloats(*node, v))
        value = Vector4(v[0], v[1], v[2], v[3]);
    else
        WrongUnlessAbsent(name, node);
}

// The order is x, y, z, w, so no rotation is [0, 0, 0, 1]. The numbers are not normalized here.
void SceneArchive::Field(std::string_view name, Quaternion& value)
{
    if (!mReading)
        return Put(name, json::array({value.x, value.y, value.z, value.w}));
    float v[4];
    const json* node = Find(name);
    if (node != nullptr && ReadFloats(*node, v))
        value = Quaternion(v[0], v[1], v[2], v[3]);
    else
        WrongUnlessAbsent(name, node);
}

// Alpha is required: [1, 0, 0] has the wrong length and the color keeps its value.
void SceneArchive::Field(std::string_view name, Color& value)
{
    if (!mReading)
        return Put(name, json::array({value.r, value.g, value.b, value.a}));
    float v[4];
    const json* node = Find(name);
    if (node != nullptr && ReadFloats(*node, v))
        value = Color(v[0], v[1], v[2], v[3]);
    else
        WrongUnlessAbsent(name, node);
}

// Gives null for no object, for one whose id is 0, and for a component without an owner. The
// component at index 2 of object 5 becomes [5, 2]; game object 5 becomes 5.
json SceneArchive::WriteRef(const Object* object) const
{
    if (object == nullptr || !mIdOf)
        return json();
    // A component is written as [object id, component index]; a game object as its id alone.
    if (const auto* component = dynamic_cast<const Component*>(object))
    {
        const GameObject* owner = component->GetGameObject();
        int id = owner ? mIdOf(owner) : 0;
        if (id == 0)
            return json();
        for (size_t i = 0; i < owner->ComponentCount(); ++i)
        {
            if (owner->ComponentAt(i) == component)
                return json::array({id, static_cast<int>(i)});
        }
        return json();
    }
    int id = mIdOf(object);
    return id == 0 ? json() : json(id);
}

// 5 gives id 5 and component -1, which stands for the game object itself; [5, 2] gives 5 and 2.
// [5, -1] and ids below 1 are refused. The outputs may have changed even on false, so callers use
// them only on true.
bool SceneArchive::ReadRef(const json& node, int& id, int& component)
{
    if (JsonFields::As(node, id))
    {
        component = -1;
        return id > 0;
    }
    if (node.is_array() && node.size() == 2 && JsonFields::As(node[0], id) && JsonFields::As(node[1], component))
        return id > 0 && component >= 0;
    return false;
}

void SceneArchive::AssetOf(std::string_view name, AssetKind kind, std::shared_ptr<void>& asset)
{
    if (!mReading)
    {
        if (asset == nullptr || mSink == nullptr)
            return Put(name, json());
        return Put(name, mSink->StoreAsset(kind, asset));
    }
    const json* node = Find(name);
    if (node == nullptr)
        return;
    // A field that is present replaces the asset even when nothing loads: null, a wrong type or an
    // unknown path leaves no asset rather than the constructed default.
    asset.reset();
    std::string path;
    if (!JsonFields::As(*node, path))
        WrongUnlessAbsent(name, node);
    else if (mSource != nullptr)
        asset = mSource->LoadAsset(kind, path);
}

namespace
{
// Goes through shared_ptr<void>, which keeps the ownership but drops the type. The cast back is
// valid only if the source answers `kind` with a pointer that was a T before it was erased.
template <class T> void TypedAsset(SceneArchive& archive, std::string_view name, AssetKind kind, std::shared_ptr<T>& out)
{
    std::shared_ptr<void> erased = out;
    archive.AssetOf(name, kind, erased);
    if (archive.IsReading() && archive.Has(name))
        out = std::static_pointer_cast<T>(erased);
}
} // namespace

void SceneArchive::Asset(std::string_view name, std::shared_ptr<Mesh>& mesh)
{
    TypedAsset(*this, name, AssetKind::Mesh, mesh);
}

void SceneArchive::Asset(std::string_view name, std::shared_ptr<Material>& material)
{
    TypedAsset(*this, name, AssetKind::Material, material);
}

void SceneArchive::Asset(std::string_view name, std::shared_ptr<Texture2D>& texture)
{
    TypedAsset(*this, name, AssetKind::Texture, texture);
}

void SceneArchive::Asset(std::string_view name, std::shared_ptr<TextAsset>& text)
{
    TypedAsset(*this, name, AssetKind::Text, text);
}

void SceneArchive::Asset(std::string_view name, std::vector<std::shared_ptr<Material>>& materials)
{
    if (!mReading)
    {
        // Empty slots are written as null so that the others keep their positions.
        json list = json::array();
        for (const auto& material : materials)
            list.push_back(material && mSink ? json(mSink->StoreAsset(AssetKind::Material, material)) : json());
        return Put(name, std::move(list));
    }
    const json* list = Find(name);
    if (list == nullptr || !list->is_array())
        return WrongUnlessAbsent(name, list);
    // Cleared only once the node is known to be a list; otherwise the old materials stay.
    materials.clear();
    for (const json& item : *list)
    {
        std::shared_ptr<Material> material;
        std::string path;
        if (!JsonFields::As(item, path))
            WrongUnlessAbsent(name, &item);
        else if (mSource != nullptr)
            material = std::static_pointer_cast<Material>(mSource->LoadAsset(AssetKind::Material, path));
        // Pushed even when empty: ["a", null, "b"] gives three entries with the middle one null.
        materials.push_back(std::move(material));
    }
}

// Call it while the components that were read are still alive, as each closure writes to a field
// address. An id that `at` does not know binds to null. Clearing the list makes a second call do
// nothing.
void SceneArchive::ResolveReferences(PendingList& pending, const ObjectAt& at)
{
    for (auto& bind : pending)
        bind(at);
    pending.clear();
}

} // namespace korveld::engine
