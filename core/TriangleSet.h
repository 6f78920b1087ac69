#pragma once

// A triangle mesh prepared for ray picking, with per-corner attribute values that a
// hit interpolates (world panels read the texture coordinates under the pointer
// this way). Each triangle is stored as its plane and two barycentric planes so a
// test needs no division until a hit is accepted. Setting up is the owner's; once
// set, the const queries may run on any number of threads at once.

#include "core/Vec3.h"

#include <cstdint>
#include <memory>

// origin + t * direction; direction need not be of unit length, and hit
// distances are in multiples of it.
struct Ray
{
    Vec3 origin;
    Vec3 direction;
};

struct TriangleHit
{
    Vec3 point;
    float t = 0.0f;
    float u = 0.0f; // weight of corner 1
    float v = 0.0f; // weight of corner 2
    int32_t triangle = -1;
};

class CTriangleSet
{
public:
    CTriangleSet() = default;
    CTriangleSet(const CTriangleSet&) = delete;
    CTriangleSet& operator=(const CTriangleSet&) = delete;

    // Allocates room for triangleCount triangles with attributeCount attributes
    // each (negative counts are taken as 0), replacing earlier storage. Triangles
    // are undefined until each one is set.
    void Init(int32_t triangleCount, int32_t attributeCount);

    // Stores triangle index (below the triangle count; not checked) with corners
    // p0, p1, p2 and attributeCount value triples, each holding the attribute at
    // corner 0 (x), 1 (y) and 2 (z). A degenerate triangle is never hit.
    void SetTriangle(int32_t index, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3* attributes);

    // True when the ray passes strictly inside triangle index, from its front side
    // (the side its plane normal e2 x e1 faces away from), nearer than hit.t;
    // hit is then updated. Edges and corners miss. t has no lower bound.
    bool TestTriangle(int32_t index, const Ray& ray, TriangleHit& hit) const;

    // The nearest triangle the ray passes through (the lowest index among equal
    // distances) and the attributes interpolated at the hit into outValues
    // (attributeCount floats). False when nothing is hit; outValues is untouched.
    bool Intersect(const Ray& ray, TriangleHit& hit, float* outValues) const;

    int32_t GetTriangleCount() const { return m_triangleCount; }
    int32_t GetAttributeCount() const { return m_attributeCount; }

private:
    struct STriangle
    {
        Vec3 n; // e2 x e1
        float d = 0.0f; // n . p0
        Vec3 g; // g . p + kg is the weight of corner 1
        float kg = 0.0f;
        Vec3 h; // h . p + kh is the weight of corner 2
        float kh = 0.0f;
    };

    std::unique_ptr<STriangle[]> m_triangles;
    std::unique_ptr<Vec3[]> m_attributes;
    int32_t m_triangleCount = 0;
    int32_t m_attributeCount = 0;
};
