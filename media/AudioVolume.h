#pragma once
// CAudioVolume: a prism placed by the level scripts (a polygon in x and y
// with a floor and a ceiling) whose sounds are heard at the listener's own
// place from inside, from the nearest open edge from outside, or from the
// floor or ceiling straight below or above. Entering it can switch the
// world reverb to a preset and leaving it can restore the one before. Its
// sounds start when the listener comes within range and stop when the
// listener leaves it.
//
// It registers with its engine at construction and leaves it at
// destruction (the scripts' Create and Destroy); it owns its trigger and
// its sounds. Values from scripts that are not finite are refused with a
// warning and change nothing. Threads: as the engine's.

#include "core/Vec3.h"
#include "world/Trigger.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CSoundEngine;
class CSoundInstance;

// The audio volume's prism: a trigger with nothing of its own.
class CAudioTrigger : public CTrigger
{
};

class CAudioVolume
{
public:
    // A new volume with a trigger of that height (0 for a height that is
    // not finite), registered with the engine, which must outlive it or hand
    // it over to the next engine.
    CAudioVolume(CSoundEngine& engine, float height);
    // Unregisters, destroys the sounds and, when the listener was inside,
    // requests a blend to the off reverb.
    ~CAudioVolume();
    CAudioVolume(const CAudioVolume&) = delete;
    CAudioVolume& operator=(const CAudioVolume&) = delete;

    // A polygon point; edgeValue belongs to the edge from this point to the
    // next (below 0.0000001 open, otherwise a wall). False, nothing changed,
    // for a value that is not finite.
    bool AddPoint(float x, float y, float z, float edgeValue);
    // Takes the sound (its owner from now on); null is ignored.
    void AddSound(CSoundInstance* sound);
    bool IsInside(float x, float y, float z) const;
    void RemoveAllSounds();
    void SetReverb(const std::string& preset, int32_t room, bool restoreOnExit);
    void SetVolume(float volume);
    // Has no effect.
    void SetManualOcclusion(float value) {}
    // Stored only; nothing reads it.
    void SetManualOccludeTopAndBottom(float value) { m_manualTopBottom = value; }
    // Play on every sound.
    void Restart();

    // The engine's per-frame step with the listener's position.
    void UpdateAudioVolume(const Vec3& listener);
    // The engine it belongs to (null between two engines of a restart).
    void SetEngine(CSoundEngine* engine) { m_engine = engine; }

    const CAudioTrigger* GetTrigger() const { return m_trigger.get(); }
    const Vec3& GetRangeMin() const { return m_rangeMin; }
    const Vec3& GetRangeMax() const { return m_rangeMax; }
    float GetRange() const { return m_range; }
    const std::vector<CSoundInstance*>& GetSounds() const { return m_sounds; }
    bool IsListenerInRange() const { return m_insideRange; }
    bool IsListenerInside() const { return m_insidePolygon; }
    const std::string& GetPresetName() const { return m_presetName; }
    float GetManualOccludeTopAndBottom() const { return m_manualTopBottom; }

private:
    void GrowRange(float by);
    // The nearest point of an open edge in x and y; false when none is
    // within reach.
    bool NearestOpenEdgePoint(const Vec3& p, float& x, float& y) const;

    CSoundEngine* m_engine;
    std::vector<float> m_edgeValues;
    std::vector<CSoundInstance*> m_sounds;
    std::unique_ptr<CAudioTrigger> m_trigger;
    Vec3 m_rangeMin;
    Vec3 m_rangeMax;
    float m_range = 10.0f;
    float m_manualTopBottom = 0.0f;
    bool m_reverbPending = false;
    bool m_restoreOnExit = false;
    std::string m_presetName;
    std::string m_savedPresetName;
    int32_t m_savedRoom = -10000;
    int32_t m_room = 0;
    bool m_insideRange = false;
    bool m_insidePolygon = false;
    bool m_soundsAdded = false;
};
