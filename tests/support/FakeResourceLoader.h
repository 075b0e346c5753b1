#pragma once

#include "engine/async/Scheduler.h"
#include "engine/render/Material.h"
#include "engine/render/Texture2D.h"
#include "game/model/IResourceLoader.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace korveld::testing
{

/// Resource service stand-in that counts references per built-in resource and bundle (it hands out materials,
/// textures and, for any other type, a stable stand-in address). Loads answer at once, or one frame later when
/// `suspendLoads` is set (so the asynchronous paths are exercised).
class FakeResourceLoader final : public IResourceLoader
{
public:
    FakeResourceLoader() { IResourceLoader::SetInstance(this); }
    ~FakeResourceLoader() override { IResourceLoader::SetInstance(nullptr); }

    engine::Task<bool> LoadBundle(std::string bundleName) override
    {
        ++bundleLoads;
        if (suspendLoads)
        {
            co_await engine::NextFrameAwaiter{};
        }
        if (failingBundles.contains(bundleName))
        {
            co_return false;
        }
        ++bundleRefs[bundleName];
        co_return true;
    }
    void ReleaseBundle(const std::string& bundleName) override
    {
        ++bundleReleases;
        --bundleRefs[bundleName];
    }
    void ReleaseResourceInstance(const std::string& resourcePath) override
    {
        ++resourceReleases;
        --resourceRefs[resourcePath];
    }

    /// Outstanding references (loads minus releases) of one name; negative means over-released.
    int Refs(const std::string& name) const
    {
        auto r = resourceRefs.find(name);
        auto b = bundleRefs.find(name);
        return (r != resourceRefs.end() ? r->second : 0) + (b != bundleRefs.end() ? b->second : 0);
    }
    /// True when every reference taken was given back exactly once.
    bool AllReleased() const
    {
        for (const auto& [name, count] : resourceRefs)
        {
            if (count != 0)
            {
                return false;
            }
        }
        for (const auto& [name, count] : bundleRefs)
        {
            if (count != 0)
            {
                return false;
            }
        }
        return true;
    }
    /// The material handed out for an asset name (created on first use).
    engine::Material* MaterialFor(const std::string& name)
    {
        auto& slot = materials[name];
        if (!slot)
        {
            slot = std::make_unique<engine::Material>("Standard");
            slot->SetName(name);
        }
        return slot.get();
    }

    bool suspendLoads = false;
    std::set<std::string> missingResources;
    std::set<std::string> failingBundles;
    std::set<std::string> missingBundleAssets;
    std::map<std::string, int> resourceRefs;
    std::map<std::string, int> bundleRefs;
    int resourceLoads = 0;
    int resourceReleases = 0;
    int bundleLoads = 0;
    int bundleReleases = 0;
    int bundleAssetLoads = 0;
    std::vector<std::string> loadedTypes;

protected:
    void* LoadResource(std::string_view typeName, const std::string& resourcePath) override
    {
        ++resourceLoads;
        loadedTypes.emplace_back(typeName);
        if (missingResources.contains(resourcePath))
        {
            return nullptr;
        }
        ++resourceRefs[resourcePath];
        if (typeName == "Material")
        {
            return MaterialFor(resourcePath);
        }
        if (typeName == "Texture2D")
        {
            auto& texture = textures[resourcePath];
            if (!texture)
            {
                texture = std::make_unique<engine::Texture2D>(4, 4);
            }
            return texture.get();
        }
        // Icons: the caller only compares the pointer, so any stable address stands for the sprite.
        return &spriteStandIns[resourcePath];
    }
    engine::Task<void*> LoadFromBundle(std::string_view typeName, std::string bundleName, std::string assetName,
                                       std::string) override
    {
        ++bundleAssetLoads;
        loadedTypes.emplace_back(typeName);
        if (suspendLoads)
        {
            co_await engine::NextFrameAwaiter{};
        }
        if (missingBundleAssets.contains(assetName))
        {
            co_return nullptr;
        }
        co_return MaterialFor(bundleName + "/" + assetName);
    }

private:
    std::map<std::string, std::unique_ptr<engine::Material>> materials;
    std::map<std::string, std::unique_ptr<engine::Texture2D>> textures;
    std::map<std::string, int> spriteStandIns;
};

} // namespace korveld::testing
