#pragma once
// CEntityRenderable: the base of the drawn entity kinds. The world lists
// renderables apart (they answer IsRenderable) and asks them whether they
// were seen. The scene-entities subsystem builds its kinds on it and adds
// what drawing needs.

#include "world/Entity.h"

class CEntityRenderable : public CEntity
{
public:
    CEntityRenderable(CWorld& world, uint32_t typeFlags) : CEntity(world, typeFlags) {}

    bool IsRenderable() override { return true; }

    // True for render layer 1 and above (always visible); otherwise false
    // only when the entity has a scene handle (low 16 bits not 0xFFFF) and
    // the visibility scene did not see it in the last finished frame.
    bool IsVisibleThisFrame() const;
};
