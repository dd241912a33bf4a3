// Untextured and unlit: the vertex colour modulated by the draw colour.
attribute vec4 IN_position;
attribute vec4 IN_vertexcolour;

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;
uniform vec4 displaycolour;

varying vec4 v_colour;

void main()
{
    gl_Position = projectionmatrix * viewmatrix * worldmatrix * vec4(IN_position.xyz, 1.0);
    // Vertex colours arrive on the 0 to 255 scale of the 2D vertex formats.
    v_colour = (IN_vertexcolour / 255.0) * displaycolour;
}
