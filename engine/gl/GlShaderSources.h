#pragma once

namespace korveld::engine::glsl
{

/// Surface shader shared by meshes, terrain, instanced draws and billboards. `INSTANCED` takes
/// the model matrix from per-instance attributes 5..8.
inline constexpr const char* SURFACE_VERTEX = R"(
layout(location = 0) in vec3 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv0;
layout(location = 3) in vec2 aUv1;
layout(location = 4) in vec4 aColor;
#ifdef INSTANCED
layout(location = 5) in mat4 aInstance;
#endif
uniform mat4 uModel;
uniform mat4 uView;
uniform mat4 uProj;
uniform vec4 uMainTexST;
uniform vec4 uLightmapST;
uniform int uFeatures;
uniform vec3 uCameraRight;
uniform vec3 uCameraUp;
out vec3 vWorldPos;
out vec3 vNormal;
out vec2 vUv0;
out vec2 vUv1;
out vec4 vColor;
out float vViewDepth;
void main()
{
#ifdef INSTANCED
    mat4 model = aInstance;
#else
    mat4 model = uModel;
#endif
    vec4 world;
    if ((uFeatures & 64) != 0)
    {
        // Billboard: the quad's x and y span the camera plane, scaled by the instance's columns.
        float sx = length(model[0].xyz);
        float sy = length(model[1].xyz);
        world = vec4(model[3].xyz + uCameraRight * aPosition.x * sx + uCameraUp * aPosition.y * sy, 1.0);
        vNormal = -cross(uCameraRight, uCameraUp);
    }
    else
    {
        world = model * vec4(aPosition, 1.0);
        vNormal = mat3(model) * aNormal;
    }
    vWorldPos = world.xyz;
    vUv0 = aUv0 * uMainTexST.xy + uMainTexST.zw;
    vUv1 = aUv1 * uLightmapST.xy + uLightmapST.zw;
    vColor = aColor;
    vec4 view = uView * world;
    vViewDepth = -view.z;
    gl_Position = uProj * view;
}
)";

inline constexpr const char* SURFACE_FRAGMENT = R"(
in vec3 vWorldPos;
in vec3 vNormal;
in vec2 vUv0;
in vec2 vUv1;
in vec4 vColor;
in float vViewDepth;
uniform int uFeatures;
uniform vec4 uColor;
uniform sampler2D uMainTex;
uniform sampler2D uLightMap;
uniform sampler2D uControl;
uniform sampler2D uSplat0;
uniform sampler2D uSplat1;
uniform sampler2D uSplat2;
uniform sampler2D uSplat3;
uniform vec4 uSplatST[4];
uniform int uSplatCount;
uniform float uCutoff;
uniform vec3 uLightDir;
uniform vec3 uLightColor;
uniform vec3 uAmbient;
uniform sampler2DShadow uShadowMap;
uniform mat4 uShadowMatrix;
uniform float uShadowStrength;
uniform int uShadowsOn;
uniform int uFogMode;
uniform vec4 uFogColor;
uniform vec3 uFogParams;
out vec4 oColor;
void main()
{
    vec4 base = uColor;
    if ((uFeatures & 8) != 0)
    {
        vec4 control = texture(uControl, vUv0);
        vec2 p = vWorldPos.xz;
        vec3 layered = vec3(0.0);
        if (uSplatCount > 0) layered += texture(uSplat0, p * uSplatST[0].xy + uSplatST[0].zw).rgb * control.r;
        if (uSplatCount > 1) layered += texture(uSplat1, p * uSplatST[1].xy + uSplatST[1].zw).rgb * control.g;
        if (uSplatCount > 2) layered += texture(uSplat2, p * uSplatST[2].xy + uSplatST[2].zw).rgb * control.b;
        if (uSplatCount > 3) layered += texture(uSplat3, p * uSplatST[3].xy + uSplatST[3].zw).rgb * control.a;
        base.rgb *= uSplatCount > 0 ? layered : vec3(1.0);
    }
    else if ((uFeatures & 1) != 0)
    {
        base *= texture(uMainTex, vUv0);
    }
    if ((uFeatures & 2) != 0)
    {
        base *= vColor;
    }
    if ((uFeatures & 16) != 0 && base.a < uCutoff)
    {
        discard;
    }
    vec3 rgb = base.rgb;
    if ((uFeatures & 256) != 0)
    {
        rgb *= texture(uLightMap, vUv1).rgb;
    }
    else if ((uFeatures & 4) != 0)
    {
        vec3 n = normalize(vNormal);
        float diffuse = length(vNormal) > 1e-5 ? max(dot(n, -uLightDir), 0.0) : 1.0;
        if ((uFeatures & 512) != 0 && uShadowsOn != 0 && diffuse > 0.0)
        {
            // 2 x 2 comparisons, filtered by the hardware: soft-edged shadows of the sun.
            vec4 s = uShadowMatrix * vec4(vWorldPos, 1.0);
            vec3 p = s.xyz / s.w;
            if (p.x > 0.0 && p.x < 1.0 && p.y > 0.0 && p.y < 1.0 && p.z < 1.0)
            {
                vec2 texel = 1.0 / vec2(textureSize(uShadowMap, 0));
                float bias = 0.0005; // of the 4 × SHADOW_DISTANCE depth range: 16 cm
                float lit = texture(uShadowMap, vec3(p.xy + vec2(-0.5, -0.5) * texel, p.z - bias));
                lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, -0.5) * texel, p.z - bias));
                lit += texture(uShadowMap, vec3(p.xy + vec2(-0.5, 0.5) * texel, p.z - bias));
                lit += texture(uShadowMap, vec3(p.xy + vec2(0.5, 0.5) * texel, p.z - bias));
                diffuse *= mix(1.0, lit * 0.25, uShadowStrength);
            }
        }
        rgb *= uAmbient + uLightColor * diffuse;
    }
    if ((uFeatures & 128) != 0 && uFogMode != 0)
    {
        float d = vViewDepth;
        float f = 1.0;
        if (uFogMode == 1) f = (uFogParams.z - d) / max(uFogParams.z - uFogParams.y, 1e-4);
        else if (uFogMode == 2) f = exp(-uFogParams.x * d);
        else f = exp(-(uFogParams.x * d) * (uFogParams.x * d));
        rgb = mix(uFogColor.rgb, rgb, clamp(f, 0.0, 1.0));
    }
    oColor = vec4(rgb, (uFeatures & 32) != 0 ? base.a : 1.0);
}
)";

