// Arbitrary text read as a curve of every kind. A curve that reads is
// evaluated across its range and written back.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/curves/Curve2D.h"
#include "core/curves/Curve3D.h"
#include "core/curves/Curve4D.h"
#include "core/curves/CurveColor.h"
#include "core/curves/CurveQuaternion.h"
#include "filesystem/CurveXML.h"
#include "filesystem/TextView.h"

namespace
{
// The curve type appears only inside the body, so callers name it; Value is deduced from the
// scale. Text that does not load ends the call before the curve is used.
template <class Curve, class Value>
void ReadAndUse(const CCurveXML& format, const String& text, const Value& scale)
{
    Curve curve;
    if (!format.LoadFromXMLText(curve, text))
        return;
    // The step is a power of two, so t is exact: 17 samples from -0.5 to 1.5, a half beyond 0 and
    // 1 on both sides.
    for (float t = -0.5f; t <= 1.5f; t += 0.125f)
        curve.Evaluate(t, scale);
    CCurveXML::WriteXML(curve, String("fuzz"));
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const String text = MakeString(std::string_view(reinterpret_cast<const char*>(data), size));
    const CCurveXML format;
    ReadAndUse<CCurve2D>(format, text, Vec2(1.0f, 1.0f));
    ReadAndUse<CCurve3D>(format, text, Vec3(1.0f, 1.0f, 1.0f));
    ReadAndUse<CCurve4D>(format, text, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    ReadAndUse<CCurveQuaternion>(format, text, Vec4(1.0f, 1.0f, 1.0f, 1.0f));
    // Colour curves are only loaded and written back, without the evaluation step, so they do not
    // go through ReadAndUse.
    CCurveColor color;
    if (format.LoadFromXMLText(color, text))
        CCurveXML::WriteXML(color, String("fuzz"));
    return 0;
}
