#pragma once

#include "engine/math/Color.h"
#include "engine/math/Vector3.h"

#include <memory>
#include <string>
#include <vector>

namespace korveld::engine
{
class Mesh;
class Texture2D;
} // namespace korveld::engine

namespace korveld::content
{

/// The billboard atlas the tree and crowd renderers read, painted on the CPU so the content build needs no GPU and
/// gives the same bytes everywhere. Tile i sits at column i mod tilesX, row i div tilesX (rows from the bottom);
/// each tile holds the front view (seen from -z, x to the right) in its left half and the side view (seen from +x,
/// z to the right) in its right half. A view spans the model's box [-size.x/2, size.x/2] (or z) × [0, size.y], the
/// rectangle its billboard quad covers.
class BillboardAtlas
{
public:
    /// Pixels per view: viewWidth × viewHeight; the atlas is 2 viewWidth tilesX × viewHeight tilesY.
    BillboardAtlas(int tilesX, int tilesY, int viewWidth, int viewHeight);

    /// Paints `mesh` into tile `tile`, flat shaded from a light above and in front, coloured by its vertex colours.
    void PaintTile(int tile, const engine::Mesh& mesh, const engine::Vector3& size);
    /// The atlas: covered pixels opaque, the others transparent with the colour of the nearest covered pixel in
    /// their row (so filtering never bleeds black into the edges).
    std::shared_ptr<engine::Texture2D> Finish(const std::string& name) const;

    int Width() const { return mWidth; }
    int Height() const { return mHeight; }

private:
    /// Paints one view of the mesh into the pixel rectangle at (x0, y0).
    void PaintView(const engine::Mesh& mesh, const engine::Vector3& size, bool side, int x0, int y0);

    int mTilesX;
    int mViewWidth;
    int mViewHeight;
    int mWidth;
    int mHeight;
    /// Supersampled colour (alpha = coverage) and depth, SUPERSAMPLE² samples per pixel.
    std::vector<engine::Color> mSamples;
};

} // namespace korveld::content
