// Textured and unlit, drawn in grey: the luminance of the modulated colour.
attribute vec4 IN_position;
attribute vec2 IN_uv;
attribute vec4 IN_vertexcolour;

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;
uniform mat4 texturematrix;
uniform vec4 displaycolour;

varying vec2 v_uv;
varying vec4 v_colour;

void main()
{
    gl_Position = projectionmatrix * viewmatrix * worldmatrix * vec4(IN_position.xyz, 1.0);
    v_uv = (texturematrix * vec4(IN_uv, 0.0, 1.0)).xy;
    // Vertex colours arrive on the 0 to 255 scale of the 2D vertex formats.
    v_colour = (IN_vertexcolour / 255.0) * displaycolour;
}
