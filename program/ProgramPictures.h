#pragma once
// The program's pictures: the window icon and the four arrow cursor bitmaps
// (for viewport heights below 768, below 1024, below 1200, and 1200 or
// more; black is their key colour), read from data/ui/ (made by
// tools/cursors) through the file system at program entry. The icon goes to
// the application object; the UI builds its arrow from the bitmaps. A
// missing or damaged picture is reported once through the message sink and
// left out. Main thread.

#include "platform/win/BitmapFile.h"
#include "platform/win/WinTypes.h"

class CFileSystem;
class CReportWriter;
class CSystem;

class CProgramPictures
{
public:
    static constexpr int kArrowCount = 4;

    // None is owned; each must outlive the object.
    CProgramPictures(CFileSystem& fileSystem, CSystem& system);
    // Destroys the icon it made.
    ~CProgramPictures();
    CProgramPictures(const CProgramPictures&) = delete;
    CProgramPictures& operator=(const CProgramPictures&) = delete;

    // Reads the pictures and hands the icon to the application object.
    void Load();

    win::HICON GetIcon() const { return m_icon; }
    // The arrow bitmap (0 to 3) as read; empty when it is missing.
    const win::SBitmapPixels& GetArrow(int index) const { return m_arrows[index]; }
    void Report(CReportWriter& out) const;

private:
    bool Read(const char* name, win::SBitmapPixels& pixels);

    CFileSystem& m_fileSystem;
    CSystem& m_system;
    win::SBitmapPixels m_arrows[kArrowCount];
    win::HICON m_icon = nullptr;
};
