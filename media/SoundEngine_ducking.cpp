// The engine's global project and its category ducking: rules per trigger
// category, stepped once a frame into the duck factors.
#include "media/SoundEngine.h"

#include "media/SoundInstance.h"

#include <algorithm>

using namespace audio;

namespace
{
// Computes how far each category is turned down. Loading the global project creates a duck factor
// and a script volume per category and reads the category rules from a group's properties.
// UpdateCategoryVolumes then resets the factors, steps the category rules and after them the
// instances' own rules, and hands the result to ApplyCategoryVolumes. It relies on m_audibleCount
// and m_latestStart being filled beforehand.
const char* const kGlobalProject = "data/sound/global.fev";
const char* const kDuckingGroup = "global/category_ducking";
} // namespace

bool CSoundEngine::LoadGlobalProject()
{
    if (!LoadSoundBank(kGlobalProject, true))
        return false;
    int categories = 0;
    if (m_events->getNumCategories(&categories) != OK)
        return false;
    EventProject project = m_banks[kGlobalProject].project;
    EventGroup group;
    // A project without this group still loads; it just brings no category rules.
    if (m_events->getGroup(project, kDuckingGroup, false, &group) == OK)
    {
        int count = 0;
        m_events->getNumProperties(group, &count);
        for (int index = 0; index < count; ++index)
        {
            std::string text;
            if (m_events->getPropertyByIndex(group, index, &text) != OK)
                continue;
            const size_t comma = text.find(',');
            // The trigger is the text before the first comma: in "abc,..." the comma is at 3 and
            // the trigger is "abc". A text without a comma or with nothing before it is skipped.
            if (comma == std::string::npos || comma < 1)
                continue;
            std::unique_ptr<CSoundDucking> rule = ParseDuckingRule(text, int(comma), true);
            if (!rule)
                continue;
            const std::string trigger(TrimDuckingField(std::string_view(text).substr(0, comma)));
            m_categoryRules[trigger].push_back(std::move(rule));
        }
    }
    for (int index = 0; index < categories; ++index)
    {
        EventCategory category;
        std::string name;
        if (m_events->getCategoryByIndex(index, &category) != OK ||
            m_events->getInfo(category, nullptr, &name) != OK)
            continue;
        float volume = 1.0f;
        if (m_events->getVolume(category, &volume) != OK)
            volume = 1.0f;
        // Holds the layer's own volume only until the first UpdateCategoryVolumes sets it to 1.
        m_duckFactors[name] = volume;
        m_scriptVolumes[name] = 1.0f;
    }
    m_categoryTargetsValid = false;
    return true;
}

void CSoundEngine::UpdateCategoryVolumes(float dt)
{
    // MinDuck can only lower a factor, so without this reset a category would never get louder
    // again.
    for (auto& entry : m_duckFactors)
        entry.second = 1.0f;
    // The category rules: active while their trigger is heard, and for at most
    // the max active time after the trigger's latest start.
    const float now = m_clock->GetGameTime();
    for (auto& [trigger, rules] : m_categoryRules)
    {
        auto audible = m_audibleCount.find(trigger);
        const bool heard = audible != m_audibleCount.end() && audible->second > 0;
        for (auto& rule : rules)
        {
            bool active = heard;
            // Zero or less means no time limit. With a limit of 5 and a latest start at 100, the
            // rule is active up to and including 105, even if the trigger is still heard later.
            if (active && rule->maxActiveTime > 0.0f)
            {
                auto latest = m_latestStart.find(trigger);
                active = latest != m_latestStart.end() && now <= latest->second + rule->maxActiveTime;
            }
            // Stepped when inactive too, so that the level can recover after the trigger ends.
            rule->Envelope(dt, active);
            if (rule->level < 1.0f)
                MinDuck(rule->target, rule->level);
        }
    }
    // The instances' own rules.
    const std::vector<CSoundInstance*> ducking = m_duckingInstances;
    for (CSoundInstance* instance : ducking)
        instance->UpdateDucking(dt);
    if (m_events)
        ApplyCategoryVolumes();
}

void CSoundEngine::MinDuck(const std::string& category, float level)
{
    auto found = m_duckFactors.find(category);
    // The strongest ducking wins and factors do not multiply: levels 0.5 and 0.8 give 0.5.
    if (found != m_duckFactors.end())
        found->second = std::min(found->second, level);
}

float CSoundEngine::GetDuckFactor(const std::string& category) const
{
    auto found = m_duckFactors.find(category);
    return found == m_duckFactors.end() ? 1.0f : found->second;
}

void CSoundEngine::AddCategoryCategoryDucking(const std::string& trigger, const std::string& target, float level)
{
    auto rule = std::make_unique<CSoundDucking>();
    rule->target = target;
    rule->gain = level;
    rule->attack = 2.0f;
    rule->hold = 1.0f;
    rule->release = 2.0f;
    // Added beside any rules the trigger already has, including those from the project.
    m_categoryRules[trigger].push_back(std::move(rule));
}

// Removes the project's rules for the trigger as well as the script's. Their envelopes go with
// them, so there is no release: the next update simply no longer applies them.
void CSoundEngine::RemoveCategoryCategoryDucking(const std::string& trigger) { m_categoryRules.erase(trigger); }

const std::vector<std::unique_ptr<CSoundDucking>>* CSoundEngine::GetCategoryRules(const std::string& trigger) const
{
    // The returned pointer is valid until the trigger's entry is erased.
    auto found = m_categoryRules.find(trigger);
    return found == m_categoryRules.end() ? nullptr : &found->second;
}
