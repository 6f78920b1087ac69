/*
 * Samples a text snapshot at intervals of game time and appends it to a file that follows the
 * current level. Update decides when to write, WriteRecord picks the file, and WriteLine does the
 * formatting; a changed level name closes one file and opens the next. Recording and camera
 * parking share one state field, so parking first stops a recording.
 */
#include "app/Recorder.h"

#include "console/definitions/SystemVars.h"
#include "filesystem/FileSystem.h"

CRecorder::CRecorder(CFileSystem& files, IRecorderServices& services) : m_files(files), m_services(services) {}

CRecorder::~CRecorder()
{
    CloseFile();
}

// Works byte by byte: "lvl 1/a" becomes "lvl_1_a", a non-ASCII UTF-8 letter becomes one underscore
// per byte, and ".." ends up as "_..".
String CRecorder::MakeSafeFileName(const String& levelName)
{
    std::string out;
    for (const char* p = levelName.GetText(); *p != '\0'; ++p)
    {
        const char c = *p;
        const bool safe = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                          c == '.' || c == '-';
        out += safe ? c : '_';
    }
    // Dots alone would still name the folder itself or its parent.
    if (out.empty() || out.find_first_not_of('.') == std::string::npos)
        out.insert(out.begin(), '_');
    return String(out.c_str());
}

void CRecorder::Enable(bool enable)
{
    const uint32_t state = enable ? STATE_RECORDING : STATE_OFF;
    if (state == m_state)
        return;
    // Stop acts only in the recording state, so it must run before m_state is overwritten.
    if (!enable)
        Stop();
    m_state = state;
}

void CRecorder::CloseFile()
{
    m_writer = FileWriterPtr();
    m_fileName = String();
}

void CRecorder::Update()
{
    if (m_state != STATE_RECORDING)
        return;
    const float now = m_services.GetGameTime();
    // After a Stop the last time is -1, so with a frequency of 5 and a game time of 10 the first
    // record is due at once and the next at 15.
    if (now - m_lastWriteTime < s_recorder_freq.GetFloat())
        return;
    m_lastWriteTime = now;
    if (m_services.HasArea())
    {
        WriteRecord();
        return;
    }
    // Clearing the name makes a later return to the same level open a new file.
    if (!m_levelName.IsEmpty())
    {
        m_levelName = String();
        CloseFile();
    }
}

void CRecorder::WriteLine(float time, const String& data, const String* mapState)
{
    ++m_recordsWritten;
    if (mapState != nullptr)
        m_writer->Printf("t=%.3f;%s;map_state=%s\n", double(time), data.GetText(), mapState->GetText());
    else
        m_writer->Printf("t=%.3f;%s\n", double(time), data.GetText());
}

void CRecorder::WriteRecord()
{
    const String level = m_services.GetCurrentLevelName();
    if (level != m_levelName)
    {
        // Stored before the file is opened, so a failed open is not tried again until the level
        // name changes or is cleared.
        m_levelName = level;
        CloseFile();
        const time_t now = m_services.GetWallClock();
        struct tm local = {};
        localtime_r(&now, &local);
        char start[64];
        strftime(start, sizeof(start), "%Y-%m-%d_%H-%M-%S", &local);
        m_files.CreateDirectories(String("recordings"));
        m_fileName = String::Format("recordings/r_%s_%s.rec", MakeSafeFileName(level).GetText(), start);
        FileWriterPtr writer = m_files.OpenWrite(m_fileName);
        if (writer->IsOpen())
        {
            m_writer = writer;
            ++m_filesOpened;
            m_lastFileName = m_fileName;
            m_writer->Printf("%s\n%s\n", start, level.GetText());
            String data;
            if (m_services.GetRecordingData(data))
            {
                const String mapState = m_services.GetCurrentMapStateName();
                WriteLine(m_lastWriteTime, data, &mapState);
            }
        }
    }
    // Reached on the opening call too, so a new file gets the map-state record and then a plain
    // one with the same time.
    if (!m_writer.IsNull())
    {
        String data;
        if (m_services.GetRecordingData(data))
            WriteLine(m_lastWriteTime, data, nullptr);
    }
}

void CRecorder::RequestRecordingSave()
{
    if (m_state == STATE_RECORDING)
        WriteRecord();
}

// Leaves m_lastWriteTime alone, so these extra lines do not shift the regular interval.
void CRecorder::MapStateChanged(const String& mapState)
{
    if (m_writer.IsNull())
        return;
    String data;
    if (m_services.GetRecordingData(data))
        WriteLine(m_services.GetGameTime(), data, &mapState);
}

void CRecorder::Stop()
{
    if (m_state != STATE_RECORDING)
        return;
    m_lastWriteTime = -1.0f;
    m_levelName = String();
    CloseFile();
    m_state = STATE_OFF;
}

void CRecorder::SetCameraParked(bool parked)
{
    Stop();
    const uint32_t state = parked ? STATE_CAMERA_PARKED : STATE_OFF;
    if (state == m_state)
        return;
    m_state = state;
    if (parked)
    {
        SCameraPlacement placement;
        if (m_services.GetCameraPlacement(placement))
        {
            m_savedCamera = placement;
            m_services.SetCameraPlacement(SCameraPlacement());
        }
        m_parkTime = m_services.GetGameTime();
        return;
    }
    // Reached only from the parked state: Stop leaves either off or parked, and off has returned
    // above.
    m_services.SetCameraPlacement(m_savedCamera);
    m_savedCamera.parent = -1;
    m_savedSecond = -1;
}
