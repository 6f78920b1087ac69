#pragma once

// Keyed curves: a curve maps a parameter t in [0, 1] to a value (2D, 3D or 4D
// vector, or a rotation) by running along a chain of nodes. Each curve keeps
// its nodes and a table of evenly spaced samples; t is the fraction of the
// curve's total length (measured along the curve, along x only when the curve
// uses x as time, or given by per-node times).
//
// Rules:
// - the table is built lazily: CCurve::Evaluate rebuilds it when the nodes
//   changed since the last build (the version) or when the caller's distance
//   weights differ from the last build's; CCurve::EvaluateSampled only reads;
// - CCurvesManager rebuilds the curves queued with it once a frame on the main
//   thread, so that code later in the frame can read tables without writing;
// - curves belong to one thread at a time: unsafe-guardian handles, no locks;
// - the text form lives with the simple-XML code of the file system (it needs
//   the XML reader, which core does not link); core reaches it only through
//   ICurveTextFormat, which the file system implements;
// - drawing goes through ICurveLineDrawer, filled by the primitive drawer.

#include "core/Ptr.h"
#include "core/RefCountedObject.h"

class ICurve : public CRefCountedObject
{
public:
    using Handle = Ptr<ICurve, PtrGuardianMultiThreadsUnsafe>;

    const char* GetClassName() const override { return "ICurve"; }

    // Removes every node; the version moves on. The sample table stays as it
    // was until the next build.
    virtual void ClearNodes() = 0;
    // True when the curve has no nodes.
    virtual bool IsEmpty() const = 0;
};

// The version counter of things that are rebuilt when they change: starts
// at 1 and only grows.
class CVersionable
{
public:
    int32_t GetVersion() const { return m_version; }
    void IncrementVersion() { ++m_version; }

private:
    int32_t m_version = 1;
};
