#pragma once

// PathLib::CMetaLink: the link of a meta connection that has an action id.
// Path requests call its hooks: when a path is planned over it the agent
// keeps its path and the connection's group is disabled for other agents;
// when the agent reaches it the action id goes to the agent; when the path
// is released the group is enabled again.

#include "navigation/PathGraphRecords.h"

#include <cstdint>

namespace PathLib
{
    class CMetaConnectionList;

    class CMetaLink final : public CCustomLink
    {
    public:
        // Sets PRF_KEEP_PATH and PRF_CUSTOM_LINK_PENDING on the path data and
        // disables the connection's group. True.
        bool Reserve(CPathfindData* pathData) override;
        // Enables the connection's group. True.
        bool Release(CPathfindData* pathData) override;
        // Clears the recorded link, records the connection as held and fires
        // its action. True.
        bool Traverse(CPathfindData* pathData) override;

        // The list holding the connection (not owned; it outlives the link,
        // which lives in one of its node sets).
        CMetaConnectionList* list = nullptr;
        // The connection's record index; -1 until the node set sets it.
        int32_t metaConnection = -1;
    };
}
