/*
 * Resolves text paths to resources: each look-up turns its String into a CPath and asks the
 * matching manager.
 */
#include "program/SkinnedMeshServices.h"

#include "filesystem/Path.h"
#include "physics/HavokRes.h"
#include "resources/AnimSkinnedMeshRes.h"
#include "resources/ResourceManager.h"

CAnimSkinnedMeshRes* CSkinnedMeshServices::GetSkinnedMesh(const String& path) { return m_meshes.Get(CPath(path)); }

CHavokRes* CSkinnedMeshServices::GetKitAsset(const String& path) { return m_assets.Get(CPath(path)); }
