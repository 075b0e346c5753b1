/*
 * GLSL text for drawing surfaces, particles, the sky and texture copies, specialised by
 * preprocessor defines rather than by branches at run time. The frame block goes ahead of the
 * surface, particle and sky stages and gives them the camera values and the shared fog, gradient
 * and tone mapping functions. Vertex stages place the geometry and work out slowly changing
 * values, which fragment stages pick up by matching names and turn into the final colour. Both
 * stages of a program need the same defines, since a value written under one define is read under
 * the same one.
 */
#pragma once

namespace korveld::engine::glsl
{

/// Per-camera values every surface program reads, in one uniform block (std140) filled once per
/// camera render. Keep in step with GlFrameBlock in GlRenderBackend.cpp.
inline constexpr const char* FRAME_BLOCK = R"(
layout(std140) uniform Frame
{
    mat4 uView;
    mat4 uProj;
    mat4 uShadowMatrix;
    mat4 uLightViewProj;
    vec4 uCameraRight;
    vec4 uCameraUp;
    vec4 uLightDir;     // xyz: the direction the sun's light travels
    vec4 uLightColor;   // rgb: colour times intensity
    vec4 uAmbient;      // rgb
    vec4 uFogColor;
    vec4 uFogParams;    // density, start, end, 1 / (end - start)
    vec4 uShade;        // shadow strength, exposure, shadow depth bias, ground error per metre of distance
    vec4 uShadowRight;  // axes of the sun's view: billboards face it in the shadow pass
    vec4 uShadowUp;
};
#ifndef FOG_MODE
#define FOG_MODE 0
#endif
// Share of a surface's own colour left at view depth d (1: no fog).
float FogFactor(float d)
{
#if FOG_MODE == 1
    return clamp((uFogParams.z - d) * uFogParams.w, 0.0, 1.0);
#elif FOG_MODE == 2
    return clamp(exp(-uFogParams.x * d), 0.0, 1.0);
#elif FOG_MODE == 3
    return clamp(exp(-(uFogParams.x * d) * (uFogParams.x * d)), 0.0, 1.0);
#else
    return 1.0;
#endif
}
// Exposure, then a shoulder: colours pass unchanged up to the knee and above it bend towards white without
// reaching it, so bright snow keeps its shading instead of clipping (the slope at the knee stays 1).
vec3 ToneMap(vec3 rgb)
{
    const float knee = 0.8;
    vec3 x = rgb * uShade.y;
    vec3 t = max(x - knee, 0.0) / (1.0 - knee);
    return min(x, knee + (1.0 - knee) * t / (1.0 + t));
}
// The sky's gradient along a unit direction: ground below the horizon, horizon, zenith; smooth at the horizon.
vec3 SkyGradient(vec3 dir, vec3 top, vec3 horizon, vec3 ground)
{
    float up = 1.0 - clamp(dir.y, 0.0, 1.0);
    return dir.y >= 0.0 ? mix(horizon, top, 1.0 - up * up * up) : mix(horizon, ground, smoothstep(0.0, 0.25, -dir.y));
}
// A lit colour as it reaches the screen: fogged by the share fog of its own colour kept, tone mapped.
vec3 Present(vec3 rgb, float fog)
{
#if FOG_MODE > 0
    rgb = mix(uFogColor.rgb, rgb, fog);
#endif
#ifdef TONEMAP
    rgb = ToneMap(rgb);
#endif
    return rgb;
}
)";