/// Depth only: the shadow map pass.
inline constexpr const char* SHADOW_FRAGMENT = R"(
void main()
{
}
)";

/// Full-screen triangle from gl_VertexID; `vUv` 0..1 over the screen.
inline constexpr const char* FULLSCREEN_VERTEX = R"(
out vec2 vUv;
void main()
{
    vec2 p = vec2(float((gl_VertexID << 1) & 2), float(gl_VertexID & 2));
    vUv = p;
    gl_Position = vec4(p * 2.0 - 1.0, 1.0, 1.0);
}
)";

/// Sky behind everything: a gradient from ground to horizon to zenith along the view ray,
/// or a latitude-longitude texture when one is set.
inline constexpr const char* SKY_FRAGMENT = R"(
in vec2 vUv;
uniform mat4 uInverseViewProj;
uniform vec4 uSkyTop;
uniform vec4 uSkyHorizon;
uniform vec4 uSkyGround;
uniform int uSkyTextured;
uniform sampler2D uSkyTex;
out vec4 oColor;
void main()
{
    vec4 far = uInverseViewProj * vec4(vUv * 2.0 - 1.0, 1.0, 1.0);
    vec4 near = uInverseViewProj * vec4(vUv * 2.0 - 1.0, -1.0, 1.0);
    vec3 dir = normalize(far.xyz / far.w - near.xyz / near.w);
    if (uSkyTextured != 0)
    {
        float u = atan(dir.x, dir.z) / 6.2831853 + 0.5;
        float v = asin(clamp(dir.y, -1.0, 1.0)) / 3.1415927 + 0.5;
        oColor = vec4(texture(uSkyTex, vec2(u, v)).rgb, 1.0);
        return;
    }
    float h = dir.y;
    vec3 c = h >= 0.0 ? mix(uSkyHorizon.rgb, uSkyTop.rgb, pow(h, 0.6)) : mix(uSkyHorizon.rgb, uSkyGround.rgb, pow(-h, 0.4));
    oColor = vec4(c, 1.0);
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
