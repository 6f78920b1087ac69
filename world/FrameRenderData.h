#pragma once
// SFrameRenderData: what an entity's AddRenderItem draws into — the record
// list of the frame being prepared that the caller is filling. The caller
// makes one for each list it fills (each gather job has its own list), so
// an entity writes only to the list of the thread it is called on.

class CRenderList;

struct SFrameRenderData
{
    CRenderList& list;
};
