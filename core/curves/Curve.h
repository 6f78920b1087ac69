#pragma once

// CCurve: the keyed curve over a value type T and an interpolation policy
// (CalculateVec<T> or CalculateQuaternion). See ICurve.h for the rules.
//
// Invariants:
// - a node's station is its working distance from the curve's start; a new
//   node starts with station = position time (-1: none). Builds write the
//   stations and nothing resets them, so a later build keeps the segment
//   lengths of the first one as explicit times;
// - the sample table holds the sample count after the first build with two
//   or more nodes; samples flagged as the last before a jump (a break) are
//   left out of the lookup index so that lookups never blend across it.

#include "core/AVLtree.h"
#include "core/DynArray.h"
#include "core/Memory.h"
#include "core/curves/CurveDefaults.h"
#include "core/curves/CurveValue.h"
#include "core/curves/ICurve.h"

#include <cmath>
#include <cstdint>
#include <vector>

template <typename T, typename Policy>
class CCurve : public ICurve, public CVersionable
{
public:
    using Value = T;
    using LengthMap = AVLtree<TConstKeyPair<float, float>, float, TaggedAllocator<MEMTAG_CURVE>>;

    struct SNode
    {
        T position{};
        bool bezier = false;
        // Stored and saved for the editors only; builds never read it.
        bool smooth = false;
        // No segment from this node to the next: the curve jumps.
        bool isBreak = false;
        // Incoming [0] and outgoing [1] Bezier handles, relative to position.
        T handle[2]{};
        // Bezier parameter u -> distance from the segment's start.
        LengthMap lengthMap;
        float positionTime = -1.0f;
        float station = -1.0f;
        float segmentLength = 0.0f;
    };
    using NodeArray = TDynArray<SNode, TaggedAllocator<MEMTAG_CURVE>>;

    // An empty curve whose builds produce sampleCount samples (-1: the
    // default size setting; never fewer than 2).
    explicit CCurve(int32_t sampleCount = -1) : m_sampleCount(ResolveCurveSampleCount(sampleCount)) {}

    void ClearNodes() override
    {
        m_nodes.Clear();
        IncrementVersion();
    }
    bool IsEmpty() const override { return m_nodes.Empty(); }

    // The value at t, rebuilding the table first when the nodes changed or
    // scale differs from the last build's weights.
    virtual T Evaluate(float t, const T& scale)
    {
        if (uint32_t(GetVersion()) != m_builtVersion)
        {
            m_builtVersion = uint32_t(GetVersion());
            RebuildSamples(scale);
        }
        else if (!SameValue(m_scale, scale))
        {
            RebuildSamples(scale);
        }
        return EvaluateSampled(t);
    }

    // The value at t read from the current table, never rebuilding. No nodes:
    // zero; one node, t <= 1e-7 or t not a number: the first node; t >= 1: the
    // last sample. A curve of two or more nodes whose table was never built
    // gives its first node.
    virtual T EvaluateSampled(float t) const
    {
        if (m_nodes.Empty())
            return T{};
        if (m_nodes.Count() == 1 || !(t > 1e-7f) || m_samples.Count() < 2)
            return m_nodes[0].position;
        if (t >= 1.0f)
            return m_samples.Back();
        uint32_t i;
        float f;
        if (m_excludedCount == 0)
        {
            const float a = t * m_samplesPerUnit;
            i = uint32_t(a);
            f = a - float(i);
        }
        else
        {
            if (m_lookupIndex.Empty())
                return m_samples.Back();
            const float a = float(m_lookupIndex.Count() - 1) * t;
            const uint32_t slot = uint32_t(a);
            i = m_lookupIndex[slot];
            f = a - float(slot);
        }
        if (i + 1 >= m_samples.Count())
            return m_samples.Back();
        return Policy::Between(m_samples[i], m_samples[i + 1], f);
    }

    // Builds the table with the distance weights scale (does not touch the
    // built version). Fewer than 2 nodes: nothing happens.
    void RebuildSamples(const T& scale);

