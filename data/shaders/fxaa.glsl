// A small edge-detecting anti-aliasing blend: where the luminance contrast
// between a pixel and its four neighbours (register 2 holds one texel) is
// below max(1/32, 1/8 of the brightest), the pixel is copied; otherwise it
// is averaged with the two neighbours along the edge (weights 1/2, 1/4,
// 1/4). Flat areas and gentle gradients come through unchanged.
#define PASS_REGISTERS 3
#include "post_copy.glsli"

#ifdef PIXEL_SHADER
layout(binding = 0) uniform sampler2D Source;
#pragma texture(Source, Source, black_d, 8)
void main()
{
    vec2 t = PassRegister[2].xy;
    vec4 c = texture(Source, TexCoord);
    vec4 n = texture(Source, TexCoord - vec2(0.0, t.y));
    vec4 s = texture(Source, TexCoord + vec2(0.0, t.y));
    vec4 w = texture(Source, TexCoord - vec2(t.x, 0.0));
    vec4 e = texture(Source, TexCoord + vec2(t.x, 0.0));
    float lc = Luminance(c.rgb), ln = Luminance(n.rgb), ls = Luminance(s.rgb);
    float lw = Luminance(w.rgb), le = Luminance(e.rgb);
    float high = max(lc, max(max(ln, ls), max(lw, le)));
    float low = min(lc, min(min(ln, ls), min(lw, le)));
    if (high - low < max(1.0 / 32.0, high / 8.0))
    {
        OutColour = c;
        return;
    }
    // A larger change across x than across y means the edge runs along y.
    bool alongY = abs(lw - le) >= abs(ln - ls);
    OutColour = alongY ? 0.5 * c + 0.25 * (n + s) : 0.5 * c + 0.25 * (w + e);
}
#endif
