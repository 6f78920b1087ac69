/*
 * Walks the world's entity ids once, counts the attached Animatix panels by their state, and
 * writes the totals as one line. The counts overlap, since one panel can be prepared, playing and
 * flat at the same time.
 */
#include "program/AnimatixPanelsReport.h"

#include "entities/AnimatixManager.h"
#include "entities/EntityAnimatix.h"
#include "program/ProgramReport.h"
#include "world/World.h"

#include <string>

void ReportAnimatixPanels(CWorld* world, IAnimatixManager& manager, CReportWriter& out)
{
    uint32_t panels = 0, objects = 0, prepared = 0, playing = 0, cursors = 0, flat = 0;
    std::string first;
    // Ids are taken from 1 upwards, so id 0 is not looked up.
    if (world != nullptr)
        for (uint32_t id = 1; id < world->GetRegistrySize(); ++id)
        {
            auto* panel = dynamic_cast<CEntityAnimatix*>(world->GetEntity(id));
            // The cast gives null for an id without an entity as well as for other entity classes.
            if (panel == nullptr || !panel->IsAttached())
                continue;
            ++panels;
            objects += panel->GetObject() != nullptr ? 1 : 0;
            // The manager is asked only when the panel has an object.
            prepared += panel->GetObject() != nullptr && manager.IsObjectPrepared(panel->GetObject()) ? 1 : 0;
            playing += panel->GetPlayId() != -1 ? 1 : 0;
            cursors += panel->HasCursor() ? 1 : 0;
            flat += panel->IsMeshMode() ? 0 : 1;
            // The text stays empty until the first panel fills it, so only that panel's box is
            // printed; its leading "; " lets it be appended as it is.
            if (first.empty())
            {
                const AABB box = panel->GetBoundingBox();
                char text[160];
                std::snprintf(text, sizeof(text), "; first at (%.2f %.2f %.2f)-(%.2f %.2f %.2f)", double(box.min.x),
                              double(box.min.y), double(box.min.z), double(box.max.x), double(box.max.y),
                              double(box.max.z));
                first = text;
            }
        }
    out.Line("animatix panels %u (flat %u): with object %u, prepared %u, playing %u, with cursor %u%s", panels, flat,
             objects, prepared, playing, cursors, first.c_str());
}
