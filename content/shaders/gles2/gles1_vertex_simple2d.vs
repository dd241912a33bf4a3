// The 2D batcher's program: its quads carry position and texture coordinates only, so the colour
// of every sprite comes from the draw colour. The batcher sets each group's view and projection as
// the projection matrix and each entry's placement as the world matrix.
attribute vec4 IN_position;
attribute vec2 IN_uv;

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;
uniform mat4 texturematrix;

varying vec2 v_uv;

void main()
{
    gl_Position = projectionmatrix * viewmatrix * worldmatrix * vec4(IN_position.xyz, 1.0);
    v_uv = (texturematrix * vec4(IN_uv, 0.0, 1.0)).xy;
}