/// Surface programs are built per variant: the defines name what a material uses (TEXTURE,
/// VERTEX_COLOR, LIT, TERRAIN with LAYERS 1..4, CUTOUT, TRANSPARENT, BILLBOARD, FACING, FOG_MODE 1..3,
/// LIGHTMAP_TEXTURE, SCENE_LIGHTMAP, SHADOWS, TONEMAP), how it is placed (INSTANCED) and the pass
/// (SHADOW_PASS: depth only). Light, fog and the shadow-map position are worked out per vertex;
/// a pixel reads only the textures its variant names.
inline constexpr const char* SURFACE_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv0;
layout(location = 3) in vec2 aUv1;
layout(location = 4) in vec4 aColor;
#ifdef INSTANCED
layout(location = 5) in mat4 aInstance;
#else
uniform mat4 uModel;
#endif
#ifdef SKINNED
layout(location = 9) in vec4 aBoneIndex;
layout(location = 10) in vec4 aBoneWeight;
uniform mat4 uBones[MAX_BONES];
#endif
#ifdef SHADOW_PASS
#define FACING_RIGHT uShadowRight.xyz
#define FACING_UP uShadowUp.xyz
#else
#define FACING_RIGHT uCameraRight.xyz
#define FACING_UP uCameraUp.xyz
#endif
uniform vec4 uMainTexST;
uniform vec4 uLightmapST;
out vec2 vUv0;
out vec2 vUv1;
out vec2 vLayerUv;
out vec2 vGround;
out vec4 vColor;
out float vDiffuse;
out float vFog;
out vec3 vShadowPos;
void main()
{
#ifdef INSTANCED
    mat4 model = aInstance;
#elif defined(SKINNED)
    // Each bone matrix carries the modelled pose to the world; the weights blend them.
    ivec4 bone = min(ivec4(aBoneIndex), ivec4(MAX_BONES - 1));
    mat4 model = uBones[bone.x] * aBoneWeight.x + uBones[bone.y] * aBoneWeight.y + uBones[bone.z] * aBoneWeight.z +
                 uBones[bone.w] * aBoneWeight.w;
#else
    mat4 model = uModel;
#endif
#ifdef BILLBOARD
    // The quad's x and y span the camera plane, scaled by the placement's columns.
    float sx = length(model[0].xyz);
    float sy = length(model[1].xyz);
    vec4 world = vec4(model[3].xyz + FACING_RIGHT * aPosition.x * sx + FACING_UP * aPosition.y * sy, 1.0);
    vec3 normal = -cross(FACING_RIGHT, FACING_UP);
#elif defined(FACING)
    // An upright quad across the view: the vertex is its foot, uv1 the corner's offset across and up.
    vec3 across = vec3(FACING_RIGHT.x, 0.0, FACING_RIGHT.z);
    across /= max(length(across), 1e-4);
    vec4 world = model * vec4(aPosition, 1.0) + vec4(across * aUv1.x + vec3(0.0, aUv1.y, 0.0), 0.0);
    vec3 normal = mat3(model) * aNormal;
#else
    vec4 world = model * vec4(aPosition, 1.0);
    vec3 normal = mat3(model) * aNormal;
#endif
    vUv0 = aUv0 * uMainTexST.xy + uMainTexST.zw;
#ifdef TERRAIN
    vUv0 = aUv0;
    vLayerUv = world.xz;
#endif
    vUv1 = aUv1 * uLightmapST.xy + uLightmapST.zw;
    vGround = world.xz;
    vColor = aColor;
#ifdef SHADOW_PASS
    gl_Position = uLightViewProj * world;
#else
    float len = length(normal);
    // Meshes without normals are lit as if they faced the sun.
    vDiffuse = len > 1e-5 ? max(dot(normal / len, -uLightDir.xyz), 0.0) : 1.0;
#ifdef SHADOWS
    vShadowPos = (uShadowMatrix * world).xyz;
#endif
    vec4 view = uView * world;
#ifdef DECAL
    // Pulled toward the camera by as much as the terrain drawn at a coarser level may be off at
    // this distance (more where it is seen at a grazing angle), so it stays on top of the ground.
    // An orthographic view (its projection's w row is (0, 0, 0, 1)) looks along -z everywhere and
    // allows the same error across the whole view.
    bool orthographic = uProj[3][3] > 0.5;
    float dist = max(length(view.xyz), 1e-4);
    vec3 toEye = orthographic ? vec3(0.0, 0.0, 1.0) : -view.xyz / dist;
    vec3 facingNormal = mat3(uView) * normal;
    float facing = max(abs(dot(facingNormal, toEye)) / max(length(facingNormal), 1e-5), 0.1);
    view.xyz += toEye * min(uShade.w * (orthographic ? 1.0 : dist) / facing, 0.05 * dist);
#endif
    vFog = FogFactor(-view.z);
    gl_Position = uProj * view;
#endif
}
)";

