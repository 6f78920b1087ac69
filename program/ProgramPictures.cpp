/*
 * Reads bitmaps through the file system, makes the window icon from one and keeps the others as
 * pixels for the UI's cursors.
 */
#include "program/ProgramPictures.h"

#include "app/System.h"
#include "core/DynArray.h"
#include "core/MessageSink.h"
#include "filesystem/FileSystem.h"
#include "platform/win/WinApi.h"
#include "program/ProgramReport.h"

#include <string>

CProgramPictures::CProgramPictures(CFileSystem& fileSystem, CSystem& system)
    : m_fileSystem(fileSystem), m_system(system)
{
}

CProgramPictures::~CProgramPictures()
{
    // Clears the application's icon only if it is still this one, and does so before DestroyIcon
    // so that no destroyed handle stays in use there.
    if (m_system.GetIcon() == m_icon)
        m_system.SetIcon(nullptr);
    if (m_icon != nullptr)
        win::DestroyIcon(m_icon);
}

bool CProgramPictures::Read(const char* name, win::SBitmapPixels& pixels)
{
    const String path = String("data\\ui\\") + name;
    TDynArray<uint8_t> bytes;
    // Set beforehand because a failed file read skips ReadBitmapFile, and this text is then what
    // gets reported.
    std::string reason = m_fileSystem.FileExists(path) ? "the file is empty" : "missing";
    if (m_fileSystem.ReadFileToArray(path, bytes) &&
        win::ReadBitmapFile(bytes.Data(), bytes.Count() - 1, pixels, reason))
        return true;
    ReportMessage("Picture \"%s\" is not used: %s", ShownFilePath(path.GetText()).c_str(), reason.c_str());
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
    // A failed read does not stop the loop, and the number in the name is the GetArrow index:
    // arrow_2.bmp fills slot 2.
    for (int i = 0; i < kArrowCount; ++i)
    {
        const std::string name = "arrow_" + std::to_string(i) + ".bmp";
        Read(name.c_str(), m_arrows[i]);
    }
}

void CProgramPictures::Report(CReportWriter& out) const
{
    int arrows = 0;
    for (const win::SBitmapPixels& pixels : m_arrows)
        arrows += pixels.rgba.empty() ? 0 : 1;
    out.Line("icon %s, arrow bitmaps %d", m_icon != nullptr ? "made" : "none", arrows);
}
