/*
 * Finds the nearest triangle a ray crosses from the front and interpolates the attributes of its
 * corners. Init must run before SetTriangle, which fills the arrays allocated there with the
 * planes that TestTriangle evaluates. Intersect passes one hit through all the tests, so its t
 * shrinks to the nearest distance so far.
 */
#include "core/TriangleSet.h"

#include "core/MathConstants.h"

void CTriangleSet::Init(int32_t triangleCount, int32_t attributeCount)
{
    m_triangleCount = triangleCount > 0 ? triangleCount : 0;
    m_attributeCount = attributeCount > 0 ? attributeCount : 0;
    m_triangles = std::make_unique<STriangle[]>(size_t(m_triangleCount));
    m_attributes = std::make_unique<Vec3[]>(size_t(m_triangleCount) * size_t(m_attributeCount));
}

void CTriangleSet::SetTriangle(int32_t index, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3* attributes)
{
    STriangle& tri = m_triangles[index];
    const Vec3 e1 = p1 - p0;
    const Vec3 e2 = p2 - p0;
    tri.n = Cross(e2, e1);
    tri.d = Dot(tri.n, p0);
    const float nn = Dot(tri.n, tri.n);
    // Dividing by nn scales the weight to 1 at p1, while it is 0 at p0 and p2; h does the same for
    // p2.
    tri.g = Cross(tri.n, e2) / nn;
    tri.kg = -Dot(tri.g, p0);
    tri.h = Cross(e1, tri.n) / nn;
    tri.kh = -Dot(tri.h, p0);
    for (int32_t a = 0; a < m_attributeCount; ++a)
        m_attributes[size_t(index) * size_t(m_attributeCount) + size_t(a)] = attributes[a];
}

bool CTriangleSet::TestTriangle(int32_t index, const Ray& ray, TriangleHit& hit) const
{
    const STriangle& tri = m_triangles[index];
    const float det = Dot(tri.n, ray.direction);
    const float dett = tri.d - Dot(tri.n, ray.origin);
    // The distance is dett / det; multiplying out avoids the division. The negated test also
    // rejects NaN.
    if (!(dett < det * hit.t))
        return false;
    // This is the hit point times det, so the weights below are scaled by det too and are compared
    // with det instead of 1.
    const Vec3 p = ray.origin * det + ray.direction * dett;
    const float wu = Dot(tri.g, p) + det * tri.kg;
    // No wu can pass when det is zero or negative, which drops parallel rays and those from
    // behind.
    if (!(wu > 0.0f && wu < det))
        return false;
    const float wv = Dot(tri.h, p) + det * tri.kh;
    if (!(wv > 0.0f && wv < det && wu + wv < det))
        return false;
    const float r = 1.0f / det;
    hit.triangle = index;
    hit.point = p * r;
    hit.t = dett * r;
    hit.u = wu * r;
    hit.v = wv * r;
    return true;
}

bool CTriangleSet::Intersect(const Ray& ray, TriangleHit& hit, float* outValues) const
{
    hit.t = kFloatLargest;
    for (int32_t i = 0; i < m_triangleCount; ++i)
        TestTriangle(i, ray, hit);
    if (hit.t == kFloatLargest)
        return false;
    const Vec3* values = &m_attributes[size_t(hit.triangle) * size_t(m_attributeCount)];
    for (int32_t a = 0; a < m_attributeCount; ++a)
    {
        const Vec3& v = values[a];
        // Corner 0 gets the remaining weight: u = v = 0.25 and the triple (0, 4, 8) give 1 + 2 + 0
        // = 3.
        outValues[a] = hit.u * v.y + hit.v * v.z + (1.0f - hit.u - hit.v) * v.x;
    }
    return true;
}