// Works in a fixed order: base colour and alpha, cutout, light, then fog and tone mapping. Cutout
// also runs in the shadow pass, so holes cast no shadow. Only one light source applies: a lightmap
// texture goes before scene lightmaps, and those before vertex light. With shadow strength 0.6 a
// fully shadowed point keeps 0.4 of the sun; ambient 0.3, sun 1 and diffuse 0.5 then give 0.3 +
// 0.5 * 0.4 = 0.5. Terrain weights are summed without normalising, so they must add up to 1 to
// keep brightness. In tinted parts, vertex alpha 0.75 lies halfway between own and outfit colour.
inline constexpr const char* SURFACE_FRAGMENT = R"(
in vec2 vUv0;
in vec2 vUv1;
in vec2 vLayerUv;
in vec2 vGround;
in vec4 vColor;
in float vDiffuse;
in float vFog;
in vec3 vShadowPos;
uniform vec4 uColor;
uniform vec4 uEditorColors[5];
uniform vec4 uFocus;
uniform vec4 uOwnColor;
uniform sampler2D uMainTex;
uniform sampler2D uLightMap;
uniform sampler2D uControl;
uniform sampler2D uSplat0;
uniform sampler2D uSplat1;
uniform sampler2D uSplat2;
uniform sampler2D uSplat3;
uniform vec4 uSplatST[4];
uniform float uCutoff;
uniform sampler2DShadow uShadowMap;
#ifndef SHADOW_PASS
out vec4 oColor;
#endif

vec3 Layer(sampler2D splat, vec4 st)
{
    return texture(splat, vLayerUv * st.xy + st.zw).rgb;
}

void main()
{
#ifdef TINTED
    // Skier parts: the vertex colour alpha says what colours the vertex: 0 keeps its own colour (skin,
    // lenses, soles), 0.5 takes the item's own colour, 1 the outfit's colour (the accents); values between
    // blend. The material's alpha is the whole part's transparency.
    vec3 tint = mix(vec3(1.0), uOwnColor.rgb, clamp(2.0 * vColor.a, 0.0, 1.0));
    tint = mix(tint, uColor.rgb, clamp(2.0 * vColor.a - 1.0, 0.0, 1.0));
    vec4 base = vec4(vColor.rgb * tint, uColor.a);
#else
    vec4 base = uColor;
#endif
#if defined(TERRAIN) && !defined(SHADOW_PASS)
#if LAYERS == 1
    // One layer covers the whole tile: its weight map is not read.
    base.rgb *= Layer(uSplat0, uSplatST[0]);
#else
    vec4 control = texture(uControl, vUv0);
    vec3 layered = Layer(uSplat0, uSplatST[0]) * control.r + Layer(uSplat1, uSplatST[1]) * control.g;
#if LAYERS > 2
    layered += Layer(uSplat2, uSplatST[2]) * control.b;
#endif
#if LAYERS > 3
    layered += Layer(uSplat3, uSplatST[3]) * control.a;
#endif
    base.rgb *= layered;
#endif
#elif defined(TEXTURE) && defined(TINTED)
    // The overlay (start number, name, flag) lies over the part where it is opaque.
    vec4 overlay = texture(uMainTex, vUv0);
    base.rgb = mix(base.rgb, overlay.rgb, overlay.a);
#elif defined(TEXTURE)
    base *= texture(uMainTex, vUv0);
#endif
#ifdef VERTEX_COLOR
    base *= vColor;
#endif
#ifdef EDITOR_COURSE
    // The editor's course: red says how much of this side lies on the ski area clear of other pieces (valid
    // colour) or not (invalid colour); green is the discipline's marker, alpha 0.5 plus the ice along the race line,
    // blue the band after a split time. The colours' alphas are how strongly marker, split and ice show.
    vec3 course = mix(uEditorColors[1].rgb, uEditorColors[0].rgb, clamp(vColor.r, 0.0, 1.0));
    course = mix(course, uEditorColors[2].rgb, clamp(vColor.g, 0.0, 1.0) * uEditorColors[2].a);
    course = mix(course, uEditorColors[4].rgb, clamp(2.0 * vColor.a - 1.0, 0.0, 1.0) * uEditorColors[4].a);
    course = mix(course, uEditorColors[3].rgb, clamp(vColor.b, 0.0, 1.0) * uEditorColors[3].a);
    base.rgb *= course;
#endif
#ifdef FOCUS
    // The focus ring: between the inner and the outer radius around the focus the overlay shows stronger, outside
    // it fainter, with a thin white line along both circles. No ring without an outer radius.
    if (uFocus.w > 0.0)
    {
        float d = distance(vGround, uFocus.xy);
        float band = step(uFocus.z, d) * step(d, uFocus.w);
        base.a = mix(base.a * 0.5, min(base.a * 2.0, 1.0), band);
        float edge = max(fwidth(d), 1e-3) * 1.5;
        float line = 1.0 - abs(d - uFocus.w) / edge;
        if (uFocus.z > 0.0)
        {
            line = max(line, 1.0 - abs(d - uFocus.z) / edge);
        }
        base = mix(base, vec4(1.0, 1.0, 1.0, 0.9), clamp(line, 0.0, 1.0));
    }
#endif
#ifdef TRACK
    base.a *= vColor.a;
#endif
#ifdef CUTOUT
    if (base.a < uCutoff)
    {
        discard;
    }
#endif
#ifndef SHADOW_PASS
    vec3 rgb = base.rgb;
#ifdef SHADOWS
    // One comparison, bilinearly filtered by the sampler: soft-edged shadows of the sun. Points
    // beyond the map's depth range count as lit.
    float lit = texture(uShadowMap, vec3(vShadowPos.xy, min(vShadowPos.z - uShade.z, 1.0)));
    float sunShare = mix(1.0, lit, uShade.x);
#else
    float sunShare = 1.0;
#endif
#if defined(LIGHTMAP_TEXTURE)
    rgb *= texture(uLightMap, vUv1).rgb;
#elif defined(SCENE_LIGHTMAP)
    // Baked light: red is the share of the sun (its angle and the terrain's own shadows), green
    // the share of the sky.
#ifdef VERTEX_LIGHTMAP
    vec2 baked = vColor.rg;
#else
    vec2 baked = texture(uLightMap, vUv1).rg;
#endif
    rgb *= uAmbient.rgb * baked.g + uLightColor.rgb * (baked.r * sunShare);
#elif defined(LIT)
    rgb *= uAmbient.rgb + uLightColor.rgb * (vDiffuse * sunShare);
#endif
    rgb = Present(rgb, vFog);
#ifdef TRANSPARENT
    oColor = vec4(rgb, base.a);
#else
    oColor = vec4(rgb, 1.0);
#endif
#endif
}
)";

