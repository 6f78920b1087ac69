/*
 * Turns the nodes of a curve into a table of samples evenly spaced by distance, and derives Bezier
 * handles from node positions. RebuildSamples first settles the station and length of each
 * segment, then walks sample distances and nodes forward together, and last lists the usable
 * samples. SampleOnSegment depends on the lengths and length maps of that first pass. MakeSmooth
 * changes nodes only and steps the version, which marks the table as out of date.
 */
#pragma once

// Table building and smoothing of CCurve; included by Curve.h only.

template <typename T, typename Policy>
void CCurve<T, Policy>::RebuildSamples(const T& scale)
{
    const uint32_t nodeCount = m_nodes.Count();
    // Too few nodes leave the previous table as it is.
    if (nodeCount < 2)
        return;
    m_scale = scale;
    const uint32_t n = m_sampleCount;
    m_samples.Reserve(n);
    m_samples.Resize(n);
    m_lookupIndex.Reserve(n);
    m_excludedCount = 0;
    m_totalLength = 0.0f;
    std::vector<uint8_t> flags(n, 0);

    // A node's own station counts as unset at or below -0.5; a successor's is
    // overwritten only below -0.5.
    float sum = 0.0f;
    for (uint32_t f = 0; f + 1 < nodeCount; ++f)
    {
        SNode& a = m_nodes[f];
        SNode& b = m_nodes[f + 1];
        if (a.isBreak)
        {
            // A break takes up no distance: the next node starts at the same station, so the curve
            // jumps there.
            a.station = sum;
            a.segmentLength = 0.0f;
        }
        else if (!a.bezier)
        {
            if (a.station <= -0.5f)
            {
                a.segmentLength = Policy::Distance(a.position, b.position, m_scale, m_useXAsTime);
                a.station = sum;
            }
            else
            {
                // Given stations override geometry: 2 and 5 make a length of 3 however far apart
                // the positions are. A successor without a station inherits this one, which makes
                // the length 0.
                if (b.station < -0.5f)
                    b.station = a.station;
                a.segmentLength = b.station - a.station;
            }
        }
        else
        {
            float length = 0.0f;
            if (!SameValue(a.position, b.position))
            {
                T previous = a.position;
                for (int k = 0; k <= 31; ++k)
                {
                    // Measures the Bezier as 31 chords, the step being 1/31. The last u is exactly
                    // 1 because the rounded step could miss it, and the end entry below is keyed
                    // by 1.0.
                    const float u = k == 31 ? 1.0f : float(k) * 0.032258064f;
                    const T point = BezierPoint(a, b, u);
                    if (k >= 1)
                    {
                        length += Policy::Distance(previous, point, m_scale, m_useXAsTime);
                        a.lengthMap.Insert(u)->value = length;
                    }
                    previous = point;
                }
            }
            if (a.station > -0.5f)
            {
                if (b.station < -0.5f)
                    b.station = a.station;
                const float span = b.station - a.station;
                // Stretches the measured distances to fit the given stations: a length of 10 over
                // a span of 5 halves each entry. A zero length gets factor 0 instead of a division
                // by zero.
                const float factor = length > 0.0f ? span / length : 0.0f;
                for (auto& item : a.lengthMap)
                    item.value *= factor;
                a.lengthMap.Insert(0.0f)->value = 0.0f;
                a.lengthMap.Insert(1.0f)->value = span;
                a.segmentLength = span;
            }
            else
            {
                a.lengthMap.Insert(0.0f)->value = 0.0f;
                a.lengthMap.Insert(1.0f)->value = length;
                a.segmentLength = length;
                a.station = sum;
            }
        }
        sum += a.segmentLength;
    }
    m_nodes[nodeCount - 1].station = sum;
    m_totalLength = sum;

    uint32_t j = 1;
    bool stopped = false;
    uint32_t s = 0;
    for (; s < n && !stopped; ++s)
    {
        const float d = float(s) * sum / float(n - 1);
        // Moves j to the first node at or beyond d; it never goes back, since d only grows. With
        // stations 0, 2, 6 and 4 samples, d = 4 selects the segment from 2 to 6 and h = 0.5.
        while (m_nodes[j].station < d)
        {
            // The step from the previous sample to this one would cross the jump, so the previous
            // sample is excluded. The flag test keeps it from being counted twice when one step
            // passes several breaks.
            if (m_nodes[j].isBreak && s > 0 && flags[s - 1] == 0)
            {
                flags[s - 1] = 1;
                ++m_excludedCount;
            }
            if (++j == nodeCount)
            {
                stopped = true;
                break;
            }
        }
        if (stopped)
            break;
        const SNode& a = m_nodes[j - 1];
        const SNode& b = m_nodes[j];
        const float g = a.segmentLength;
        float h = 1.0f;
        // A segment of almost no length keeps h = 1, its end node, and avoids the division.
        if (std::fabs(g) > 0.0001f)
        {
            h = (d - a.station) / g;
            h = h < 0.0f ? 0.0f : (h > 1.0f ? 1.0f : h);
        }
        m_samples[s] = SampleOnSegment(a, b, h);
        flags[s] = 0;
    }
    // Rounding can put the last d slightly above the total, which runs the walk off the nodes; the
    // sample then takes the last node's position.
    if (stopped)
    {
        m_samples[s] = m_nodes[nodeCount - 1].position;
        flags[s] = 0;
    }

    m_lookupIndex.Resize(0);
    // With 5 samples and sample 2 excluded, the index holds 0, 1, 3, 4.
    for (uint32_t i = 0; i < n; ++i)
        if (flags[i] == 0)
            m_lookupIndex.PushBack(i);
    m_samplesPerUnit = float(n - 1);
}

