// A test effect for the vertex batches: every kind of property the batch uploads changes the
// colour, so a value that does not arrive shows in the picture. "DiffuseMap" takes the draw's
// texture; "overlay" is a texture of the property list's own.
precision mediump float;

uniform sampler2D DiffuseMap;
uniform sampler2D overlay;
uniform vec4 tint;
uniform vec3 offset;
uniform float strength;

varying vec2 v_uv;
varying vec4 v_colour;

void main()
{
    vec4 base = texture2D(DiffuseMap, v_uv) * v_colour * tint;
    vec4 extra = texture2D(overlay, v_uv);
    gl_FragColor = vec4(clamp(base.rgb * strength + extra.rgb * 0.25 + offset, 0.0, 1.0), base.a);
}
