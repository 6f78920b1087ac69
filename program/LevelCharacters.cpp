/*
 * Creates the player characters a level lists, steps them around each physics step and removes
 * them again. Making starts by clearing, then records the physics world, builds the host and adds
 * the characters one by one. Clearing and stepping first compare the recorded world with the
 * current one, so characters whose world has been replaced are neither stepped nor taken out of
 * it.
 */
#include "program/LevelCharacters.h"

#include "core/MessageSink.h"
#include "physics/PhysicsWorld.h"
#include "physics/PlayerPhysicsCharacter.h"
#include "program/ProgramReport.h"
#include "script/ScriptObject.h"

#include <cstring>
#include <string>

namespace
{

// A mask with bit 8 set (0x100), not the number 8.
constexpr uint32_t PlayerLayerBit = 1u << 8;
constexpr float CreatureRadius = 0.4f;
constexpr float CreatureHeight = 1.8f;
constexpr float SmallCapsuleHeight = 1.0f;
// The body's cap on what it may push (newtons), and its friction.
constexpr float CharacterMaxForce = 1000.0f;
constexpr float CharacterFriction = 0.0f;

} // namespace

CLevelCharacters::CLevelCharacters(std::function<CPhysicsWorld*()> physics, const CSystem& system)
    : m_physics(std::move(physics)), m_system(system)
{
}

// With characters left this calls the physics callback once more, so whatever the callback reaches
// must still exist.
CLevelCharacters::~CLevelCharacters() { ClearLevelObjects(); }

void CLevelCharacters::ClearLevelObjects()
{
    // Only the pointers are compared; the old world is used only if it is still the current one.
    for (SCharacter& entry : m_characters)
        if (m_madeIn != nullptr && m_madeIn == m_physics())
            entry.character->RemoveFromWorld(*m_madeIn);
    // The characters were built with a reference to the host, so they are destroyed before it.
    m_characters.clear();
    m_host.reset();
    m_madeIn = nullptr;
}

uint32_t CLevelCharacters::MakeLevelObjects(CWorld&, const CScriptObject& characters)
{
    // Comes before the checks, so a level without characters still removes the previous level's.
    ClearLevelObjects();
    CPhysicsWorld* physics = m_physics();
    if (!characters.IsArray() || physics == nullptr || !physics->IsUp())
        return 0;
    m_madeIn = physics;
    m_host = std::make_unique<CPhysicsCharacterHost>(*physics, m_system, m_sound);
    for (int64_t i = 0; i < characters.GetSize(); ++i)
    {
        const CScriptObject entry = characters.GetValue(CScriptKey(i));
        const char* kind = entry.IsTable() ? entry.GetString("Kind") : nullptr;
        const CScriptObject p = entry.IsTable() ? entry.GetValue("Position") : CScriptObject();
        // A refused entry does not stop the rest, and the message gives its place in the
        // description: three entries with one refused return 2.
        if (kind == nullptr || std::strcmp(kind, "player") != 0 || !p.IsArray() || p.GetSize() != 3)
        {
            ReportMessage("Level character %lld: it needs Kind \"player\" and a Position of three numbers (NPCs "
                          "are agents)",
                          static_cast<long long>(i));
            continue;
        }
        const float mass = entry.Exists("Mass") ? entry.GetFloat("Mass") : 80.0f;
        SCharacter made;
        made.character = std::make_unique<CPlayerPhysicsCharacter>(&m_owner, mass, *physics, *m_host);
        // Two upright sizes of one radius, 1.8 and 1.0 high; the count passed to CreateBody must
        // match this array.
        const SCharacterShapeDesc shapes[] = {{CSK_CAPSULE, PlayerLayerBit, CreatureRadius, CreatureHeight, 0.0f, 0},
                                              {CSK_CAPSULE, PlayerLayerBit, CreatureRadius, SmallCapsuleHeight, 0.0f, 1}};
        made.character->CreateBody(shapes, 2, CharacterMaxForce, CharacterFriction);
        // Placed before it joins the world, so it enters at its described position.
        made.character->SetPosition(Vec3(p.GetFloat(CScriptKey(int64_t(0))), p.GetFloat(CScriptKey(int64_t(1))),
                                         p.GetFloat(CScriptKey(int64_t(2)))));
        made.character->AddToWorld(*physics);
        m_characters.push_back(std::move(made));
    }
    return uint32_t(m_characters.size());
}

void CLevelCharacters::BeforePhysicsStep()
{
    // The null test is needed on its own: with nothing made and no current world, both pointers
    // are null and would compare equal.
    if (m_madeIn == nullptr || m_madeIn != m_physics())
        return;
    for (SCharacter& entry : m_characters)
        entry.character->Update(Vec3(), Vec3(), false);
}

void CLevelCharacters::AfterPhysicsStep()
{
    if (m_madeIn == nullptr || m_madeIn != m_physics())
        return;
    for (SCharacter& entry : m_characters)
        entry.character->PostStep();
}

void CLevelCharacters::Report(CReportWriter& out) const
{
    std::string text = "characters " + std::to_string(m_characters.size());
    for (size_t i = 0; i < m_characters.size(); ++i)
    {
        const CPhysicsCharacter& c = *m_characters[i].character;
        char part[128];
        std::snprintf(part, sizeof(part), "%s%s supported %s at z %.3f", i == 0 ? ": " : ", ",
                      "player", c.supported != 0 ? "yes" : "no", c.GetPosition().z);
        text += part;
    }
    // The owner is shared by all characters and clearing does not reset it, so these counts are
    // totals that run on across levels.
    out.Line("%s; landings %u, falls %u", text.c_str(), m_owner.landings, m_owner.falls);
}
