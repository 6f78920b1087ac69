/*
 * Drives the curve manager through the integer ids it hands out, with a fake text reader and a
 * counting drawer in place of real ones. Creating a curve from text goes through a cache keyed by
 * the text, so the reader's call count shows when the cache answered. Values, nodes and drawing
 * are then requested by id, with fallbacks for ids that are unknown or belong to another kind of
 * curve. The last tests cover the queues of curves waiting for a rebuild, which do not keep their
 * curves alive, so either side may be destroyed first.
 */
#include "core/curves/CurvesManager.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{
// Stands in for the XML reader: "2d" gives a 2D curve from (0,0) to (1,1),
// "color" a colour curve; any other text is refused.
class CFakeTextFormat : public ICurveTextFormat
{
public:
    bool LoadFromXMLText(ICurve& curve, const String& text) const override
    {
        // Counted before the text is examined, so refused texts count as reads too. The counter is
        // mutable because the interface method is const.
        ++reads;
        if (text == String("2d"))
        {
            // The text only suits a 2D curve. For another kind the cast gives null and the read is
            // refused without touching the curve.
            auto* curve2D = dynamic_cast<CCurve2D*>(&curve);
            if (!curve2D)
                return false;
            curve2D->AddPlainKey({0, 0}, false, -1.0f);
            curve2D->AddPlainKey({1, 1}, false, -1.0f);
            return true;
        }
        // A colour curve is accepted as it is, without any keys.
        return text == String("color") && dynamic_cast<CCurveColor*>(&curve);
    }
    mutable int reads = 0;
};

class CountingDrawer : public ICurveLineDrawer
{
public:
    void DrawLine3D(const Vec3&, const Vec3&, uint32_t, int32_t) override { ++lines; }
    int lines = 0;
};
} // namespace

TEST(CurvesManager, SameTextSharesOneCurveUnderSeveralIds)
{
    CFakeTextFormat format;
    CCurvesManager manager(&format);
    const int32_t a = manager.CreateCurve2D(String("2d"));
    const int32_t b = manager.CreateCurve2D(String("2d"));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(format.reads, 1) << "the second text comes from the cache";
    // Each creation uses up an id, but both ids lead to the same object.
    EXPECT_EQ(manager.GetCurve(a).Get(), manager.GetCurve(b).Get());
    CCurvesManager::Curve2DHandle shared = manager.GetCurve2DFromXML(String("2d"));
    EXPECT_EQ(shared.Get(), manager.GetCurve(a).Get());

    // Because the curve is shared, a key added through one handle shows up under both ids: the
    // node count becomes 3 and the end of the curve moves to x = 2.
    shared->AddPlainKey({2, 0}, false, -1.0f);
    EXPECT_EQ(static_cast<CCurve2D*>(manager.GetCurve(b).Get())->GetNodes().Count(), 3u);
    EXPECT_FLOAT_EQ(manager.GetValue2D(a, 1.0f).x, 2.0f);
}

TEST(CurvesManager, RefusedTextsUseNoId)
{
    CFakeTextFormat format;
    CCurvesManager manager(&format);
    // Empty text is turned away before the reader is asked, which is why three refused calls add
    // up to only two reads below.
    EXPECT_EQ(manager.CreateCurve2D(String()), -1);
    EXPECT_EQ(manager.CreateCurve2D(String("<node/>")), -1);
    EXPECT_EQ(manager.CreateCurveColor(String("2d")), -1);
    // A failed creation must not consume an id; the first success would still get 0.
    EXPECT_EQ(manager.GetNextId(), 0);
    EXPECT_EQ(format.reads, 2);

    CCurvesManager withoutFormat;
    // Without a text format no text can be read, so creation fails in the same way as for a
    // refused text.
    EXPECT_EQ(withoutFormat.CreateCurve2D(String("2d")), -1);
}

