#pragma once

// The text form of curves, as simple-XML elements.
//
// A curve is an element "curve" with the attributes "id" (when the writer
// was given one), "use_x_as_time" ("1" when on) and, for 2D curves,
// "value_y_min" and "value_y_max" (when not 0 and 1); one child "node" per
// node with "position", "position_time" (when not -1), "break", "bezier" and
// "smooth" (with "bezier"), "bezier[0]" (when the previous node is a Bezier
// node) and "bezier[1]" (when this or the next node is one). Numbers are
// written "%g", vectors "(%g,%g)" and so on in stored component order; the
// reader accepts any exponent width ("1e-043" and "1e-43" alike). Flags are
// on when present and not exactly "0". A colour curve is an element
// "curve_color" holding the curves "alpha" and "color" (by their "id").
//
// This lives with the XML code because curves (core) must not link the file
// system; the curves manager reaches the reader through ICurveTextFormat.

#include "core/String.h"
#include "core/curves/ICurve.h"
#include "core/curves/ICurveTextFormat.h"
#include "filesystem/FileDataSimpleXMLNode.h"

class CCurveXML : public ICurveTextFormat
{
public:
    // Parses text and reads its root element into curve; false (curve
    // unchanged) when the text is no XML or ReadXML refuses it.
    bool LoadFromXMLText(ICurve& curve, const String& text) const override;

    // A new element for curve ("curve", or "curve_color" for a colour
    // curve); id is written when it is not empty. Null for a kind of curve
    // this format does not know.
    static CFileDataSimpleXMLNode::Handle WriteXML(const ICurve& curve, const String& id);

    // Replaces curve's nodes by those of element. False, curve unchanged, when
    // the element is missing or not named for the curve's kind; a colour
    // curve whose inner read fails keeps what was read so far.
    static bool ReadXML(ICurve& curve, const CFileDataSimpleXMLNode::Handle& element);
};