    void AddKey(const T& position, bool isBreak, bool bezier, bool smooth, const T& handleIn, const T& handleOut,
                float positionTime)
    {
        SNode node;
        node.position = position;
        node.isBreak = isBreak;
        node.bezier = bezier;
        node.smooth = smooth;
        node.handle[0] = handleIn;
        node.handle[1] = handleOut;
        node.positionTime = positionTime;
        node.station = positionTime;
        m_nodes.PushBack(node);
        IncrementVersion();
    }

    void AddPlainKey(const T& position, bool isBreak, float positionTime)
    {
        AddKey(position, isBreak, false, false, T{}, T{}, positionTime);
    }

    // Replaces node index by a plain node; an index outside the nodes does
    // nothing.
    void SetPlainKey(int32_t index, const T& position, bool isBreak, float positionTime)
    {
        if (index < 0 || uint32_t(index) >= m_nodes.Count())
            return;
        SNode node;
        node.position = position;
        node.isBreak = isBreak;
        node.positionTime = positionTime;
        node.station = positionTime;
        m_nodes[uint32_t(index)] = node;
        IncrementVersion();
    }

    // Turns every node into a Bezier node with handles from its neighbours
    // (closed: the last node repeats the first). Fewer than 3 nodes: nothing.
    void MakeSmooth(float tension, bool closed);

    // Replaces the whole node list as a reader does: the table is emptied,
    // the weights zeroed, use_x_as_time set, then one version step.
    void ReplaceNodes(const NodeArray& nodes, bool useXAsTime)
    {
        m_nodes = nodes;
        m_samples.Resize(0);
        m_scale = T{};
        m_useXAsTime = useXAsTime;
        IncrementVersion();
    }

    const NodeArray& GetNodes() const { return m_nodes; }
    uint32_t GetSampleCount() const { return m_sampleCount; }
    const TDynArray<T, TaggedAllocator<MEMTAG_CURVE>>& GetSamples() const { return m_samples; }
    const TDynArray<uint32_t, TaggedAllocator<MEMTAG_CURVE>>& GetLookupIndex() const { return m_lookupIndex; }
    int32_t GetExcludedCount() const { return m_excludedCount; }
    float GetTotalLength() const { return m_totalLength; }
    const T& GetScale() const { return m_scale; }
    uint32_t GetBuiltVersion() const { return m_builtVersion; }
    void SetBuiltVersion(uint32_t version) { m_builtVersion = version; }

    bool GetUseXAsTime() const { return m_useXAsTime; }
    // A change moves the version on; setting the current value does not.
    void SetUseXAsTime(bool on)
    {
        if (m_useXAsTime == on)
            return;
        m_useXAsTime = on;
        IncrementVersion();
    }

protected:
    static bool SameValue(const T& a, const T& b)
    {
        for (int i = 0; i < TCurveValue<T>::kCount; ++i)
            if (TCurveValue<T>::Get(a, i) != TCurveValue<T>::Get(b, i))
                return false;
        return true;
    }

    static T BezierPoint(const SNode& a, const SNode& b, float u)
    {
        using V = TCurveValue<T>;
        const float v = 1.0f - u;
        T result;
        for (int i = 0; i < V::kCount; ++i)
        {
            const float p0 = V::Get(a.position, i);
            const float p1 = p0 + V::Get(a.handle[1], i);
            const float p3 = V::Get(b.position, i);
            const float p2 = p3 + V::Get(b.handle[0], i);
            V::Set(result, i, v * v * v * p0 + 3.0f * v * v * u * p1 + 3.0f * v * u * u * p2 + u * u * u * p3);
        }
        return result;
    }

    T SampleOnSegment(const SNode& a, const SNode& b, float h) const;

    uint32_t m_builtVersion = 0;
    uint32_t m_sampleCount;
    NodeArray m_nodes;
    TDynArray<T, TaggedAllocator<MEMTAG_CURVE>> m_samples;
    float m_samplesPerUnit = 0.0f;
    int32_t m_excludedCount = 0;
    TDynArray<uint32_t, TaggedAllocator<MEMTAG_CURVE>> m_lookupIndex;
    T m_scale{};
    bool m_useXAsTime = false;
    float m_totalLength = -1.0f;
};

#include "core/curves/Curve_build.h"
