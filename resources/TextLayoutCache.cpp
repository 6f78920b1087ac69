/*
 * Keeps line shapes in two maps: a look-up tries the current one and, failing that, moves a hit up
 * from the previous one. That move and a store both make room first, so the current map never
 * holds more than 256 shapes.
 */
#include "resources/TextLayoutCache.h"

#include <bit>
#include <functional>
#include <string_view>

namespace
{
void Mix(size_t& seed, uint64_t value)
{
    seed ^= std::hash<uint64_t>{}(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}
}

size_t STextShapeKeyHash::operator()(const STextShapeKeyView& key) const
{
    size_t seed = std::hash<std::u32string_view>{}(key.text);
    Mix(seed, key.glyphGeneration);
    Mix(seed, std::bit_cast<uint32_t>(key.scale));
    // The rest rarely tells two recent lines apart: equality settles it.
    return seed;
}

const STextShape* CTextShapeCache::Find(const STextShapeKeyView& key)
{
    if (auto found = m_current.find(key); found != m_current.end())
        return &found->second;
    auto old = m_previous.find(key);
    if (old == m_previous.end())
        return nullptr;
    // Moved up a generation, so a line still drawn outlives the next turnover.
    auto node = m_previous.extract(old);
    // The node is already out of m_previous: a turnover here replaces that map and would destroy
    // the shape if it were still inside.
    MakeRoom();
    return &m_current.insert(std::move(node)).position->second;
}

const STextShape& CTextShapeCache::Store(const STextShapeKeyView& key, STextShape shape)
{
    MakeRoom();
    // Storing under a key already present replaces its shape.
    return m_current.insert_or_assign(STextShapeKey(key), std::move(shape)).first->second;
}

void CTextShapeCache::Clear()
{
    m_current.clear();
    m_previous.clear();
}

void CTextShapeCache::MakeRoom()
{
    if (m_current.size() < kGenerationSize)
        return;
    m_previous = std::move(m_current);
    m_current = Map();
}
