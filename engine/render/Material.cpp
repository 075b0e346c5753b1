/*
 * Stores shader properties in one map per kind, keyed by name, and raises a change count so that
 * readers can tell when to fetch them again. Setters write their own map and then call Touch();
 * getters look in the map of their kind first, and the number and colour/vector getters then fall
 * back to the related kind. Each material, copies included, draws a fresh id from a shared
 * counter.
 */
#include "engine/render/Material.h"

#include <atomic>

#include "engine/render/Texture.h"

namespace korveld::engine
{

namespace
{
// fetch_add returns the value before the increment, so the first material gets 1, and two threads
// creating materials at once still get different ids.
std::uint64_t NextMaterialId()
{
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1);
}

template <class Map> std::vector<std::string> KeysOf(const Map& map)
{
    std::vector<std::string> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
    {
        keys.push_back(entry.first);
    }
    return keys;
}
} // namespace

Material::Material(std::string shaderName) : mShaderName(std::move(shaderName)), mInstanceId(NextMaterialId()) {}

// The change count is not copied and starts at 0 again, so it can only be compared together with
// the instance id. Textures are shared with the original; only the slots are duplicated.
Material::Material(const Material& other)
    : mName(other.mName), mShaderName(other.mShaderName), mRenderQueue(other.mRenderQueue), mFloats(other.mFloats),
      mInts(other.mInts), mColors(other.mColors), mVectors(other.mVectors), mTextures(other.mTextures),
      mKeywords(other.mKeywords), mInstanceId(NextMaterialId())
{
}

std::shared_ptr<Material> Material::Instantiate(const Material& source)
{
    auto copy = std::make_shared<Material>(source);
    copy->mName = source.mName + " (Instance)";
    return copy;
}

void Material::SetShaderName(std::string shaderName)
{
    mShaderName = std::move(shaderName);
    Touch();
}

void Material::SetRenderQueue(int queue)
{
    mRenderQueue = queue;
    Touch();
}

bool Material::HasProperty(const std::string& name) const
{
    return mFloats.count(name) != 0 || mInts.count(name) != 0 || mColors.count(name) != 0 ||
           mVectors.count(name) != 0 || mTextures.count(name) != 0;
}

void Material::SetFloat(const std::string& name, float value)
{
    mFloats[name] = value;
    Touch();
}

float Material::GetFloat(const std::string& name) const
{
    auto it = mFloats.find(name);
    if (it != mFloats.end())
    {
        return it->second;
    }
    // Shaders read int properties as floats too.
    auto intIt = mInts.find(name);
    return intIt != mInts.end() ? static_cast<float>(intIt->second) : 0.0f;
}

// A float of the same name stays in place. After SetFloat("x", 1.5) and SetInt("x", 4), GetFloat
// gives 1.5 and GetInt gives 4, as each looks in its own map first.
void Material::SetInt(const std::string& name, int value)
{
    mInts[name] = value;
    Touch();
}

int Material::GetInt(const std::string& name) const
{
    auto it = mInts.find(name);
    if (it != mInts.end())
    {
        return it->second;
    }
    auto floatIt = mFloats.find(name);
    // The cast cuts towards zero: 2.9 reads as 2 and -2.9 as -2.
    return floatIt != mFloats.end() ? static_cast<int>(floatIt->second) : 0;
}

void Material::SetColor(const std::string& name, const Color& value)
{
    mColors[name] = value;
    Touch();
}

Color Material::GetColor(const std::string& name) const
{
    auto it = mColors.find(name);
    if (it != mColors.end())
    {
        return it->second;
    }
    auto vectorIt = mVectors.find(name);
    return vectorIt != mVectors.end() ? Color::FromVector4(vectorIt->second) : Color::Clear();
}

void Material::SetVector(const std::string& name, const Vector4& value)
{
    mVectors[name] = value;
    Touch();
}

Vector4 Material::GetVector(const std::string& name) const
{
    auto it = mVectors.find(name);
    if (it != mVectors.end())
    {
        return it->second;
    }
    auto colorIt = mColors.find(name);
    return colorIt != mColors.end() ? colorIt->second.ToVector4() : Vector4::Zero();
}

void Material::SetTexture(const std::string& name, std::shared_ptr<Texture> texture)
{
    // operator[] creates the slot when missing and otherwise keeps its scale and offset, so
    // swapping the texture leaves the tiling alone.
    mTextures[name].texture = std::move(texture);
    Touch();
}

std::shared_ptr<Texture> Material::GetTexture(const std::string& name) const
{
    auto it = mTextures.find(name);
    return it != mTextures.end() ? it->second.texture : nullptr;
}

void Material::SetTextureScale(const std::string& name, const Vector2& scale)
{
    // Setting a scale first creates a slot without a texture, and HasProperty then answers true
    // for the name.
    mTextures[name].scale = scale;
    Touch();
}

void Material::SetTextureOffset(const std::string& name, const Vector2& offset)
{
    mTextures[name].offset = offset;
    Touch();
}

Vector2 Material::GetTextureScale(const std::string& name) const
{
    auto it = mTextures.find(name);
    return it != mTextures.end() ? it->second.scale : Vector2::One();
}

Vector2 Material::GetTextureOffset(const std::string& name) const
{
    auto it = mTextures.find(name);
    return it != mTextures.end() ? it->second.offset : Vector2::Zero();
}

void Material::EnableKeyword(const std::string& keyword)
{
    mKeywords.insert(keyword);
    Touch();
}

void Material::DisableKeyword(const std::string& keyword)
{
    mKeywords.erase(keyword);
    Touch();
}

void Material::CopyPropertiesFrom(const Material& source)
{
    // Copying from itself changes nothing, so the change count stays put and backends are spared a
    // re-read.
    if (&source == this)
    {
        return;
    }
    // The maps are replaced, not merged: a property that source lacks is gone afterwards.
    mFloats = source.mFloats;
    mInts = source.mInts;
    mColors = source.mColors;
    mVectors = source.mVectors;
    mTextures = source.mTextures;
    mKeywords = source.mKeywords;
    Touch();
}

std::vector<std::string> Material::GetFloatNames() const
{
    return KeysOf(mFloats);
}

std::vector<std::string> Material::GetColorNames() const
{
    return KeysOf(mColors);
}

std::vector<std::string> Material::GetTextureNames() const
{
    return KeysOf(mTextures);
}

} // namespace korveld::engine
