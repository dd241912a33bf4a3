// The sky-world core material's vertex stage. The define list picks the path: USE_STATIC feeds the
// plain model attributes; otherwise the vertex is skinned by the bone palette (USE_SKINNING with
// BONEWEIGHTS_USED_n blends n influences, without it the first bone carries the vertex rigidly).
// Every declaration stands on a line of its own: the engine reads the inputs from these lines.

uniform mat4 worldmatrix;
uniform mat4 viewmatrix;
uniform mat4 projectionmatrix;

#ifdef USE_STATIC
attribute vec3 IN_position;
attribute vec3 IN_normal;
#else
attribute vec3 IN_bone_pos0;
attribute vec3 IN_bone_norm0;
attribute vec3 IN_bone_pos1;
attribute vec3 IN_bone_norm1;
attribute vec3 IN_boneIndexs;
attribute vec3 IN_boneWeights;
uniform mat4 IN_bone_mats[MAX_BONES_TOTAL];
#endif
attribute vec2 IN_uv;
attribute vec4 IN_vertexcolour;

uniform vec2 IN_material_uvoffset;

varying vec2 v_uv;
varying vec4 v_colour;
varying vec3 v_worldPosition;
varying vec3 v_worldNormal;

#ifndef USE_STATIC
mat4 Bone(float index)
{
    return IN_bone_mats[int(index + 0.5)];
}
#endif

void main()
{
#ifdef USE_STATIC
    vec4 position = vec4(IN_position, 1.0);
    vec4 normal = vec4(IN_normal, 0.0);
#else
#if defined(USE_SKINNING) && defined(BONEWEIGHTS_USED_1)
    mat4 skin = Bone(IN_boneIndexs.x);
#elif defined(USE_SKINNING) && defined(BONEWEIGHTS_USED_2)
    mat4 skin = Bone(IN_boneIndexs.x) * IN_boneWeights.x + Bone(IN_boneIndexs.y) * IN_boneWeights.y;
#elif defined(USE_SKINNING)
    mat4 skin = Bone(IN_boneIndexs.x) * IN_boneWeights.x + Bone(IN_boneIndexs.y) * IN_boneWeights.y +
                Bone(IN_boneIndexs.z) * IN_boneWeights.z;
#else
    mat4 skin = Bone(IN_boneIndexs.x);
#endif
    vec4 position = skin * vec4(IN_bone_pos0, 1.0);
    vec4 normal = skin * vec4(IN_bone_norm0, 0.0);
#endif
    vec4 world = worldmatrix * position;
    gl_Position = projectionmatrix * viewmatrix * world;
    v_worldPosition = world.xyz;
    v_worldNormal = (worldmatrix * normal).xyz;
    v_colour = IN_vertexcolour;
#ifdef USE_UV_ANIMATION
    v_uv = IN_uv + IN_material_uvoffset;
#else
    v_uv = IN_uv;
#endif
}
