#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/math/Bounds.h"
#include "engine/math/Vector4.h"
#include "engine/render/RenderTypes.h"
#include "engine/scene/Component.h"

namespace korveld::engine
{

class Material;
class Mesh;

/// Base of components that draw a mesh: the material slots (one per sub-mesh), shadow and
/// light-map settings and the world bounds. Disabled renderers (or renderers on inactive objects)
/// draw nothing.
///
/// Materials: the slots hold shared materials. GetMaterial() / GetMaterials() hand out this
/// renderer's own copies: the first call for a slot replaces its shared material by a copy, later
/// calls answer the same copy until another shared material is assigned to the slot. Copies are
/// owned by the renderer (released with it or when replaced).
class Renderer : public Component
{
public:
    ~Renderer() override;

    /// Shared material of slot 0, or none.
    std::shared_ptr<Material> GetSharedMaterial() const;
    /// Sets slot 0 (keeps the other slots; an empty list gets one slot).
    void SetSharedMaterial(std::shared_ptr<Material> material);
    const std::vector<std::shared_ptr<Material>>& GetSharedMaterials() const { return mMaterials; }
    void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);

    /// This renderer's own copy of slot 0 (made on first use); none when the slot is empty.
    std::shared_ptr<Material> GetMaterial();
    /// Own copies of every slot.
    std::vector<std::shared_ptr<Material>> GetMaterials();
    /// Whether slot index holds a copy made by this renderer.
    bool HasOwnCopy(int index) const;
    /// Assigns material to slot 0 as it is (no copy is made; it counts as this renderer's own).
    void SetMaterial(std::shared_ptr<Material> material);

    ShadowCastingMode GetShadowCastingMode() const { return mShadowCasting; }
    void SetShadowCastingMode(ShadowCastingMode mode) { mShadowCasting = mode; }
    bool GetReceiveShadows() const { return mReceiveShadows; }
    void SetReceiveShadows(bool receive) { mReceiveShadows = receive; }
    /// Light-map to sample; -1 = none.
    int GetLightmapIndex() const { return mLightmapIndex; }
    void SetLightmapIndex(int index) { mLightmapIndex = index; }
    /// Scale (xy) and offset (zw) applied to uv1 to address the light-map.
    const Vector4& GetLightmapScaleOffset() const { return mLightmapScaleOffset; }
    void SetLightmapScaleOffset(const Vector4& scaleOffset) { mLightmapScaleOffset = scaleOffset; }

    /// World-space box around the drawn mesh (the mesh bounds carried through the transform); a
    /// zero box at the object's position without a mesh.
    Bounds GetBounds() const;
    /// True while the renderer runs (enabled, object active).
    bool IsVisible() const { return IsActiveAndEnabled(); }

    /// The mesh drawn, or none.
    virtual const Mesh* GetDrawnMesh() const = 0;
    /// Adds this renderer's draws (one per sub-mesh with a material) to draws.
    virtual void AppendDraws(std::vector<DrawCall>& draws) const;
    /// Whether cameras may skip this renderer when its bounds lie outside their view.
    virtual bool CanBeCulled() const { return true; }

protected:
    Renderer() = default;
    Renderer(const Renderer& other);

    void OnEnable() override;
    void OnDisable() override;
    DrawCall MakeDraw(int subMesh, const Material* material) const;

private:
    std::vector<std::shared_ptr<Material>> mMaterials;
    /// Per slot: true when the slot holds this renderer's own copy.
    std::vector<bool> mOwnCopy;
    ShadowCastingMode mShadowCasting = ShadowCastingMode::On;
    bool mReceiveShadows = true;
    int mLightmapIndex = -1;
    Vector4 mLightmapScaleOffset{1.0f, 1.0f, 0.0f, 0.0f};
};

} // namespace korveld::engine
