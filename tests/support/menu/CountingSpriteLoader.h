#pragma once

#include "engine/render/Sprite.h"
#include "engine/ui/SpriteLibrary.h"
#include "game/model/IResourceLoader.h"

#include <map>
#include <memory>
#include <string>

namespace korveld::menutest
{

/// Built-in pictures by path, counting the references taken and given back. A path of the sprite library answers
/// that sprite, any other path a white one, and a path containing "missing" nothing (no reference taken).
/// Registers itself for its lifetime.
class CountingSpriteLoader : public IResourceLoader
{
public:
    CountingSpriteLoader() { IResourceLoader::SetInstance(this); }
    ~CountingSpriteLoader() override { IResourceLoader::SetInstance(nullptr); }

    engine::Task<bool> LoadBundle(std::string) override { co_return false; }
    void ReleaseBundle(const std::string&) override {}
    void ReleaseResourceInstance(const std::string& resourcePath) override { --References[resourcePath]; }
    /// Loads minus releases per path; negative means given back too often.
    std::map<std::string, int> References;

protected:
    void* LoadResource(std::string_view, const std::string& resourcePath) override
    {
        if (resourcePath.find("missing") != std::string::npos)
        {
            return nullptr;
        }
        ++References[resourcePath];
        std::shared_ptr<engine::Sprite>& sprite = mSprites[resourcePath];
        if (sprite == nullptr)
        {
            sprite = engine::SpriteLibrary::Find(resourcePath);
        }
        if (sprite == nullptr)
        {
            sprite = engine::SpriteLibrary::White();
        }
        return sprite.get();
    }
    engine::Task<void*> LoadFromBundle(std::string_view, std::string, std::string, std::string) override
    {
        co_return nullptr;
    }

private:
    std::map<std::string, std::shared_ptr<engine::Sprite>> mSprites;
};

} // namespace korveld::menutest
