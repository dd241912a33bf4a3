precision mediump float;

uniform sampler2D diffusetexture;

varying vec2 v_uv;
varying vec4 v_colour;

// GL ES 2.0 has no fixed-function alpha test: the display's state arrives as a comparison
// (-1 for none, else never, less, equal, less-or-equal, greater, not-equal, greater-or-equal, always)
// and a reference of 0 to 1. Both sides are compared as 8-bit steps so equal alphas compare equal.
// The engine builds the test only into the program it binds while the display's test is on: a
// shader that may discard is slower for every fragment, tested or not.
#ifdef DISPLAY_ALPHA_TEST
uniform float alphatestfunc;
uniform float alphatestref;

bool AlphaTestPasses(float alpha)
{
    if (alphatestfunc < 0.0)
        return true;
    float a = floor(alpha * 255.0 + 0.5);
    float r = floor(alphatestref * 255.0 + 0.5);
    if (alphatestfunc < 0.5)
        return false;
    if (alphatestfunc < 1.5)
        return a < r;
    if (alphatestfunc < 2.5)
        return a == r;
    if (alphatestfunc < 3.5)
        return a <= r;
    if (alphatestfunc < 4.5)
        return a > r;
    if (alphatestfunc < 5.5)
        return a != r;
    if (alphatestfunc < 6.5)
        return a >= r;
    return true;
}
#endif

void main()
{
    vec4 colour = texture2D(diffusetexture, v_uv) * v_colour;
#ifdef DISPLAY_ALPHA_TEST
    if (!AlphaTestPasses(colour.a))
        discard;
#endif
    gl_FragColor = colour;
}
