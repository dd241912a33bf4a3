#pragma once

// Builds a vector image document from the root element of a parsed SVG file. The subset read: the
// shapes path, rect, circle, ellipse, line, polyline and polygon; the structure elements g, defs and
// use; linear and radial gradients with their stops. Everything else is skipped without a message.

#include "engine/resources/vector_image.h"

class TiXmlElement;

namespace Plinth
{
// A new document owned by the caller, or null when the element is not named exactly "svg" (the data
// is then not an SVG image). References to gradients and named nodes are resolved before it returns.
VectorImageDOM::Document* ParseSVG(const TiXmlElement* root);

// Reads the stops and the attributes both gradient kinds share (id, units, spread, transform and the
// gradient inherited through xlink:href) into the method, registering it by id with the document.
void ParseSvgCommonGradientInfo(const TiXmlElement* element, VectorImageDOM::ComplexPaintMethod* method,
                                VectorImageDOM::Document& document);

// Reads the attributes and style declarations of one gradient stop, by name without regard to case:
// "stop-color", "stop-opacity" and "offset". A colour sets the alpha back to full, so an opacity
// only holds when it comes after the colour.
class StopCSSBlockAttribParser
{
public:
    explicit StopCSSBlockAttribParser(VectorImageDOM::ComplexPaintMethod::ColourStop& stop) : m_stop(stop) {}

    void operator()(const char* name, const char* value);

private:
    VectorImageDOM::ComplexPaintMethod::ColourStop& m_stop;
};
} // namespace Plinth
