#pragma once

// Reading a curve from its text form, for core code that receives curve texts
// (the curves manager's text cache). The file system implements it with the
// simple-XML reader; core never links the file system.

#include "core/String.h"

class ICurve;

class ICurveTextFormat
{
public:
    virtual ~ICurveTextFormat() = default;
    // Parses text and reads it into curve. False when the text is no curve
    // of curve's kind; the curve is then unchanged, or, for a colour curve
    // whose inner curve failed, read as far as it got.
    virtual bool LoadFromXMLText(ICurve& curve, const String& text) const = 0;
};
