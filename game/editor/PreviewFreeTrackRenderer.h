#pragma once

#include "engine/scene/Handle.h"
#include "game/course/FlagPair.h"
#include "game/course/TrackRenderer.h"
#include "game/editor/ISegmentRenderer.h"

#include <vector>

namespace korveld::engine
{
class GameObject;
}

namespace korveld
{

class SegmentPartRenderer;

/// Map-preview renderer of free-ride courses. A free-ride course has no line: it is a start anchor from which the
/// skier may ride anywhere downhill. The preview shows every slope segment of the area with the overlay's parts,
/// the segments reachable from the start anchor in the active colours and the others in the inactive or disabled
/// ones, a start symbol at the anchor and a finish symbol at every finish anchor, lying flat to be read from above.
/// Symbols grow with the reachable area so they stay readable on large areas. Its Look (template data) holds the
/// overlay's colours, border width and material, which also carries the focus values.
class PreviewFreeTrackRenderer : public TrackRenderer, public LookSegmentRenderer
{
public:
    KV_COMPONENT_CLONE(PreviewFreeTrackRenderer)

    /// Symbols are SymbolScale across up to this size of the reachable area, metres ...
    static constexpr float SYMBOL_SMALL_AREA = 1000.0f;
    /// ... and 5 × SymbolScale from this size on, linear in between.
    static constexpr float SYMBOL_LARGE_AREA = 4000.0f;
    static constexpr float SYMBOL_LARGE_FACTOR = 5.0f;

    /// Symbol templates (template data).
    const engine::GameObject* StartPrefab = nullptr;
    const engine::GameObject* FinishPrefab = nullptr;
    /// Base size of the symbols, metres.
    float SymbolScale = 50.0f;
    /// Height of the symbols above their anchors, metres.
    float SymbolVerticalRaise = 10.0f;

    PreviewFreeTrackRenderer() = default;
    ~PreviewFreeTrackRenderer() override;

    /// The base initialisation, then the search for the segments reachable from the start anchor (which leaves
    /// them active), the overlay parts of every segment, and the symbols. Fails before any overlay is built when
    /// the definition's start anchor is not a registered start position; without a segment manager it logs
    /// "segmentManager is null" and shows nothing.
    engine::Task<engine::Result<void>> Initialize(TrackDefinition* trackDefinition,
                                                  const WeatherSetting* weatherSettings,
                                                  ITerrainManager* terrainManager,
                                                  ISegmentManager* segmentManager) override;
    /// The active segments' box grown by the symbol size and clamped to the terrain sideways, from the terrain's
    /// lowest point to SymbolVerticalRaise + 1 m above its highest (margin 0 before Initialize has completed).
    engine::Bounds GetBounds() const override;
    void UpdateVisibility(const engine::Vector3&, const engine::Vector3&) override {}
    /// The base release, then the overlay parts and every symbol.
    void Release() override;
    bool IsValid() const override { return true; }
    std::vector<engine::Vector2> SelfIntersections() const override { return {}; }
    FlagPair* GetFlagPair(int) override { return nullptr; }
    /// As the editor overlay's SetFocus, on this renderer's material.
    void SetFocus(const engine::Vector2& position, float innerRadius, float outerRadius);

    /// Size of the symbols for a reachable area `extent` metres across.
    float SymbolSizeFor(float extent) const;

    const std::vector<engine::Handle<SegmentPartRenderer>>& Parts() const { return mSegmentPartRenderers; }
    engine::GameObject* StartSymbol() const { return mStartSymbol.Get(); }
    const std::vector<engine::Handle<engine::GameObject>>& FinishSymbols() const { return mFinishSymbols; }
    float BoundsBorder() const { return mBoundsBorder; }

protected:
    PreviewFreeTrackRenderer(const PreviewFreeTrackRenderer& other);

private:
    /// A copy of `prefab` under this renderer lying flat at `anchor` (raised) moved half its size towards -z.
    engine::GameObject* PlaceSymbol(const engine::GameObject& prefab, const engine::Vector3& anchor, float size);

    std::vector<engine::Handle<SegmentPartRenderer>> mSegmentPartRenderers;
    engine::Handle<engine::GameObject> mStartSymbol;
    std::vector<engine::Handle<engine::GameObject>> mFinishSymbols;
    float mBoundsBorder = 0.0f;
};

} // namespace korveld
