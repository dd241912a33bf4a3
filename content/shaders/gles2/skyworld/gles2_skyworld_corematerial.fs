// The sky-world core material's fragment stage. USE_DEPTH_RENDERING writes depth only (alpha test
// kept); the colour pass builds the surface colour from the material colour, the vertex colour and
// the textures the defines name, lights it and adds specular and rim terms.
// Every declaration stands on a line of its own: the engine reads the inputs from these lines.
precision mediump float;

uniform sampler2D IN_texture_diffuse;
uniform sampler2D IN_texture_secondDiffuse;
uniform sampler2D IN_texture_skymap_specular;
uniform sampler2D IN_texture_glossMap;
uniform sampler2D IN_texture_normalMap;
uniform sampler2D IN_texture_toon;

// Declared for the sky's sun; the scene lights through its coefficients instead.
uniform vec3 IN_scene_sunlight_dir;
uniform vec3 IN_scene_sunlight_colour;
uniform float IN_scene_sunlight_brightness;
uniform vec3 IN_scene_sunlight_specularcolour;

uniform float IN_material_specpow;
uniform float IN_material_speclevel;
uniform vec3 IN_material_speccolour;
uniform vec3 IN_material_specdir;
uniform float IN_material_ambientscale;
uniform vec3 IN_material_ambientcolour;
uniform vec4 IN_material_colour;
uniform vec3 IN_material_model_origin;
uniform vec3 IN_material_rimcolour;
uniform float IN_material_rimpower;
uniform float IN_material_rimscale;

#ifdef USE_PP_LIGHTING
uniform vec3 IN_omnilight_colour[OMNILIGHT_COUNT];
uniform float IN_omnilight_radius[OMNILIGHT_COUNT];
uniform vec3 IN_omnilight_pos[OMNILIGHT_COUNT];
#endif

uniform vec3 IN_scene_eye_pos;
uniform vec3 IN_scene_eye_dir;
uniform float IN_scene_ambientscale;
uniform float IN_scene_lerp;
uniform vec3 IN_toon_dir;

// Second-order spherical-harmonics irradiance, three colour channels per coefficient.
uniform vec3 IN_diffuse_L00;
uniform vec3 IN_diffuse_L1m1;
uniform vec3 IN_diffuse_L10;
uniform vec3 IN_diffuse_L11;
uniform vec3 IN_diffuse_L2m2;
uniform vec3 IN_diffuse_L2m1;
uniform vec3 IN_diffuse_L20;
uniform vec3 IN_diffuse_L21;
uniform vec3 IN_diffuse_L22;

varying vec2 v_uv;
varying vec4 v_colour;
varying vec3 v_worldPosition;
varying vec3 v_worldNormal;

vec3 Irradiance(vec3 n)
{
    const float c1 = 0.429043;
    const float c2 = 0.511664;
    const float c3 = 0.743125;
    const float c4 = 0.886227;
    const float c5 = 0.247708;
    return c1 * IN_diffuse_L22 * (n.x * n.x - n.y * n.y) + c3 * IN_diffuse_L20 * n.z * n.z + c4 * IN_diffuse_L00 -
           c5 * IN_diffuse_L20 + 2.0 * c1 * (IN_diffuse_L2m2 * n.x * n.y + IN_diffuse_L21 * n.x * n.z +
                                             IN_diffuse_L2m1 * n.y * n.z) +
           2.0 * c2 * (IN_diffuse_L11 * n.x + IN_diffuse_L1m1 * n.y + IN_diffuse_L10 * n.z);
}

// The sky specular image is a latitude and longitude map around +z.
vec3 SkySpecular(vec3 r)
{
    float u = atan(r.y, r.x) * 0.1591549 + 0.5;
    float v = acos(clamp(r.z, -1.0, 1.0)) * 0.3183099;
    return texture2D(IN_texture_skymap_specular, vec2(u, v)).rgb;
}

void main()
{
    vec4 colour = IN_material_colour;
#ifdef USE_TERRAIN_BLENDING
    // The vertex alpha says how much of the second texture shows.
    vec4 first = texture2D(IN_texture_diffuse, v_uv);
    vec4 second = texture2D(IN_texture_secondDiffuse, v_uv);
    colour *= vec4(v_colour.rgb, 1.0) * mix(first, second, v_colour.a);
#else
    colour *= v_colour;
#ifdef USE_DIFFUSE_TEXTURE
    colour *= texture2D(IN_texture_diffuse, v_uv);
#endif
#endif

#ifdef USE_ALPHA_TEST
    if (colour.a < 0.5)
        discard;
#endif

#ifdef USE_DEPTH_RENDERING
    gl_FragColor = vec4(gl_FragCoord.z, gl_FragCoord.z, gl_FragCoord.z, 1.0);
#else
    vec3 n = normalize(v_worldNormal);
    vec3 toEye = normalize(IN_scene_eye_pos - v_worldPosition);

#ifdef USE_IMAGE_BASED_LIGHTING
    vec3 light = max(Irradiance(n), vec3(0.0)) * IN_scene_ambientscale * IN_material_ambientcolour *
                 IN_material_ambientscale;
#else
    // Self-illuminated: the surface shows its own colour.
    vec3 light = vec3(1.0);
#endif

#ifdef USE_TOON_SHADING
    float facing = dot(n, IN_toon_dir) * 0.5 + 0.5;
    light *= texture2D(IN_texture_toon, vec2(clamp(facing, 0.0, 1.0), 0.5)).rgb;
#endif

#ifdef USE_PP_LIGHTING
    for (int i = 0; i < OMNILIGHT_COUNT; ++i)
    {
        vec3 toLight = IN_omnilight_pos[i] - v_worldPosition;
        float distance = length(toLight);
        float reach = clamp(1.0 - distance / max(IN_omnilight_radius[i], 0.0001), 0.0, 1.0);
        light += IN_omnilight_colour[i] * reach * max(dot(n, toLight / max(distance, 0.0001)), 0.0);
    }
#endif

    vec3 result = colour.rgb * light;

#ifdef USE_SPECULAR
#ifdef USE_SPECULAR_MATH
    vec3 reflected = reflect(normalize(IN_material_specdir), n);
    vec3 specular = vec3(pow(max(dot(reflected, toEye), 0.0), max(IN_material_specpow, 1.0)));
#elif defined(USE_SPECULAR_SKIPPING)
    // Faceted: the sky is looked up along the eye's own direction mirrored by the normal, with no
    // per-pixel view vector.
    vec3 specular = SkySpecular(reflect(normalize(IN_scene_eye_dir), n));
#else
    vec3 specular = SkySpecular(reflect(-toEye, n));
#endif
#ifdef USE_GLOSS_MAP
    specular *= texture2D(IN_texture_glossMap, v_uv).r;
#endif
    result += specular * IN_material_speclevel * IN_material_speccolour;
#endif

#ifdef USE_RIM_SHADING
    float rim = pow(1.0 - max(dot(n, toEye), 0.0), max(IN_material_rimpower, 0.0001));
    result += IN_material_rimcolour * rim * IN_material_rimscale;
#endif

    gl_FragColor = vec4(result, colour.a);
#endif
}
