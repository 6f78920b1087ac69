#include "program/ProgramPictures.h"

#include "app/System.h"
#include "core/DynArray.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "platform/win/WinApi.h"
#include "program/ProgramReport.h"

#include <string>

CProgramPictures::CProgramPictures(CFileSystem& fileSystem, CSystem& system, IRendererService& renderer)
    : m_fileSystem(fileSystem), m_system(system), m_renderer(renderer)
{
}

CProgramPictures::~CProgramPictures()
{
    if (m_system.GetCurrentCursor() == m_cursor)
        m_system.SetCurrentCursor(nullptr);
    if (m_system.GetIcon() == m_icon)
        m_system.SetIcon(nullptr);
    if (m_cursor != nullptr)
        win::DestroyCursor(m_cursor);
    if (m_icon != nullptr)
        win::DestroyIcon(m_icon);
}

bool CProgramPictures::Read(const char* name, win::SBitmapPixels& pixels)
{
    const String path = String("data\\ui\\") + name;
    TDynArray<uint8_t> bytes;
    std::string reason = "missing";
    if (m_fileSystem.ReadFileToArray(path, bytes) &&
        win::ReadBitmapFile(bytes.Data(), bytes.Count() - 1, pixels, reason))
        return true;
    ReportMessage("Picture \"%s/data/ui/%s\" is not used: %s", std::string(m_fileSystem.GetOsRootFolder().GetText()).c_str(),
                  name, reason.c_str());
    return false;
}

void CProgramPictures::Load()
{
    win::SBitmapPixels icon;
    if (Read("icon.bmp", icon))
    {
        m_icon = win::CreateIconFromPixels(icon.width, icon.height, icon.rgba.data());
        m_system.SetIcon(m_icon);
    }
    for (int i = 0; i < kArrowCount; ++i)
    {
        const std::string name = "arrow_" + std::to_string(i) + ".bmp";
        if (Read(name.c_str(), m_arrows[i]))
            for (uint32_t& pixel : m_arrows[i].rgba)
                if ((pixel & 0x00FFFFFFu) == 0)
                    pixel = 0;
    }
}

int CProgramPictures::ArrowForHeight(int height)
{
    return height < 768 ? 0 : height < 1024 ? 1 : height < 1200 ? 2 : 3;
}

void CProgramPictures::UpdateDefaultCursor()
{
    const int arrow = ArrowForHeight(m_renderer.GetRenderHeight());
    const win::SBitmapPixels& pixels = m_arrows[arrow];
    if (pixels.rgba.empty())
        return;
    win::HCURSOR cursor = win::CreateCursorFromPixels(pixels.width, pixels.height, 0, 0, pixels.rgba.data());
    if (cursor == nullptr)
        return;
    if (m_cursor != nullptr)
        win::DestroyCursor(m_cursor);
    m_cursor = cursor;
    m_cursorArrow = arrow;
    m_system.SetCurrentCursor(cursor);
    win::SetCursor(cursor);
}

void CProgramPictures::Report(CReportWriter& out) const
{
    int arrows = 0;
    for (const win::SBitmapPixels& pixels : m_arrows)
        arrows += pixels.rgba.empty() ? 0 : 1;
    out.Line("icon %s, arrow bitmaps %d, arrow cursor %d (%d pixels)", m_icon != nullptr ? "made" : "none", arrows,
             m_cursorArrow, m_cursorArrow >= 0 ? m_arrows[m_cursorArrow].height : 0);
}