/// Camera-facing particle quads from a per-particle stream: centre and size, colour, rotation.
inline constexpr const char* PARTICLE_VERTEX = R"(
layout(location = 0) in vec4 aCentreSize;
layout(location = 1) in vec4 aColor;
layout(location = 2) in float aRotation;
uniform vec4 uMainTexST;
out vec2 vUv0;
out vec4 vColor;
out float vFog;
void main()
{
    // Two triangles per particle, expanded from six vertices of the same particle.
    const vec2 corners[6] = vec2[6](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, -0.5),
                                    vec2(0.5, 0.5), vec2(-0.5, 0.5));
    vec2 c = corners[gl_VertexID % 6];
    float a = radians(aRotation);
    vec2 r = vec2(c.x * cos(a) - c.y * sin(a), c.x * sin(a) + c.y * cos(a)) * aCentreSize.w;
    vec4 world = vec4(aCentreSize.xyz + uCameraRight.xyz * r.x + uCameraUp.xyz * r.y, 1.0);
    vUv0 = (c + 0.5) * uMainTexST.xy + uMainTexST.zw;
    vColor = aColor;
    vec4 view = uView * world;
    vFog = FogFactor(-view.z);
    gl_Position = uProj * view;
}
)";

// Particles take no light or shadow: their colour is material times particle colour, times the
// texture if there is one. Without TEXTURE the whole quad has one flat colour. Fog and tone
// mapping change only rgb, so a distant particle turns towards the fog colour but keeps its
// opacity. At a fog share of 0.25 a quarter of its own colour is left. With exposure 1, a channel
// of 1.0 is tone mapped to 0.8 + 0.2 * 1 / (1 + 1) = 0.9, before any blending with the
// framebuffer.
inline constexpr const char* PARTICLE_FRAGMENT = R"(
in vec2 vUv0;
in vec4 vColor;
in float vFog;
uniform vec4 uColor;
uniform sampler2D uMainTex;
out vec4 oColor;
void main()
{
    vec4 base = uColor * vColor;
#ifdef TEXTURE
    base *= texture(uMainTex, vUv0);
#endif
    vec3 rgb = base.rgb;
    rgb = Present(rgb, vFog);
    oColor = vec4(rgb, base.a);
}
)";

