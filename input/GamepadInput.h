#pragma once
// CGamepadInput: the one XInput pad (user 0). Once per frame it reads the
// pad, turns its buttons into engine key events while a menu page is open
// and into console lines, script calls and action buttons during play,
// computes the look output with aim assist, drives the two motors from two
// fading vibration slots and answers state queries. What each button does
// is fixed here, chosen among a few layouts by the s_pad_layout_* variables.
//
// Threads: only the main thread runs Update (and reads the device); after
// each reading it publishes the raw current and previous states, which
// IsButtonDown reads under a small lock, so the loading thread may ask for
// buttons while the main thread updates. Update called from any other
// thread than the one that ran Init does nothing.

#include "core/AVLtree.h"
#include "core/UniString.h"
#include "core/Vec3.h"
#include "input/InputServices.h"

#include <cstdint>
#include <mutex>
#include <thread>

class CInputBindings;
class CMouseInput;

enum EGamepadButton : uint32_t
{
    PAD_START = 0x1,
    PAD_BACK = 0x2,
    PAD_A = 0x4,
    PAD_B = 0x8,
    PAD_X = 0x10,
    PAD_Y = 0x20,
    PAD_DPAD_UP = 0x40,
    PAD_DPAD_DOWN = 0x80,
    PAD_DPAD_LEFT = 0x100,
    PAD_DPAD_RIGHT = 0x200,
    PAD_LEFT_THUMB = 0x400,
    PAD_RIGHT_THUMB = 0x800,
    PAD_LEFT_SHOULDER = 0x1000,
    PAD_RIGHT_SHOULDER = 0x2000,
    PAD_LEFT_TRIGGER = 0x4000,
    PAD_RIGHT_TRIGGER = 0x8000,
};

struct SGamepadState
{
    uint32_t buttons = 0;
    float leftX = 0.0f;
    float leftY = 0.0f;
    float rightX = 0.0f;
    float rightY = 0.0f;
    float leftTrigger = 0.0f;
    float rightTrigger = 0.0f;
    uint8_t connected = 0;

    bool operator==(const SGamepadState& other) const = default;
};

class CGamepadInput
{
public:
    static constexpr float STICK_DEAD_ZONE = 0.23953979f;
    static constexpr float STICK_SCALE = 1.3149931f;
    static constexpr float TRIGGER_THRESHOLD = 0.117647059f;
    static constexpr float TRIGGER_SCALE = 1.13333333f;

    struct CState
    {
        int32_t key = 0;
        bool pressedInMenu = false;
        bool down = false;
    };

    struct SVibrationSlot
    {
        float low = 0.0f;
        float high = 0.0f;
        float rate = 0.0f;
        float remaining = 0.0f;
    };

    CGamepadInput() = default;
    CGamepadInput(const CGamepadInput&) = delete;
    CGamepadInput& operator=(const CGamepadInput&) = delete;

    void SetServices(const SInputServices& services) { m_services = services.Resolved(); }
    void SetDevices(CInputBindings* bindings, CMouseInput* mouse, ILookCurve* curve);

    // Reads the pad once (forced), loads the look curve from s_pad_look_curve
    // and follows its changes. The calling thread becomes the pad's thread.
    void Init();
    void Shutdown();
    void Update(bool force);
    void Poll(SGamepadState& out, bool force);
    void SetVibration(int32_t slot, float low, float high, float duration);
    void ApplyVibration(float low, float high);
    void SendMotorSpeeds(float low, float high);
    void StopVibration();
    // Any thread: a mask bit set in the current (which 0) or previous (1)
    // published state.
    bool IsButtonDown(uint32_t mask, int32_t which) const;
    bool IsActionActive(int32_t action) const;
    void Reset();
    bool IsAutoAimAllowed();
    bool IsConnected() const { return m_connected; }

    void GetLookOutput(float& yaw, float& pitch) const
    {
        yaw = m_lookYaw;
        pitch = m_lookPitch;
    }
    const Vec3& GetMovementVector() const { return m_movement; }
    const SGamepadState& GetCurrentState() const { return m_current; }
    const SVibrationSlot& GetVibrationSlot(int32_t slot) const { return m_slots[slot & 1]; }

    // value <- sign(value) * sensitivity * speed * delta * curve(|value|).
    static void ApplyLookCurve(float& value, float sensitivity, float speed, float delta, ILookCurve& curve);

    // The pad prompt of a button picture: "<BTN" n ">", the filler U+00AC
    // ui_pad_icon_spaces times, "</BTN>".
    static UniString MakeGlyphText(int32_t glyph);
    // Sets the pad prompts of the key placeholders.
    static void FillKeyPlaceholders(TMap<UniString, UniString>& map);

private:
    void ClickKey(int32_t key);
    void MapButtonToKey(uint32_t bit, int32_t key, bool click, bool menu);
    void ReleaseAll();
    void MenuUpdate(float now);
    void GameplayUpdate();
    void UpdateLook(float lookX, float lookY, float now, float delta);
    void UpdateAimAssist(float now, float delta);
    void UpdateMovementActions(float x, float y);
    void UpdateVibration(bool wheelOpen);
    void Run(const char* line, int32_t mode = 1);
    bool Pressed(uint32_t bit) const;
    bool Released(uint32_t bit) const;
    bool FirstShoulderIsLeft() const;
    bool PrimaryTriggerIsLeft() const;
    void Publish();
    static void OnLookCurveChanged(String name, class CVar* variable);

    SInputServices m_services = SInputServices().Resolved();
    CInputBindings* m_bindings = nullptr;
    CMouseInput* m_mouse = nullptr;
    ILookCurve* m_curve = nullptr;
    std::thread::id m_thread;

    uint32_t m_userIndex = 0;
    bool m_connected = false;
    SGamepadState m_current;
    SGamepadState m_previous;
    float m_horizontalStepTime = 0.0f;
    float m_verticalStepTime = 0.0f;
    float m_pageStepTime = 0.0f;
    float m_menuTriggerLatch[2] = {};
    bool m_anyButton = false;
    float m_wheelInput[2] = {};
    SVibrationSlot m_slots[2];
    TMap<uint32_t, CState> m_buttonMap;
    Vec3 m_movement;
    float m_lookYaw = 0.0f;
    float m_lookPitch = 0.0f;
    float m_primaryTrigger = 0.0f;
    float m_secondaryPressed = 0.0f;
    float m_lastOnEnemy = 0.0f;
    float m_fullDeflectionStart = 0.0f;
    bool m_fullDeflection = false;

    mutable std::mutex m_snapshotLock;
    SGamepadState m_snapshotCurrent;
    SGamepadState m_snapshotPrevious;
};

// Sends zero motor speeds to the pad that registered with Init when it is
// connected. Main thread, outside the crash handler: the device layer may not
// be called there, and the motors stop by themselves within a second because
// every request is sent with a short duration.
void StopPadVibration();
