#pragma once

// What the navigation fuzz targets share: one in-memory file system for the
// whole run (the harness gives no teardown hook), with every message and
// build warning swallowed. The navmesh build's log lives in memory too.

#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "navigation/Navmesh.h"

namespace navfuzz
{
    class CSilent : public PathLib::INavmeshWarningSink, public IMessageSink
    {
    public:
        void ShowWarning(const char*) override {}
        void OnMessage(const char*) override {}
    };

    struct SFuzzWorld
    {
        CSilent silent;
        CFileSystem fileSystem{"/nonexistent/corv-fuzz"};

        SFuzzWorld()
        {
            SetMessageSink(&silent);
            fileSystem.CreateVirtualFile(PathLib::CNavmesh::kErrorLogName, "", 0);
        }
    };
}
