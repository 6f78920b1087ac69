/*
 * Gives each drawing operation a number, a name and a running count, all grown from a single macro
 * list. The enum here and the name table in the source file expand that same list, so number and
 * name cannot drift apart. An operation reports itself through CountLineOperation, and a report
 * can walk the values from 0 up to kLineOperationCount, asking for the name and the count of each.
 * The counters are shared by the whole process and are not tied to any drawer object, so no set-up
 * call is needed before the first count.
 */
#pragma once

// The primitive drawer's operations by name, and how often each has run in
// this process: every drawer counts into the one table (the program has
// one drawer; the report lists which operations a run reached). Any thread;
// the counts are relaxed atomics, cheap beside the vertices an operation
// writes.

#include <cstdint>

// One entry per operation, and its place in the list is its value: DrawLine2D is 0, DrawLines2D is
// 1 and InvertRigid, the last of 57, is 56. A new entry gets its enum value, name and counter from
// this one line. Inserting in the middle shifts the values after it, so anything that keeps the
// raw numbers across builds would read them wrongly; appending at the end leaves the existing
// values alone. Each line but the last needs its trailing backslash, or the macro ends early.
#define CORV_LINE_OPERATIONS(X)                                                                                    \
    X(DrawLine2D)                                                                                                  \
    X(DrawLines2D)                                                                                                 \
    X(DrawPolyline2D)                                                                                              \
    X(DrawCubic2D)                                                                                                 \
    X(DrawHermite2D)                                                                                               \
    X(DrawArrowHead2D)                                                                                             \
    X(FillTriangle2D)                                                                                              \
    X(DrawTexturedTriangle2D)                                                                                      \
    X(FillRect2D)                                                                                                  \
    X(FillHorizontalGradientRect2D)                                                                                \
    X(DrawQuad2D)                                                                                                  \
    X(DrawTexturedQuad2D)                                                                                          \
    X(DrawTexture2D)                                                                                               \
    X(DrawTexturedRect2D)                                                                                          \
    X(DrawRect2D)                                                                                                  \
    X(DrawGradientRect2D)                                                                                          \
    X(DrawRectEdges2D)                                                                                             \
    X(DrawCircle3D)                                                                                                \
    X(FillCircle2D)                                                                                                \
    X(DrawLine3D)                                                                                                  \
    X(DrawLines3D)                                                                                                 \
    X(DrawArrow3D)                                                                                                 \
    X(DrawPlane3D)                                                                                                 \
    X(DrawSphere)                                                                                                  \
    X(DrawQuad3D)                                                                                                  \
    X(DrawBox3D)                                                                                                   \
    X(DrawOrientedBox3D)                                                                                           \
    X(FillBox3D)                                                                                                   \
    X(FillOrientedBox3D)                                                                                           \
    X(DrawWireSphereAt)                                                                                            \
    X(DrawWireSphere)                                                                                              \
    X(DrawWireEllipsoid)                                                                                           \
    X(DrawCircle)                                                                                                  \
    X(DrawWireCylinderAt)                                                                                          \
    X(DrawWireCylinder)                                                                                            \
    X(DrawWireCone)                                                                                                \
    X(DrawArc3D)                                                                                                   \
    X(DrawEllipse3D)                                                                                               \
    X(SubdivideSphereFace)                                                                                         \
    X(DrawControlZone)                                                                                             \
    X(DrawSpotlight)                                                                                               \
    X(DrawCapsule)                                                                                                 \
    X(DrawCapsuleWedge)                                                                                            \
    X(DrawAxes)                                                                                                    \
    X(DrawAxesFromRotation)                                                                                        \
    X(DrawFrustum)                                                                                                 \
    X(FillSector3D)                                                                                                \
    X(DrawMoveGizmo)                                                                                               \
    X(DrawSolidArrow)                                                                                              \
    X(DrawShadedRing)                                                                                              \
    X(PushQuad)                                                                                                    \
    X(DrawBeam)                                                                                                    \
    X(DrawThickBox)                                                                                                \
    X(DrawTaperedCylinder)                                                                                         \
    X(MultiplyAffine)                                                                                              \
    X(Multiply4x4)                                                                                                 \
    X(InvertRigid)

// Stored in one byte, so the list can grow to 255 entries before Count no longer fits and the enum
// stops compiling.
enum class ELineOperation : uint8_t
{
// Each entry becomes its bare name and a comma, so the enumerators follow one another without
// explicit values.
#define CORV_LINE_OPERATION_ENUM(name) name,
    // Count comes after the expansion and so takes the number of entries, now 57. It is a bound
    // and not an operation: its name is the empty string and its count is 0.
    CORV_LINE_OPERATIONS(CORV_LINE_OPERATION_ENUM)
#undef CORV_LINE_OPERATION_ENUM
        Count
};

// The size of both the counter array and the name table, and the limit that all three functions
// below check before they index. It is a uint32_t so that the checks compare unsigned values after
// the same cast.
constexpr uint32_t kLineOperationCount = uint32_t(ELineOperation::Count);

// The operation's name as the drawer spells it ("DrawSphere").
const char* GetLineOperationName(ELineOperation operation);
// Adds one per call, whatever the size of the operation's work. The matrix helpers in
// LineRender.cpp call it as their first step, before they compute anything. Calls from several
// threads at once are all counted, but the relaxed order means a count says nothing about whether
// other memory written by that thread is visible yet.
void CountLineOperation(ELineOperation operation);
// A total since the process started; nothing resets it, so the count for a stretch of work is the
// difference of two readings, such as 150 - 120 = 30. Zero means either that the operation has not
// run or that the value is outside the list. Readings of several operations are taken one by one
// and do not form a snapshot of a single moment while other threads draw.
uint64_t GetLineOperationCount(ELineOperation operation);
