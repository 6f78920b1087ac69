// The script accessors' contract on the 2D animation objects themselves.
#include "animatix/AnimatixObject.h"
#include "support/AnimatixObjectContract.h"

namespace
{
// A root owned by the test (not by handles): it keeps a reference of its
// own, so the children's parent links never free it when they go.
class CContractRoot : public CAnimatixObject
{
public:
    explicit CContractRoot(const String& name)
        : CAnimatixObject(name)
    {
        PtrGuardianMultiThreadsSafe::AddRef(this);
    }
    ~CContractRoot() override { Clear(); }
};

struct SAnimatixTraits
{
    using Object = CAnimatixObject;

    static std::unique_ptr<Object> MakeRoot(const char* name)
    {
        return std::unique_ptr<Object>(new CContractRoot(String(name)));
    }
    static Object& AddChild(Object& parent, const char* name)
    {
        return *static_cast<Object*>(parent.CreateItem(name));
    }
    static uint32_t ChildCount(Object& object) { return uint32_t(object.children.size()); }
    static std::vector<std::pair<float, float>> Keys(Object& object, EAnimatixCurve curve)
    {
        const CAnimatixObject::Track* tracks[] = {&object.alpha, &object.alpha_test_ref, &object.rotation,
                                                  &object.scale, &object.scale_y, &object.color};
        std::vector<std::pair<float, float>> keys;
        if (const CAnimatixObject::Track& track = *tracks[int(curve)])
            for (const CCurve2D::SNode& node : track->GetNodes())
                keys.emplace_back(node.position.x, node.position.y);
        return keys;
    }
    static void SetTimeline(Object& object, const SAnimatixTimeline& timeline)
    {
        object.timelineLength = timeline.length;
        object.timelineStart = timeline.start;
        object.localTime = timeline.time;
        object.reversed = timeline.reversed;
        object.timeline_loop = timeline.loop;
        object.timeline_loops_repeat = timeline.loopsRepeat;
        object.loopCount = timeline.loopsDone;
    }
};
} // namespace

INSTANTIATE_TYPED_TEST_SUITE_P(CAnimatixObject, AnimatixObjectContract, SAnimatixTraits);
