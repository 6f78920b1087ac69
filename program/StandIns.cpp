#include "program/StandIns.h"

#include "app/SystemServices.h"

std::string CStandIns::Describe(const SSystemServices& services) const
{
    // Works on a copy, so calling Describe twice does not list the null services twice.
    std::vector<std::string> names = m_named;
    const std::pair<const char*, const void*> members[] = {
        {"console", services.console},
        {"options", services.options},
        {"sound", services.sound},
        {"video", services.video},
        {"renderer", services.renderer},
        {"drawing", services.drawing},
        {"scene", services.scene},
        {"world", services.world},
        {"animation", services.animation},
        {"physics", services.physics},
        {"errors", services.errors},
        {"input bindings", services.inputBindings},
        {"mouse", services.mouse},
        {"gamepad", services.gamepad},
        {"lighting", services.lighting},
        {"scripts", services.scripts},
        {"ui", services.ui},
        {"animatix", services.animatix},
        {"menus", services.menus},
        {"saves", services.saves},
        {"resources", services.resources},
        {"jobs", services.jobs},
        {"files", services.files},
        {"level archives", services.levelArchives},
        {"recorder", services.recorder},
    };
    // Compares sizes: 25 rows of 8-byte pointers need a record of 200 bytes. This works while the
    // record holds nothing but pointers, and it catches a missing row but not two swapped ones.
    static_assert(sizeof(members) / sizeof(members[0]) * sizeof(void*) == sizeof(SSystemServices),
                  "every member of SSystemServices is listed");
    for (const auto& [name, service] : members)
        if (service == nullptr)
            names.push_back(name);
    if (names.empty())
        return "none";
    std::string text;
    for (const std::string& name : names)
        text += (text.empty() ? "" : ", ") + name;
    return text;
}