TEST(CurvesManager, TextCachedAsOtherKindGivesNothing)
{
    CFakeTextFormat format;
    CCurvesManager manager(&format);
    EXPECT_TRUE(manager.GetCurveColorFromXML(String("color")));
    // The cached curve is found but is of the other kind, so the handle is empty. The text is not
    // read again: four requests cause two reads.
    EXPECT_FALSE(manager.GetCurve2DFromXML(String("color")));
    EXPECT_TRUE(manager.GetCurve2DFromXML(String("2d")));
    EXPECT_FALSE(manager.GetCurveColorFromXML(String("2d")));
    EXPECT_EQ(format.reads, 2);
}

TEST(CurvesManager, UnknownIdsYieldFallbacksAndGetAnEmptyEntry)
{
    CCurvesManager manager;
    EXPECT_FALSE(manager.GetCurve(5));
    // GetCurve looks an id up without side effects, while the value getters add an empty entry for
    // an id they do not know. HasEntry can therefore be true where GetCurve still gives nothing.
    EXPECT_FALSE(manager.HasEntry(5));
    // This Quaternion constructor takes w first, so the fallback is the identity rotation.
    EXPECT_EQ(manager.GetValueQuaternion(5, 0.5f), Quaternion(1, 0, 0, 0));
    EXPECT_TRUE(manager.HasEntry(5));
    EXPECT_FALSE(manager.GetCurve(5));
    EXPECT_EQ(manager.GetValue2D(6, 0.5f), Vec2());
    EXPECT_EQ(manager.GetValue3D(7, 0.5f), Vec3());
    EXPECT_EQ(manager.GetTangentOrientation(8, 0.5f, {0, 0, 1}), Quaternion::Identity());
    // Adding a node under an id without a curve must pass quietly.
    manager.AddNode3D(9, {1, 1, 1}, false, -1.0f);

    const int32_t quaternion = manager.CreateCurveQuaternion(16);
    // The entry exists but holds a quaternion curve, so the 3D getter falls back to zero instead
    // of reading it as the wrong type.
    EXPECT_EQ(manager.GetValue3D(quaternion, 0.5f), Vec3()) << "a curve of another kind";
    EXPECT_FALSE(manager.GetCurve3D(quaternion));
    // Deleting succeeds for an entry that has no curve in it.
    EXPECT_TRUE(manager.DeleteCurve(5));
    EXPECT_FALSE(manager.HasEntry(5));
}

TEST(CurvesManager, PathsAndRotationsThroughIds)
{
    CCurvesManager manager;
    CountingDrawer drawer;
    const int32_t path = manager.CreateCurve3D(8);
    manager.AddNode3D(path, {0, 0, 0}, false, -1.0f);
    manager.AddNode3D(path, {0, 4, 0}, false, -1.0f);
    // Moves the second node from y = 4 to y = 10, so the middle of the path is at 5 instead of 2.
    manager.SetNode3D(path, 1, {0, 10, 0}, false, -1.0f);
    EXPECT_FLOAT_EQ(manager.GetValue3D(path, 0.5f).y, 5.0f);
    // No drawer is registered yet, and the request must simply do nothing.
    manager.DrawCurve3D(path, {}, 0xFFFFFFFFu);
    manager.SetLineDrawer(&drawer);
    manager.DrawCurve3D(path, {}, 0xFFFFFFFFu);
    // Eight samples are joined by seven lines.
    EXPECT_EQ(drawer.lines, 7);
    EXPECT_EQ(manager.GetCurve3D(path)->GetSampleCount(), 8u);

    const int32_t rotation = manager.CreateCurveQuaternion(-1);
    // Converting to std::string compares the characters; two plain C strings would be compared by
    // address.
    EXPECT_EQ(manager.GetCurve(rotation)->GetClassName(), std::string("ICurve"));
    manager.AddNodeQuaternionWithLengthPosition(rotation, Quaternion(1, 0, 0, 0), 0.0f);
    manager.AddNodeQuaternionWithLengthPosition(rotation, Quaternion(0, 0, 0, 1), 10.0f);
    // The stations 0 and 10 give the curve a length to divide. Its middle is half of a 180 degree
    // turn about z, that is 90 degrees, hence w = z = sqrt(0.5).
    const Quaternion middle = manager.GetValueQuaternion(rotation, 0.5f);
    EXPECT_NEAR(middle.w, std::sqrt(0.5f), 1e-3f);
    EXPECT_NEAR(middle.z, std::sqrt(0.5f), 1e-3f);

    // Without times the rotations' "distance" is their dot product: two
    // orthogonal rotations make a curve of length 0 that holds the second.
    const int32_t untimed = manager.CreateCurveQuaternion(8);
    manager.AddNodeQuaternion(untimed, Quaternion(1, 0, 0, 0));
    manager.AddNodeQuaternion(untimed, Quaternion(0, 0, 0, 1));
    EXPECT_EQ(manager.GetValueQuaternion(untimed, 0.5f), Quaternion(0, 0, 0, 1));
    // The start still gives the first rotation, even though the curve has no length.
    EXPECT_EQ(manager.GetValueQuaternion(untimed, 0.0f), Quaternion(1, 0, 0, 0));
}

