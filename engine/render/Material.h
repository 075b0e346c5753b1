#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/math/Color.h"
#include "engine/math/Vector2.h"
#include "engine/math/Vector4.h"

namespace korveld::engine
{

class Texture;

/// A shader name plus named properties (floats, ints, colours, vectors, textures with scale and
/// offset) and keyword flags, shared by every renderer that uses it.
///
/// A property exists once it was set (a texture property set to none still exists, so
/// HasProperty("_Overlay") tells a material that carries an overlay slot). Reading a missing
/// property answers a neutral value (0, transparent black, zero vector, no texture). Copies made
/// with the copy constructor or Instantiate() own their property values: changing a copy never
/// changes the original. Properties are kept in name order, so iteration is deterministic.
class Material
{
public:
    /// Render queue used when none was set: opaque geometry.
    static constexpr int DEFAULT_RENDER_QUEUE = 2000;
    /// Render queue from which on materials count as transparent (drawn after opaque ones).
    static constexpr int TRANSPARENT_RENDER_QUEUE = 3000;

    explicit Material(std::string shaderName = "Standard");
    /// Copy with the same shader, properties, keywords and queue, and its own id. The name is
    /// kept (Instantiate() appends " (Instance)").
    Material(const Material& other);
    Material& operator=(const Material&) = delete;

    /// New material copying source (name + " (Instance)"), as renderers hand out per-renderer copies.
    static std::shared_ptr<Material> Instantiate(const Material& source);

    const std::string& GetName() const { return mName; }
    void SetName(std::string name) { mName = std::move(name); }
    const std::string& GetShaderName() const { return mShaderName; }
    void SetShaderName(std::string shaderName);

    /// Drawing order among materials: lower first. DEFAULT_RENDER_QUEUE until set.
    int GetRenderQueue() const { return mRenderQueue; }
    void SetRenderQueue(int queue);

    bool HasProperty(const std::string& name) const;

    void SetFloat(const std::string& name, float value);
    float GetFloat(const std::string& name) const;
    bool HasFloat(const std::string& name) const { return mFloats.count(name) != 0; }

    void SetInt(const std::string& name, int value);
    int GetInt(const std::string& name) const;

    void SetColor(const std::string& name, const Color& value);
    Color GetColor(const std::string& name) const;

    void SetVector(const std::string& name, const Vector4& value);
    Vector4 GetVector(const std::string& name) const;

    /// Texture property; nullptr clears the texture but keeps the property.
    void SetTexture(const std::string& name, std::shared_ptr<Texture> texture);
    std::shared_ptr<Texture> GetTexture(const std::string& name) const;
    /// Tiling (scale) and offset of a texture property; (1, 1) and (0, 0) until set.
    void SetTextureScale(const std::string& name, const Vector2& scale);
    void SetTextureOffset(const std::string& name, const Vector2& offset);
    Vector2 GetTextureScale(const std::string& name) const;
    Vector2 GetTextureOffset(const std::string& name) const;

    /// Shorthands for "_Color" and "_MainTex".
    Color GetMainColor() const { return GetColor("_Color"); }
    void SetMainColor(const Color& value) { SetColor("_Color", value); }
    std::shared_ptr<Texture> GetMainTexture() const { return GetTexture("_MainTex"); }
    void SetMainTexture(std::shared_ptr<Texture> texture) { SetTexture("_MainTex", std::move(texture)); }

    void EnableKeyword(const std::string& keyword);
    void DisableKeyword(const std::string& keyword);
    bool IsKeywordEnabled(const std::string& keyword) const { return mKeywords.count(keyword) != 0; }
    /// Enabled keywords in name order.
    std::vector<std::string> GetKeywords() const { return {mKeywords.begin(), mKeywords.end()}; }

    /// Copies every property and keyword of source (shader and queue stay).
    void CopyPropertiesFrom(const Material& source);

    /// Property names of each kind, in name order.
    std::vector<std::string> GetFloatNames() const;
    std::vector<std::string> GetColorNames() const;
    std::vector<std::string> GetTextureNames() const;

    /// Increases on every change; backends re-read properties when it differs.
    std::uint64_t GetChangeCount() const { return mChangeCount; }
    /// Process-unique id (never 0).
    std::uint64_t GetInstanceId() const { return mInstanceId; }

private:
    struct TextureSlot
    {
        std::shared_ptr<Texture> texture;
        Vector2 scale = Vector2::One();
        Vector2 offset = Vector2::Zero();
    };

    void Touch() { ++mChangeCount; }

    std::string mName;
    std::string mShaderName;
    int mRenderQueue = DEFAULT_RENDER_QUEUE;
    std::map<std::string, float> mFloats;
    std::map<std::string, int> mInts;
    std::map<std::string, Color> mColors;
    std::map<std::string, Vector4> mVectors;
    std::map<std::string, TextureSlot> mTextures;
    std::set<std::string> mKeywords;
    std::uint64_t mChangeCount = 0;
    std::uint64_t mInstanceId;
};

} // namespace korveld::engine