/// Full-screen triangle from gl_VertexID at the far plane; `vUv` 0..1 over the screen.
inline constexpr const char* FULLSCREEN_VERTEX = R"(
out vec2 vUv;
void main()
{
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

/// The sky where no geometry was drawn: the view ray comes per vertex (it is affine across the
/// screen), the pixel shades a gradient from ground to horizon to zenith, or reads a
/// latitude-longitude texture with SKY_TEXTURE.
inline constexpr const char* SKY_VERTEX = R"(
uniform mat4 uInverseViewProj;
out vec3 vRay;
void main()
{
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2)) * 2.0 - 1.0;
    vec4 far = uInverseViewProj * vec4(p, 1.0, 1.0);
    vec4 near = uInverseViewProj * vec4(p, -1.0, 1.0);
    vRay = far.xyz / far.w - near.xyz / near.w;
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

// The interpolated ray is not of unit length, so it is normalised before its parts are used as
// angles or heights. Looking along +z reads u = 0.5, along +x u = 0.75, and u wraps around at -z;
// v runs from 0 straight down over 0.5 at the horizon to 1 straight up. The clamp keeps asin
// defined when rounding pushes y just past 1. In the gradient, a height of 0.5 is 1 - 0.5 * 0.5 *
// 0.5 = 0.875 of the way to the zenith colour, and the ground colour is reached in full at -0.25.
inline constexpr const char* SKY_FRAGMENT = R"(
in vec3 vRay;
uniform vec4 uSkyTop;
uniform vec4 uSkyHorizon;
uniform vec4 uSkyGround;
uniform sampler2D uSkyTex;
out vec4 oColor;
void main()
{
    vec3 dir = normalize(vRay);
#ifdef SKY_TEXTURE
    float u = atan(dir.x, dir.z) / 6.2831853 + 0.5;
    float v = asin(clamp(dir.y, -1.0, 1.0)) / 3.1415927 + 0.5;
    vec3 c = texture(uSkyTex, vec2(u, v)).rgb;
#else
    vec3 c = SkyGradient(dir, uSkyTop.rgb, uSkyHorizon.rgb, uSkyGround.rgb);
#endif
#ifdef TONEMAP
    c = ToneMap(c);
#endif
    oColor = vec4(c, 1.0);
}
)";

/// The sky as a dome of directions around the eye, its gradient worked out per vertex and pushed to the far
/// plane: a sky pixel only interpolates its colour.
inline constexpr const char* SKY_DOME_VERTEX = R"(
layout(location = 0) in vec3 aDirection;
uniform vec4 uSkyTop;
uniform vec4 uSkyHorizon;
uniform vec4 uSkyGround;
out vec3 vColor;
void main()
{
    vec3 c = SkyGradient(aDirection, uSkyTop.rgb, uSkyHorizon.rgb, uSkyGround.rgb);
#ifdef TONEMAP
    c = ToneMap(c);
#endif
    vColor = c;
    vec4 clip = uProj * vec4(mat3(uView) * aDirection, 1.0);
    gl_Position = clip.xyww;
}
)";

// The colour arrives finished: the dome's vertex stage has already applied the gradient and any
// tone mapping, so doing either here would apply it twice. Since colours are interpolated between
// vertices, the dome's density decides how closely the curve of the gradient is followed. The
// vertex stage uses only the rotation of the view, which keeps the dome centred on the eye, and
// copies w into z, which gives depth 1 after the divide. Against a depth buffer cleared to 1, such
// pixels pass a less-or-equal test but not a strict less test.
inline constexpr const char* SKY_DOME_FRAGMENT = R"(
in vec3 vColor;
out vec4 oColor;
void main()
{
    oColor = vec4(vColor, 1.0);
}
)";

/// Copy of a texture, tinted.
inline constexpr const char* BLIT_FRAGMENT = R"(
in vec2 vUv;
uniform sampler2D uSource;
uniform vec4 uTint;
out vec4 oColor;
void main()
{
    oColor = texture(uSource, vUv) * uTint;
}
)";

} // namespace korveld::engine::glsl