template <typename T, typename Policy>
T CCurve<T, Policy>::SampleOnSegment(const SNode& a, const SNode& b, float h) const
{
    if (!a.bezier)
        return Policy::Between(a.position, b.position, h);
    // Both ends return the node position itself, free of rounding from the map or the Bezier.
    if (h == 0.0f)
        return a.position;
    if (h == 1.0f)
        return b.position;
    // Turn the distance back into a Bezier parameter through the segment's
    // length map (ascending u, distance from the segment's start).
    const float target = a.segmentLength * h;
    float u = -1.0f;
    auto it = a.lengthMap.begin();
    if (!it.AtEnd())
    {
        float prevKey = (*it).key;
        float prevValue = (*it).value;
        for (; !it.AtEnd(); it.Next())
        {
            const float key = (*it).key;
            const float value = (*it).value;
            if (value >= target)
            {
                // Equal distances would divide by zero: take the item's key.
                u = value == prevValue ? key
                                       : prevKey + (target - prevValue) / (value - prevValue) * (key - prevKey);
                break;
            }
            prevKey = key;
            prevValue = value;
        }
    }
    return BezierPoint(a, b, u);
}

template <typename T, typename Policy>
void CCurve<T, Policy>::MakeSmooth(float tension, bool closed)
{
    const uint32_t n = m_nodes.Count();
    // The end handles read three positions, p[2] and p[n - 3] included.
    if (n < 3)
        return;
    const float k = tension * 0.5f;
    std::vector<T> p(n);
    for (uint32_t i = 0; i < n; ++i)
        p[i] = m_nodes[i].position;
    for (uint32_t i = 0; i < n; ++i)
    {
        SNode& node = m_nodes[i];
        node.bezier = true;
        node.isBreak = false;
        if (closed || (i > 0 && i + 1 < n))
        {
            // A closed curve is taken to repeat its first node as its last, so the neighbours skip
            // the duplicate: with 5 nodes, node 0 follows node 3 and node 4 precedes node 1.
            const uint32_t prev = i == 0 ? n - 2 : i - 1;
            const uint32_t next = i == n - 1 ? 1 : i + 1;
            // Opposite handles of equal length keep the direction continuous through the node.
            // With tension 1 and neighbours 10 apart, h is 10 * 0.5 * 0.4 = 2 long.
            const T h = ((p[next] - p[i]) * k + (p[i] - p[prev]) * k) * 0.4f;
            node.handle[0] = -h;
            node.handle[1] = h;
        }
        else if (i == 0)
        {
            node.handle[0] = T{};
            // Aims at the second node pulled back by part of the following segment. Positions 0,
            // 10, 20 on one axis with tension 1 give (10 - 5 - 0) * 0.5 = 2.5; the last node
            // mirrors this with -2.5.
            node.handle[1] = (p[1] - (p[2] - p[1]) * k - p[0]) * k;
        }
        else
        {
            node.handle[1] = T{};
            node.handle[0] = -((p[n - 1] - (p[n - 2] - p[n - 3]) * k - p[n - 2]) * k);
        }
    }
    IncrementVersion();
}
