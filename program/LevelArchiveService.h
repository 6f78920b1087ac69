#pragma once
// The level-archive service of the application object over the installation
// emulation: registers the per-level archives with a file system; the rest
// does nothing, as the emulation does.

#include "app/PlayGoEmulation.h"
#include "app/SystemServices.h"

class CFileSystem;

class CLevelArchiveService : public ILevelArchiveService
{
public:
    // fileSystem: not owned, must outlive the service.
    explicit CLevelArchiveService(CFileSystem& fileSystem) : m_fileSystem(fileSystem) {}

    void RegisterLevelArchives() override;
    void Update() override { m_playGo.Update(); }
    void OnLoadingFinished() override { m_playGo.OnLoadingFinished(); }
    void Shutdown() override { m_playGo.Shutdown(); }

private:
    CFileSystem& m_fileSystem;
    CPlayGoEmulation m_playGo;
};
