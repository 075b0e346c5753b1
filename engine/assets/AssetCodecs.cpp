/*
 * Turns meshes and heightfields into bytes and back, and materials into JSON and back. The binary
 * forms start with four magic bytes and a version and then hold their fields in a fixed order
 * without tags, so an encoder and its decoder must be changed together. Stored counts pass through
 * ReadCount before memory is sized from them, and data that is refused comes back as an error text
 * in the Result. Materials are read more leniently: an unusable shader, name or render queue
 * refuses the material, while a bad property is skipped and counted. Textures cross as path texts
 * through callbacks of the caller.
 */
#include "engine/assets/AssetCodecs.h"

#include "engine/assets/JsonFields.h"
#include "engine/core/BinaryReader.h"
#include "engine/core/BinaryWriter.h"
#include "engine/core/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"
#include "engine/render/Texture.h"

#include <algorithm>
#include <cstring>

namespace korveld::engine
{

using nlohmann::json;

namespace
{
constexpr char MESH_MAGIC[4] = {'K', 'M', 'S', 'H'};
constexpr char FIELD_MAGIC[4] = {'K', 'H', 'F', 'D'};
// Decoding accepts just this number. As the fields carry no tags, a change to the mesh layout
// needs a new one, or existing data would be read with its fields shifted.
constexpr uint32_t MESH_VERSION = 1;
constexpr uint32_t FIELD_VERSION = 1;
// 67,108,864 items. The bound also keeps a count within int, which DecodeMesh relies on when it
// casts the number of sub-meshes.
constexpr uint32_t MAX_COUNT = 1u << 26;

/// Reads one field; false when the bytes run out.
template <class T> bool Read(Result<T> field, T& out)
{
    if (!field)
        return false;
    // Reached only on success, so after a failed read the caller's variable keeps its earlier
    // value.
    out = field.Value();
    return true;
}

/// A count of items of `itemSize` bytes that must still fit in the remaining bytes.
bool ReadCount(BinaryReader& in, uint32_t& count, size_t itemSize)
{
    // The tests stop at the first failure. With an itemSize of 12, a count of 10 passes only while
    // 120 bytes remain, so a damaged count cannot cause a huge allocation in callers that resize
    // by it.
    return Read(in.ReadUInt32(), count) && count <= MAX_COUNT && in.CanHold(count, itemSize);
}

/// `size` raw bytes into `out`.
bool ReadRaw(BinaryReader& in, void* out, size_t size)
{
    Result<std::vector<uint8_t>> bytes = in.ReadBytes(size);
    if (!bytes)
        return false;
    // memcpy must not be given a null pointer even for zero bytes, and the data() of an empty
    // vector may be null.
    if (size > 0)
        std::memcpy(out, bytes.Value().data(), size);
    return true;
}

void WriteRaw(BinaryWriter& out, const void* data, size_t size)
{
    out.WriteBytes(std::span<const uint8_t>(static_cast<const uint8_t*>(data), size));
}

// Stores the item count, then the floats of each item in the order of the pointer table. Going
// field by field keeps struct padding and member order out of the format. Two Vector2 values take
// 4 + 2 × 8 = 20 bytes.
template <class V, size_t N>
void WriteVectors(BinaryWriter& out, const std::vector<V>& values, float V::*const (&fields)[N])
{
    out.WriteUInt32(static_cast<uint32_t>(values.size()));
    for (const V& v : values)
        for (auto field : fields)
            out.WriteFloat(v.*field);
}

// Counterpart of WriteVectors and must be given the same table; 4 * N is the stored size of one
// item, 12 bytes for V3. After a failure the vector may be partly filled, so callers have to drop
// it.
template <class V, size_t N> bool ReadVectors(BinaryReader& in, std::vector<V>& values, float V::*const (&fields)[N])
{
    uint32_t count;
    if (!ReadCount(in, count, 4 * N))
        return false;
    values.resize(count);
    for (V& v : values)
        for (auto field : fields)
            if (!Read(in.ReadFloat(), v.*field))
                return false;
    return true;
}

// The order in these tables is the order in the stored bytes, for both directions. Reordering one
// changes the format, although new data would still survive a round trip.
constexpr float Vector2::*V2[] = {&Vector2::x, &Vector2::y};
constexpr float Vector3::*V3[] = {&Vector3::x, &Vector3::y, &Vector3::z};
constexpr float Vector4::*V4[] = {&Vector4::x, &Vector4::y, &Vector4::z, &Vector4::w};
constexpr float Color::*C4[] = {&Color::r, &Color::g, &Color::b, &Color::a};
} // namespace

// Writes in exactly the sequence DecodeMesh reads. An empty attribute still goes out as a count of
// 0, which keeps the fields after it in place.
std::vector<uint8_t> AssetCodecs::EncodeMesh(const Mesh& mesh)
{
    BinaryWriter out;
    WriteRaw(out, MESH_MAGIC, 4);
    out.WriteUInt32(MESH_VERSION);
    // DecodeMesh takes the name as a 32-bit length followed by that many bytes, so WriteString has
    // to keep producing this form.
    out.WriteString(mesh.GetName());
    WriteVectors(out, mesh.GetVertices(), V3);
    WriteVectors(out, mesh.GetNormals(), V3);
    WriteVectors(out, mesh.GetTangents(), V4);
    // The number of channels is not stored, so changing UV_CHANNEL_COUNT changes the format too.
    for (int channel = 0; channel < Mesh::UV_CHANNEL_COUNT; ++channel)
        WriteVectors(out, mesh.GetUVs(channel), V2);
    WriteVectors(out, mesh.GetColors(), C4);
    out.WriteUInt32(static_cast<uint32_t>(mesh.GetSubMeshCount()));
    for (int s = 0; s < mesh.GetSubMeshCount(); ++s)
    {
        // Stored as the enumerator's number, so renumbering MeshTopology would give existing data
        // another meaning.
        out.WriteInt32(static_cast<int32_t>(mesh.GetTopology(s)));
        const auto& indices = mesh.GetIndices(s);
        out.WriteUInt32(static_cast<uint32_t>(indices.size()));
        for (int index : indices)
            out.WriteInt32(index);
    }
    return out.TakeBytes();
}

Result<std::shared_ptr<Mesh>> AssetCodecs::DecodeMesh(std::span<const uint8_t> bytes)
{
    using R = Result<std::shared_ptr<Mesh>>;
    BinaryReader in(bytes);
    char magic[4];
    uint32_t version = 0, nameLength = 0;
    if (!ReadRaw(in, magic, 4) || std::memcmp(magic, MESH_MAGIC, 4) != 0 || !Read(in.ReadUInt32(), version))
        return R::Fail("not a mesh asset");
    if (version != MESH_VERSION)
        return R::Fail("unsupported mesh version " + std::to_string(version));
    if (!ReadCount(in, nameLength, 1))
        return R::Fail("truncated mesh asset");
    // ReadCount has confirmed that nameLength bytes remain, so the result of the raw read can be
    // ignored.
    std::string name(nameLength, '\0');
    (void)ReadRaw(in, name.data(), nameLength);
    std::vector<Vector3> vertices, normals;
    std::vector<Vector4> tangents;
    std::vector<Vector2> uvs[Mesh::UV_CHANNEL_COUNT];
    std::vector<Color> colors;
    // The chain stops at the first failure, because after it the reader no longer stands at the
    // start of the next field.
    bool ok = ReadVectors(in, vertices, V3) && ReadVectors(in, normals, V3) && ReadVectors(in, tangents, V4);
    for (int channel = 0; ok && channel < Mesh::UV_CHANNEL_COUNT; ++channel)
        ok = ReadVectors(in, uvs[channel], V2);
    ok = ok && ReadVectors(in, colors, C4);
    uint32_t subMeshes = 0;
    // A sub-mesh takes at least 8 bytes, 4 for its topology and 4 for its index count, so 3
    // sub-meshes need 24 remaining bytes.
    if (!ok || !ReadCount(in, subMeshes, 8))
        return R::Fail("truncated mesh asset");
    auto mesh = std::make_shared<Mesh>(name);
    // Vertices go in first because the other attributes are checked against their number. An empty
    // attribute means the mesh has none, and its setter is not called.
    mesh->SetVertices(std::move(vertices));
    auto check = [](const Result<void>& r) { return r.IsOk(); };
    if ((!normals.empty() && !check(mesh->SetNormals(std::move(normals)))) ||
        (!tangents.empty() && !check(mesh->SetTangents(std::move(tangents)))) ||
        (!colors.empty() && !check(mesh->SetColors(std::move(colors)))))
        return R::Fail("mesh asset attribute count does not match its vertices");
    for (int channel = 0; channel < Mesh::UV_CHANNEL_COUNT; ++channel)
    {
        if (!uvs[channel].empty() && !mesh->SetUVs(channel, std::move(uvs[channel])))
            return R::Fail("mesh asset uv count does not match its vertices");
    }
    mesh->SetSubMeshCount(static_cast<int>(subMeshes));
    for (uint32_t s = 0; s < subMeshes; ++s)
    {
        int32_t topology = 0;
        uint32_t count = 0;
        if (!Read(in.ReadInt32(), topology) || !ReadCount(in, count, 4))
            return R::Fail("truncated mesh asset");
        // The count was checked at 4 bytes per index, so the reads below cannot run short.
        std::vector<int> indices(count);
        for (int& index : indices)
            (void)Read(in.ReadInt32(), index);
        auto set = mesh->SetIndices(std::move(indices), static_cast<MeshTopology>(topology), static_cast<int>(s));
        if (!set)
            return R::Fail("bad mesh asset indices: " + set.Error());
    }
    // Leftover bytes mean the data does not have the layout just read, so the mesh is refused even
    // though each field could be filled.
    if (!in.AtEnd())
        return R::Fail("mesh asset has trailing bytes");
    // Bounds are not part of the stored form and have to be computed again.
    mesh->RecalculateBounds();
    return R::Ok(std::move(mesh));
}

// The caller must supply resolution × resolution heights, as DecodeHeightfield refuses another
// number of samples.
std::vector<uint8_t> AssetCodecs::EncodeHeightfield(const HeightfieldAsset& field)
{
    BinaryWriter out;
    WriteRaw(out, FIELD_MAGIC, 4);
    out.WriteUInt32(FIELD_VERSION);
    out.WriteInt32(field.resolution);
    out.WriteFloat(field.sizeX);
    out.WriteFloat(field.sizeY);
    out.WriteFloat(field.sizeZ);
    out.WriteUInt32(static_cast<uint32_t>(field.heights.size()));
    for (float h : field.heights)
        out.WriteFloat(h);
    return out.TakeBytes();
}

Result<std::shared_ptr<HeightfieldAsset>> AssetCodecs::DecodeHeightfield(std::span<const uint8_t> bytes)
{
    using R = Result<std::shared_ptr<HeightfieldAsset>>;
    BinaryReader in(bytes);
    char magic[4];
    uint32_t version = 0, count = 0;
    auto field = std::make_shared<HeightfieldAsset>();
    if (!ReadRaw(in, magic, 4) || std::memcmp(magic, FIELD_MAGIC, 4) != 0 || !Read(in.ReadUInt32(), version))
        return R::Fail("not a heightfield asset");
    if (version != FIELD_VERSION)
        return R::Fail("unsupported heightfield version " + std::to_string(version));
    if (!Read(in.ReadInt32(), field->resolution) || !Read(in.ReadFloat(), field->sizeX) ||
        !Read(in.ReadFloat(), field->sizeY) || !Read(in.ReadFloat(), field->sizeZ) || !ReadCount(in, count, 4))
        return R::Fail("truncated heightfield asset");
    // The range test comes first, so a negative resolution is refused before the cast to unsigned.
    // The count must then be the square: a resolution of 3 needs 9 samples, or 36 bytes of
    // heights.
    if (field->resolution < 2 || field->resolution > 8193 ||
        static_cast<uint64_t>(field->resolution) * static_cast<uint64_t>(field->resolution) != count)
        return R::Fail("heightfield resolution does not match its samples");
    field->heights.resize(count);
    for (float& h : field->heights)
        (void)Read(in.ReadFloat(), h);
    if (!in.AtEnd())
        return R::Fail("heightfield asset has trailing bytes");
    return R::Ok(std::move(field));
}

// The text from texturePath is what DecodeMaterial later hands to textureAt, so the two callbacks
// have to agree on how a texture is named.
json AssetCodecs::EncodeMaterial(const Material& material,
                                 const std::function<std::string(const std::shared_ptr<Texture>&)>& texturePath)
{
    json node;
    node["name"] = material.GetName();
    node["shader"] = material.GetShaderName();
    node["renderQueue"] = material.GetRenderQueue();
    json floats = json::object(), colors = json::object(), textures = json::object();
    for (const auto& name : material.GetFloatNames())
        floats[name] = material.GetFloat(name);
    for (const auto& name : material.GetColorNames())
    {
        Color c = material.GetColor(name);
        colors[name] = json::array({c.r, c.g, c.b, c.a});
    }
    for (const auto& name : material.GetTextureNames())
    {
        auto texture = material.GetTexture(name);
        Vector2 scale = material.GetTextureScale(name), offset = material.GetTextureOffset(name);
        json slot;
        // Null marks a slot without a texture and is also written when no callback was given.
        // Scale and offset are stored either way.
        slot["texture"] = texture && texturePath ? json(texturePath(texture)) : json();
        slot["scale"] = json::array({scale.x, scale.y});
        slot["offset"] = json::array({offset.x, offset.y});
        textures[name] = std::move(slot);
    }
    node["floats"] = std::move(floats);
    node["colors"] = std::move(colors);
    node["textures"] = std::move(textures);
    node["keywords"] = material.GetKeywords();
    return node;
}

Result<std::shared_ptr<Material>> AssetCodecs::DecodeMaterial(
    const json& node, const std::function<std::shared_ptr<Texture>(const std::string&)>& textureAt)
{
    using R = Result<std::shared_ptr<Material>>;
    std::string shader;
    if (JsonFields::Read(node, "shader", shader) != JsonFields::ERead::Read)
        return R::Fail("material has no shader");
    std::string name;
    // A missing name is accepted and stays empty. The lookup in the error text relies on WrongType
    // meaning that the key is present, since operator[] on a const json requires an existing key.
    if (JsonFields::Read(node, "name", name) == JsonFields::ERead::WrongType)
        return R::Fail("material name is " + std::string(JsonFields::TypeName(node["name"])) + ", not a text");
    int queue = 0;
    const JsonFields::ERead queueRead = JsonFields::Read(node, "renderQueue", queue);
    if (queueRead == JsonFields::ERead::WrongType)
        return R::Fail("material " + name + ": the render queue is not a whole number");
    auto material = std::make_shared<Material>(shader);
    material->SetName(name);
    // Without a stored queue the setter is not called, so the material keeps the queue it was
    // constructed with instead of getting 0.
    if (queueRead == JsonFields::ERead::Read)
        material->SetRenderQueue(queue);
    // Properties of the wrong type are skipped; the material keeps the shader's defaults for them.
    std::size_t skipped = 0;
    // Converts an array of exactly n numbers, with n at most 4, the size of the local buffer. The
    // target is written only when all elements convert: if the second element of a scale fails,
    // the target keeps its 1, 1 and skipped grows by one.
    auto floatsOf = [&skipped](const json& v, float* out, std::size_t n) {
        bool ok = v.is_array() && v.size() == n;
        float values[4] = {};
        for (std::size_t i = 0; ok && i < n; ++i)
            ok = JsonFields::As(v[i], values[i]);
        if (!ok)
            ++skipped;
        else
            std::copy(values, values + n, out);
        return ok;
    };
    // A section that is absent or not an object is passed over without adding to skipped. The
    // sections below follow the same pattern, with keywords expected as an array.
    if (auto floats = node.find("floats"); floats != node.end() && floats->is_object())
    {
        for (auto it = floats->begin(); it != floats->end(); ++it)
        {
            float value = 0.0f;
            if (JsonFields::As(*it, value))
                material->SetFloat(it.key(), value);
            else
                ++skipped;
        }
    }
    if (auto colors = node.find("colors"); colors != node.end() && colors->is_object())
    {
        for (auto it = colors->begin(); it != colors->end(); ++it)
        {
            // Left unset on purpose of floatsOf, which fills it completely before it answers true.
            float c[4];
            if (floatsOf(*it, c, 4))
                material->SetColor(it.key(), Color(c[0], c[1], c[2], c[3]));
        }
    }
    if (auto textures = node.find("textures"); textures != node.end() && textures->is_object())
    {
        for (auto it = textures->begin(); it != textures->end(); ++it)
        {
            if (!it->is_object())
            {
                ++skipped;
                continue;
            }
            const json& slot = *it;
            std::string path;
            const JsonFields::ERead pathRead = JsonFields::Read(slot, "texture", path);
            // Calling an empty std::function throws, hence the test of textureAt. A null texture
            // is how EncodeMaterial writes an empty slot, so it does not count as skipped.
            if (pathRead == JsonFields::ERead::Read && textureAt)
                material->SetTexture(it.key(), textureAt(path));
            else if (pathRead == JsonFields::ERead::WrongType && !slot["texture"].is_null())
                ++skipped;
            // These values are applied when an entry is absent or malformed. A slot whose texture,
            // scale and offset are all of the wrong type adds 3 to skipped.
            float scale[2] = {1, 1}, offset[2] = {0, 0};
            if (slot.contains("scale"))
                floatsOf(slot["scale"], scale, 2);
            if (slot.contains("offset"))
                floatsOf(slot["offset"], offset, 2);
            material->SetTextureScale(it.key(), Vector2(scale[0], scale[1]));
            material->SetTextureOffset(it.key(), Vector2(offset[0], offset[1]));
        }
    }
    if (auto keywords = node.find("keywords"); keywords != node.end() && keywords->is_array())
    {
        for (const json& k : *keywords)
        {
            std::string keyword;
            if (JsonFields::As(k, keyword))
                material->EnableKeyword(keyword);
            else
                ++skipped;
        }
    }
    // One warning gives the total for the material, and the result is still Ok.
    if (skipped > 0)
        Log::Warning("material " + name + ": " + std::to_string(skipped) +
                     " properties of the wrong type were skipped");
    return R::Ok(std::move(material));
}

} // namespace korveld::engine
