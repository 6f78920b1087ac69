#pragma once
// CRecorder: the gameplay recorder. While switched on (s_recorder_enable)
// and a level runs, it writes one line every s_recorder_freq seconds of game
// time with the scripts' snapshot (qm_User.GetRecordingData, written as it
// comes), plus a line at every map-state change, into one file per level
// visit: "recordings/r_<level>_<start time>.rec". The file opens at the
// first write of a visit and closes when the level is left (no area), when
// the recorder stops, or when the next visit opens its own.
//
// The level name in the file name is made safe: every character outside
// [A-Za-z0-9_.-] becomes '_', so a level name from a mod cannot place the
// file outside "recordings"; the header keeps the name as the scripts gave
// it.
//
// What it asks the scripts, the world and the clock goes through
// IRecorderServices. Main thread only. The application object owns one.

#include "app/SystemServices.h"
#include "core/String.h"
#include "filesystem/FileWriterContainer.h"

#include <cstdint>
#include <ctime>

class CFileSystem;

// Where the active camera sits in the transform hierarchy.
struct SCameraPlacement
{
    int32_t parent = -1;
    float position[3] = {0.0f, 0.0f, 0.0f};
    float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

class IRecorderServices
{
public:
    virtual ~IRecorderServices() = default;
    // The frame clock's accumulated game time in seconds.
    virtual float GetGameTime() { return 0.0f; }
    // q_World.GetArea() returned a value: a level is loaded.
    virtual bool HasArea() { return false; }
    // q_Templates.GetCurrentLevelName().
    virtual String GetCurrentLevelName() { return String(); }
    // qm_User.GetRecordingData(): false when it returned null.
    virtual bool GetRecordingData(String& data) { return false; }
    // Name of the world's current map state.
    virtual String GetCurrentMapStateName() { return String(); }
    // Now, for the start time (formatted as local time).
    virtual time_t GetWallClock() { return time(nullptr); }
    // The world's active camera; false when there is none.
    virtual bool GetCameraPlacement(SCameraPlacement& placement) { return false; }
    virtual void SetCameraPlacement(const SCameraPlacement& placement) {}
};

class CRecorder : public IRecorderService
{
public:
    enum EState : uint32_t
    {
        STATE_OFF = 0,
        STATE_RECORDING = 1,
        STATE_CAMERA_PARKED = 2,
    };

    // files and services are not owned and must outlive the recorder.
    CRecorder(CFileSystem& files, IRecorderServices& services);
    ~CRecorder() override;
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    // On: state 1 (no file yet; the first write opens one). Off: stops a
    // recording, state 0. Nothing when the state is already that.
    void Enable(bool enable);
    // Every frame (from the press-any-key screen on): in state 1, once
    // s_recorder_freq seconds of game time have passed since the last
    // write, writes a record, or ends the file when no level is loaded.
    void Update();
    // The frame tick's call.
    void Tick() override { Update(); }
    // Writes a record now (RequestRecordingSave, and Update): a new level
    // visit first opens its file with the header and a record with the map
    // state; then a plain record. Failure to create the file skips the
    // visit's records.
    void WriteRecord();
    // The scripts' RequestRecordingSave: WriteRecord now, in state 1 only.
    void RequestRecordingSave();
    // A map-state change: a record with the given name when a file is open.
    void MapStateChanged(const String& mapState);
    // In state 1: closes the file and switches off.
    void Stop();
    // Stops any recording, then parks (state 2: the camera detached at the
    // origin) or unparks (state 0: the camera put back).
    void SetCameraParked(bool parked);

    uint32_t GetState() const { return m_state; }
    const String& GetFileName() const { return m_fileName; }
    const String& GetLevelName() const { return m_levelName; }
    bool IsFileOpen() const { return !m_writer.IsNull(); }
    // Since construction: the recording files opened, the record lines
    // written, and the name of the last file opened (empty before one).
    uint32_t GetFilesOpened() const { return m_filesOpened; }
    uint32_t GetRecordsWritten() const { return m_recordsWritten; }
    const String& GetLastFileName() const { return m_lastFileName; }

    // The file name's level part: characters outside [A-Za-z0-9_.-] become
    // '_'; an empty name becomes "_".
    static String MakeSafeFileName(const String& levelName);

private:
    void CloseFile();
    void WriteLine(float time, const String& data, const String* mapState);

    CFileSystem& m_files;
    IRecorderServices& m_services;
    uint32_t m_state = STATE_OFF;
    String m_fileName;
    FileWriterPtr m_writer;
    String m_levelName;
    float m_lastWriteTime = -1.0f;
    SCameraPlacement m_savedCamera;
    int32_t m_savedSecond = -1;
    float m_parkTime = 0.0f;
    uint32_t m_filesOpened = 0;
    uint32_t m_recordsWritten = 0;
    String m_lastFileName;
};
