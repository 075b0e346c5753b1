#pragma once

#include "engine/math/Color.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector3.h"
#include "engine/math/Vector4.h"
#include "engine/scene/Handle.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace korveld::engine
{

class Component;
class GameObject;
class Material;
class Mesh;
class Object;
class TextAsset;
class Texture2D;

/// Kinds of assets a scene file refers to by path inside its bundle.
enum class AssetKind
{
    Mesh,
    Material,
    Texture,
    Text,
    Heightfield,
};

/// Where a reading archive gets the assets a scene names (a loaded bundle).
class IAssetSource
{
public:
    virtual ~IAssetSource() = default;
    /// The asset at `path`, or nullptr when the bundle has none of that kind there.
    virtual std::shared_ptr<void> LoadAsset(AssetKind kind, const std::string& path) = 0;
};

/// Where a writing archive puts the assets a scene refers to (the content builder): answers the path under
/// which the asset is stored, storing it on first sight.
class IAssetSink
{
public:
    virtual ~IAssetSink() = default;
    virtual std::string StoreAsset(AssetKind kind, const std::shared_ptr<void>& asset) = 0;
};

/// Two-way field visitor for scene files: one Serialize(SceneArchive&) function per component type both writes
/// and reads its fields. A field missing from the file keeps the value the component was constructed with, so
/// fields can be added without breaking stored scenes.
class SceneArchive
{
public:
    /// Resolves object references while writing: the file id of an object, 0 for objects outside the file.
    using IdOf = std::function<int(const Object*)>;
    /// Resolves a file id and component index to the object while reading (after every object exists).
    using ObjectAt = std::function<Object*(int objectId, int componentIndex)>;

    /// A writing archive filling `node`.
    SceneArchive(nlohmann::json& node, IdOf idOf, IAssetSink* sink);
    /// A reading archive over `node`; references are resolved when ResolveReferences is called.
    SceneArchive(const nlohmann::json& node, IAssetSource* source);

    bool IsReading() const { return mReading; }
    bool Has(std::string_view name) const;

    void Field(std::string_view name, bool& value);
    void Field(std::string_view name, int& value);
    void Field(std::string_view name, unsigned& value);
    void Field(std::string_view name, float& value);
    void Field(std::string_view name, double& value);
    void Field(std::string_view name, std::string& value);
    void Field(std::string_view name, Vector2& value);
    void Field(std::string_view name, Vector3& value);
    void Field(std::string_view name, Vector4& value);
    void Field(std::string_view name, Quaternion& value);
    void Field(std::string_view name, Color& value);

    /// Enumerations are stored as their fixed numbers.
    template <class E>
        requires std::is_enum_v<E>
    void Field(std::string_view name, E& value)
    {
        int number = static_cast<int>(value);
        Field(name, number);
        value = static_cast<E>(number);
    }

    /// Lists of plain values.
    template <class T> void Field(std::string_view name, std::vector<T>& values)
    {
        if (mReading)
        {
            const nlohmann::json* list = Find(name);
            if (list == nullptr || !list->is_array())
                return WrongUnlessAbsent(name, list);
            // Read in place: references inside records are bound to the elements' addresses, so the vector
            // is sized first and never moves afterwards.
            values.clear();
            values.resize(list->size());
            for (size_t i = 0; i < list->size(); ++i)
            {
                SceneArchive inner((*list)[i], mSource, mState);
                inner.mItemOf = name;
                inner.Field("", values[i]);
            }
        }
        else
        {
            nlohmann::json list = nlohmann::json::array();
            for (auto& value : values)
            {
                nlohmann::json item;
                SceneArchive inner(item, mIdOf, mSink);
                inner.Field("", value);
                list.push_back(std::move(item));
            }
            (*mOut)[std::string(name)] = std::move(list);
        }
    }

    /// A nested record with its own `void Serialize(SceneArchive&)`.
    template <class R>
        requires requires(R r, SceneArchive& a) { r.Serialize(a); }
    void Field(std::string_view name, R& record)
    {
        if (mReading)
        {
            const nlohmann::json* node = name.empty() ? mIn : Find(name);
            if (node == nullptr || !node->is_object())
                return WrongUnlessAbsent(name, node);
            SceneArchive inner(*node, mSource, mState);
            inner.mItemOf = name.empty() ? mItemOf : name;
            record.Serialize(inner);
        }
        else
        {
            nlohmann::json node = nlohmann::json::object();
            SceneArchive inner(node, mIdOf, mSink);
            record.Serialize(inner);
            Put(name, std::move(node));
        }
    }

    /// A reference to a game object or component (in this file); null when it points outside the file.
    template <class T>
        requires std::is_base_of_v<Object, T>
    void Ref(std::string_view name, T*& pointer)
    {
        if (mReading)
        {
            const nlohmann::json* node = Find(name);
            if (node == nullptr)
                return;
            pointer = nullptr;
            int id = 0, component = -1;
            if (!ReadRef(*node, id, component))
                return WrongUnlessAbsent(name, node);
            T** target = &pointer;
            mState->pending.push_back([target, id, component](const ObjectAt& at) {
                *target = dynamic_cast<T*>(at(id, component));
            });
        }
        else
        {
            Put(name, WriteRef(pointer));
        }
    }

    template <class T> void Ref(std::string_view name, Handle<T>& handle)
    {
        if (mReading)
        {
            const nlohmann::json* node = Find(name);
            if (node == nullptr)
                return;
            handle = Handle<T>();
            int id = 0, component = -1;
            if (!ReadRef(*node, id, component))
                return WrongUnlessAbsent(name, node);
            Handle<T>* target = &handle;
            mState->pending.push_back([target, id, component](const ObjectAt& at) {
                *target = Handle<T>(dynamic_cast<T*>(at(id, component)));
            });
        }
        else
        {
            Put(name, WriteRef(handle.Get()));
        }
    }

    template <class T>
        requires std::is_base_of_v<Object, T>
    void Refs(std::string_view name, std::vector<T*>& pointers)
    {
        if (mReading)
        {
            const nlohmann::json* list = Find(name);
            if (list == nullptr || !list->is_array())
                return WrongUnlessAbsent(name, list);
            pointers.assign(list->size(), nullptr);
            for (size_t i = 0; i < list->size(); ++i)
            {
                int id = 0, component = -1;
                if (!ReadRef((*list)[i], id, component))
                {
                    WrongUnlessAbsent(name, &(*list)[i]);
                    continue;
                }
                std::vector<T*>* target = &pointers;
                mState->pending.push_back([target, i, id, component](const ObjectAt& at) {
                    if (i < target->size())
                        (*target)[i] = dynamic_cast<T*>(at(id, component));
                });
            }
        }
        else
        {
            nlohmann::json list = nlohmann::json::array();
            for (T* p : pointers)
                list.push_back(WriteRef(p));
            Put(name, std::move(list));
        }
    }

    /// Assets by path inside the bundle.
    void Asset(std::string_view name, std::shared_ptr<Mesh>& mesh);
    void Asset(std::string_view name, std::shared_ptr<Material>& material);
    void Asset(std::string_view name, std::shared_ptr<Texture2D>& texture);
    void Asset(std::string_view name, std::shared_ptr<TextAsset>& text);
    void Asset(std::string_view name, std::vector<std::shared_ptr<Material>>& materials);
    /// Any other asset kind, as a type-erased pointer the caller casts.
    void AssetOf(std::string_view name, AssetKind kind, std::shared_ptr<void>& asset);

    /// Reading: binds every reference collected so far. Called once by the scene reader after all objects exist.
    using PendingList = std::vector<std::function<void(const ObjectAt&)>>;
    static void ResolveReferences(PendingList& pending, const ObjectAt& at);

    /// What reading archives met besides plain values, shared by every archive of one file: the references to
    /// bind once all objects exist, and the fields that were present with a type their reader does not take (they
    /// keep their defaults).
    struct ReadState
    {
        PendingList pending;
        std::size_t wrongFields = 0;
        /// Name of the first such field ("list[]" for an item of a list).
        std::string firstWrongField;
    };
    PendingList& Pending() { return mState->pending; }
    const ReadState& State() const { return *mState; }

    /// A reading archive sharing the state of the archives of one file (used for nested nodes and components).
    SceneArchive(const nlohmann::json& node, IAssetSource* source, ReadState* state);

private:
    const nlohmann::json* Find(std::string_view name) const;
    void Put(std::string_view name, nlohmann::json value);
    nlohmann::json WriteRef(const Object* object) const;
    static bool ReadRef(const nlohmann::json& node, int& id, int& component);
    /// Notes field `name` as wrongly typed unless it is absent or null (null stands for "none" and for floats
    /// that JSON cannot hold).
    void WrongUnlessAbsent(std::string_view name, const nlohmann::json* node);

    bool mReading;
    nlohmann::json* mOut = nullptr;
    const nlohmann::json* mIn = nullptr;
    IdOf mIdOf;
    IAssetSink* mSink = nullptr;
    IAssetSource* mSource = nullptr;
    std::shared_ptr<ReadState> mOwnedState;
    ReadState* mState = nullptr;
    /// For the archive of a list item or nested record: the name of the field holding it.
    std::string_view mItemOf;
};

} // namespace korveld::engine
