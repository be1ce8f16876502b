#pragma once
// Makes the gradients of an SVG text read the same in SDL_image's SVG decoder as in any viewer.
// A gradient in bounding-box units (the SVG default) takes its coordinates as fractions of the
// shape it fills: x2="1" is the shape's right edge. The decoder reads a plain number there as
// a length in user units instead, so a sky from y1="0" to y2="1" is squeezed into its first
// pixel and shows only its last colour, and a radial sun of r="0.5" vanishes. Written as
// percentages ("100%") the decoder scales them by the shape, which is what the SVG means.
// Any thread; pure text in, text out.
#include <string>

namespace ink {

// svgText with every plain-number coordinate of a bounding-box linearGradient (x1, y1, x2, y2)
// or radialGradient (cx, cy, r, fx, fy) written as a percentage. Gradients in user-space units,
// values that already carry a unit or a percent sign, and everything else stay as they are.
std::string GradientFractionsAsPercent(const std::string& svgText);

}  // namespace ink
