#pragma once
// The water generator's script calls in the running program: a wave crest
// passing a water particle asks the running area for a splash there
// (q_World.qm_Area.SpawnWaveParticle), and one passing a custom particle
// wakes the script object of its id (GetById, then Activate when IsActive
// answers false). A function the scripts lack is not called, so a level
// without these hooks runs quietly. Main thread, while the scripts run.

#include "render/draw/WaterGenerator.h"

#include <cstdint>

class CScriptSystem;

class CWaterScripts final : public IWaterScripts
{
public:
    // scripts: not owned, must outlive this object.
    explicit CWaterScripts(CScriptSystem& scripts) : m_scripts(scripts) {}

    void SpawnWaveParticle(float x, float y, float z) override;
    void ActivateById(int32_t id) override;

    // Splashes asked of the area and objects activated, for the report.
    uint32_t GetSplashes() const { return m_splashes; }
    uint32_t GetActivations() const { return m_activations; }

private:
    CScriptSystem& m_scripts;
    uint32_t m_splashes = 0;
    uint32_t m_activations = 0;
};
