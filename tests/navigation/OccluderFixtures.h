#pragma once

// Occluders for the navigation tests: convex polygons made from points, and
// a spy that counts how often the grid asks it.

#include "navigation/Occluder.h"
#include "navigation/WaypointGraph.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace navtest
{
    // A convex occluder of the kind over the points as given.
    template <typename Kind = PathLib::CDynamicOccluder>
    std::unique_ptr<Kind> MakePolygon(std::initializer_list<Vec2> points, float bottom, float top,
                                      uint32_t ignoreMask = 0)
    {
        auto occluder = std::make_unique<Kind>();
        const std::vector<Vec2> list(points);
        occluder->SetPolygon(list.data(), uint32_t(list.size()), bottom, top);
        occluder->ignoreMask = ignoreMask;
        return occluder;
    }

    // The axis-aligned rectangle low .. high, counter-clockwise.
    template <typename Kind = PathLib::CDynamicOccluder>
    std::unique_ptr<Kind> MakeBox(Vec2 low, Vec2 high, float bottom, float top, uint32_t ignoreMask = 0)
    {
        return MakePolygon<Kind>({low, {high.x, low.y}, high, {low.x, high.y}}, bottom, top, ignoreMask);
    }

    // Blocks (or passes) everything its box is asked about, and counts the
    // questions.
    class CSpyOccluder final : public PathLib::COccluder
    {
    public:
        explicit CSpyOccluder(const AABB& extent, bool blocks = true) : m_passes(!blocks) { box = extent; }
        bool TestLineSwept(const Vec3&, const Vec3&, float) override { return Ask(m_passes); }
        bool TestLocation(const Vec3&, float) override { return Ask(m_passes); }
        bool TestPoint(const Vec3&) override { return Ask(m_passes); }
        float GetNearestPoint(const Vec3& point, float, Vec3& out) override
        {
            out = point;
            return Ask(1.0f);
        }
        bool IsPersistent() const override { return false; }

        int asked = 0;

    private:
        bool m_passes;
        template <typename T>
        T Ask(T answer)
        {
            ++asked;
            return answer;
        }
    };

    // Records the graph calls the grid makes ("attach 0", "detach 1", "apply
    // 0"), each followed by what note() says at that moment (empty when no
    // note is given); answers every test with "free".
    class CLogOccluder final : public PathLib::COccluder
    {
    public:
        CLogOccluder(std::vector<std::string>& log, bool persistent, std::function<std::string()> note = {})
            : m_log(log), m_persistent(persistent), m_note(std::move(note))
        {
            box = {{-1, -1, -1}, {1, 1, 1}};
        }
        void AttachToGraph(PathLib::CWaypointGraph& graph) override { Log("attach", graph); }
        void DetachFromGraph(PathLib::CWaypointGraph& graph) override { Log("detach", graph); }
        void ApplyToGraph(PathLib::CWaypointGraph& graph) override { Log("apply", graph); }
        bool IsPersistent() const override { return m_persistent; }

    private:
        void Log(const char* what, PathLib::CWaypointGraph& graph)
        {
            m_log.push_back(std::string(m_persistent ? "persistent " : "dynamic ") + what + " " +
                            std::to_string(graph.SetIndex()) + (m_note ? " " + m_note() : ""));
        }
        std::vector<std::string>& m_log;
        bool m_persistent;
        std::function<std::string()> m_note;
    };
}
