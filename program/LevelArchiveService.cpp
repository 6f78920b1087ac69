/*
 * Passes the file system given at construction on to the installation emulation.
 */
#include "program/LevelArchiveService.h"

void CLevelArchiveService::RegisterLevelArchives()
{
    m_playGo.RegisterLevelArchives(m_fileSystem);
}
