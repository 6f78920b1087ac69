#pragma once
// The program's pictures: the window icon and the four arrow cursor bitmaps
// (for viewport heights below 768, below 1024, below 1200, and 1200 or
// more), read from data/ui/ (made by tools/cursors) through the file system
// and made into an icon and a cursor by the window layer. A missing or
// damaged picture is reported once through the message sink and left out.
//
// Until the UI forms manager exists this object stands in for its one part
// the window needs: UpdateDefaultCursor builds the arrow for the current
// viewport height (black pixels transparent, hot spot at the tip) and makes
// it the application's and the system's cursor. Main thread.

#include "app/SystemServices.h"
#include "platform/win/BitmapFile.h"
#include "platform/win/WinTypes.h"

class CFileSystem;
class CReportWriter;
class CSystem;

class CProgramPictures : public IUIService
{
public:
    static constexpr int kArrowCount = 4;

    // None is owned; each must outlive the object.
    CProgramPictures(CFileSystem& fileSystem, CSystem& system, IRendererService& renderer);
    // Destroys the icon and the cursor it made.
    ~CProgramPictures() override;
    CProgramPictures(const CProgramPictures&) = delete;
    CProgramPictures& operator=(const CProgramPictures&) = delete;

    // Reads the pictures and hands the icon to the application object.
    void Load();
    void UpdateDefaultCursor() override;
    // The arrow bitmap for a viewport height.
    static int ArrowForHeight(int height);

    win::HICON GetIcon() const { return m_icon; }
    win::HCURSOR GetCursor() const { return m_cursor; }
    // The arrow the cursor was built from (-1: none yet) and its pixels.
    int GetCursorArrow() const { return m_cursorArrow; }
    const win::SBitmapPixels& GetArrow(int index) const { return m_arrows[index]; }
    void Report(CReportWriter& out) const;

private:
    bool Read(const char* name, win::SBitmapPixels& pixels);

    CFileSystem& m_fileSystem;
    CSystem& m_system;
    IRendererService& m_renderer;
    win::SBitmapPixels m_arrows[kArrowCount];
    win::HICON m_icon = nullptr;
    win::HCURSOR m_cursor = nullptr;
    int m_cursorArrow = -1;
};
