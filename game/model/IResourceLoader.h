#pragma once

#include "engine/async/Task.h"

#include <string>
#include <string_view>

namespace korveld::engine
{
class Material;
class Sprite;
} // namespace korveld::engine

namespace korveld
{

/// Name under which the resource service knows an asset type. Specialised for every type the data model loads;
/// the types may stay incomplete here, since assets are handed out as non-owning pointers.
template <class T> struct AssetTypeName;
template <> struct AssetTypeName<engine::Material>
{
    static constexpr std::string_view value = "Material";
};
template <> struct AssetTypeName<engine::Sprite>
{
    static constexpr std::string_view value = "Sprite";
};

/// The operations of the application's resource service that the item catalogue and the outfit instance use:
/// bundles, built-in resources and assets from bundles, all counted by reference. Assets are owned by the service;
/// callers hold non-owning pointers and pair every successful load with one release.
///
/// The application core's resource service implements it and registers itself with SetInstance; tests register
/// a fake that counts loads and releases.
class IResourceLoader
{
public:
    virtual ~IResourceLoader() = default;

    /// The registered resource service, or null while none is registered.
    static IResourceLoader* Instance();
    /// Registers the resource service (null unregisters). Not owned.
    static void SetInstance(IResourceLoader* loader);

    /// Loads one bundle by its short name, without a progress callback; one reference taken on success.
    /// Answers true when the bundle is loaded.
    virtual engine::Task<bool> LoadBundle(std::string bundleName) = 0;
    /// Drops one reference of a bundle loaded with LoadBundle.
    virtual void ReleaseBundle(const std::string& bundleName) = 0;
    /// Drops one reference of a built-in resource.
    virtual void ReleaseResourceInstance(const std::string& resourcePath) = 0;

    /// A built-in resource of type T, one reference taken; null when there is none (no reference taken).
    template <class T> T* LoadInstanceFromResource(const std::string& resourcePath)
    {
        return static_cast<T*>(LoadResource(AssetTypeName<T>::value, resourcePath));
    }
    /// An asset of type T from a loaded bundle; null when there is none. The bundle's count is not touched.
    /// `assetPath` is accepted for the record and not used.
    template <class T>
    engine::Task<T*> LoadInstanceFromBundle(std::string bundleName, std::string assetName, std::string assetPath)
    {
        void* asset = co_await LoadFromBundle(AssetTypeName<T>::value, std::move(bundleName), std::move(assetName),
                                              std::move(assetPath));
        co_return static_cast<T*>(asset);
    }

protected:
    /// Untyped forms of the templates above; `typeName` is AssetTypeName<T>::value, and the answer must point to
    /// an object of exactly that type.
    virtual void* LoadResource(std::string_view typeName, const std::string& resourcePath) = 0;
    virtual engine::Task<void*> LoadFromBundle(std::string_view typeName, std::string bundleName, std::string assetName,
                                               std::string assetPath) = 0;
};

} // namespace korveld
