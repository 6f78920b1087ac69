#pragma once
// SAnimNodeWeight: where a blend-tree node's own weight comes from, shared
// by nodes and the definitions they are made from. The 32-bit value is a
// fixed weight (an f32) in mode WEIGHT_FIXED and a master-weight index (an
// i32) in the other modes; the four remap points are small integers in
// [-127, 127] that shape a master weight into a node weight:
// - WEIGHT_MASTER: the master weight itself;
// - WEIGHT_PEAK: rising from p1 to 1 at p2, falling to 0 at p4;
// - WEIGHT_PLATEAU: rising from p1 to 1 at p2, 1 up to p3, falling to 0 at
//   p4.
// A rising or falling span of 0.001 or less is a step. Any other mode
// weighs 0. An index outside the skeleton's master weights reads weight 0.
// A plain value, copied freely.

#include <cstdint>
#include <cstring>

enum EAnimNodeWeightMode : uint8_t
{
    WEIGHT_FIXED = 0,
    WEIGHT_MASTER = 1,
    WEIGHT_PEAK = 2,
    WEIGHT_PLATEAU = 3,
};

struct SAnimNodeWeight
{
    uint32_t value = 0x3F800000u; // 1.0f
    uint8_t mode = WEIGHT_FIXED;
    int8_t points[4] = {0, 0, 0, 0};

    // The value becomes w; the mode stays.
    void SetWeight(float w) { std::memcpy(&value, &w, sizeof(value)); }
    float GetFixedWeight() const
    {
        float w;
        std::memcpy(&w, &value, sizeof(w));
        return w;
    }
    int32_t GetIndex() const { return int32_t(value); }
    void SetMasterWeight(int32_t index)
    {
        mode = WEIGHT_MASTER;
        value = uint32_t(index);
    }
    void SetMasterWeightRemapped(int32_t index, float lo, float peak, float hi)
    {
        SetPoints(WEIGHT_PEAK, index, lo, peak, peak, hi);
    }
    void SetMasterWeightRemapped4(int32_t index, float a, float b, float c, float d)
    {
        SetPoints(WEIGHT_PLATEAU, index, a, b, c, d);
    }
    // The points as one little-endian word (p1 lowest), as hashes mix them.
    uint32_t GetPointsWord() const
    {
        return uint32_t(uint8_t(points[0])) | uint32_t(uint8_t(points[1])) << 8 |
               uint32_t(uint8_t(points[2])) << 16 | uint32_t(uint8_t(points[3])) << 24;
    }
    // The weight for master weights masters[0 .. count - 1] (read only in
    // the master modes).
    float Evaluate(const float* masters, uint32_t count) const
    {
        return mode == WEIGHT_FIXED ? GetFixedWeight() : EvaluateMaster(masters, count);
    }
    // Clamped to [-127, 127], then truncated toward zero.
    static int8_t ToPoint(float value);

private:
    float EvaluateMaster(const float* masters, uint32_t count) const;
    void SetPoints(uint8_t newMode, int32_t index, float a, float b, float c, float d)
    {
        mode = newMode;
        value = uint32_t(index);
        points[0] = ToPoint(a);
        points[1] = ToPoint(b);
        points[2] = ToPoint(c);
        points[3] = ToPoint(d);
    }
};