TEST(CurvesManager, ClearingKeepsTheIdCounting)
{
    CFakeTextFormat format;
    CCurvesManager manager(&format);
    manager.CreateCurve3D(-1);
    manager.CreateCurve2D(String("2d"));
    manager.ClearAllCurves();
    EXPECT_FALSE(manager.GetCurve(0));
    // Ids 0 and 1 were used before clearing. Counting on from 2 means that an old id kept by a
    // caller cannot come to name a new curve.
    EXPECT_EQ(manager.CreateCurve3D(-1), 2);
    EXPECT_EQ(manager.CreateCurve2D(String("2d")), 3);
    EXPECT_EQ(format.reads, 2) << "the text cache was emptied too";
}

TEST(CurvesManager, QueuesKeepOneEntryAndLoseDestroyedCurves)
{
    CCurvesManager manager;
    // Held by a raw pointer at first so that the handle in the inner block is the sole owner, and
    // leaving that block destroys the curve.
    auto* first = new CCurve2D(8);
    Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe> second(new CCurve2D(8));
    Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe> third(new CCurve2D(8));
    {
        Ptr<CCurve2D, PtrGuardianMultiThreadsUnsafe> holder(first);
        manager.QueueCurve2D(first);
        manager.QueueCurve2D(first);
        manager.QueueCurve2D(second.Get());
        manager.QueueCurve2D(third.Get());
        manager.QueueCurve2D(nullptr);
        // Five calls leave three entries: a repeated curve is stored once and null is ignored.
        EXPECT_EQ(manager.GetQueuedCount2D(), 3u);
    }
    // The destroyed curve has taken itself out of the queue, so the update below does not meet a
    // dangling pointer.
    EXPECT_EQ(manager.GetQueuedCount2D(), 2u);

    third->AddPlainKey({0, 0}, false, -1.0f);
    third->AddPlainKey({1, 1}, false, -1.0f);
    // The update empties the queue. It also passes over the second curve, which has no nodes, and
    // builds the third so that its built version matches its current one.
    manager.UpdateDirtyCurves();
    EXPECT_EQ(manager.GetQueuedCount2D(), 0u);
    EXPECT_EQ(third->GetBuiltVersion(), uint32_t(third->GetVersion()));
    EXPECT_EQ(third->GetSamples().Count(), 8u);
    EXPECT_FLOAT_EQ(third->EvaluateSampled(0.5f).y, 0.5f);

    // Removing a curve that is no longer queued, or null, has no effect.
    manager.UnqueueCurve2D(second.Get());
    manager.UnqueueCurve2D(nullptr);
}

TEST(CurvesManager, QueuedCurvesOutlivingTheManager)
{
    Ptr<CCurve3D, PtrGuardianMultiThreadsUnsafe> path(new CCurve3D(8));
    Ptr<CCurve4D, PtrGuardianMultiThreadsUnsafe> colour(new CCurve4D(8));
    {
        CCurvesManager manager;
        manager.QueueCurve3D(path.Get());
        manager.QueueCurve4D(colour.Get());
        EXPECT_EQ(manager.GetQueuedCount3D(), 1u);
        EXPECT_EQ(manager.GetQueuedCount4D(), 1u);
    }
    // The curves die after the manager that had them queued. Their destruction must not reach back
    // into it, and the test passes by getting through these lines without a crash.
    path = nullptr;
    colour = nullptr;
}
