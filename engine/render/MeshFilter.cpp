/*
 * Keeps one mesh pointer that starts out shared; the first GetMesh call replaces it with a private
 * copy, which GetSharedMesh then returns too.
 */
#include "engine/render/MeshFilter.h"

#include "engine/render/Mesh.h"

namespace korveld::engine
{

void MeshFilter::SetSharedMesh(std::shared_ptr<Mesh> mesh)
{
    mMesh = std::move(mesh);
    mOwnCopy = false;
}

std::shared_ptr<Mesh> MeshFilter::GetMesh()
{
    if (mMesh && !mOwnCopy)
    {
        auto copy = std::make_shared<Mesh>(*mMesh);
        copy->SetName(mMesh->GetName() + " Instance");
        mMesh = std::move(copy);
        mOwnCopy = true;
    }
    return mMesh;
}

} // namespace korveld::engine
