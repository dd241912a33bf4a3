// A test effect for the vertex batches: the unlit vertex stage with the colour brought from the
// batch's 0 to 255 scale.
attribute vec4 IN_position;
attribute vec2 IN_uv;
attribute vec4 IN_vertexcolour;

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;

varying vec2 v_uv;
varying vec4 v_colour;

void main()
{
    gl_Position = projectionmatrix * viewmatrix * worldmatrix * vec4(IN_position.xyz, 1.0);
    v_uv = IN_uv;
    v_colour = IN_vertexcolour / 255.0;
}
