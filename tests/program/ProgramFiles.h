#pragma once
// The program's file system over the current folder, installed for one test
// (destruction puts back the one it replaced).

#include "filesystem/FileSystem.h"

class ProgramFiles
{
public:
    ProgramFiles() : m_previous(GetFileSystem()) { SetFileSystem(&files); }
    ~ProgramFiles() { SetFileSystem(m_previous); }
    ProgramFiles(const ProgramFiles&) = delete;
    ProgramFiles& operator=(const ProgramFiles&) = delete;

    CFileSystem files{CFileSystem::GetCurrentFolder()};

private:
    CFileSystem* m_previous;
};
