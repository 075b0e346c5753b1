#include "engine/math/PerlinNoise.h"

#include <cmath>

namespace korveld::engine
{

const std::array<std::uint8_t, 256> PerlinNoise::PERMUTATION = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180};

namespace
{

// The reference doubles the table to 512 entries; indexing with & 255 reads the same values.
int P(int index)
{
    return PerlinNoise::PERMUTATION[static_cast<std::size_t>(index & 255)];
}

float Fade(float t)
{
    return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f);
}

float Lerp(float t, float a, float b)
{
    return a + t * (b - a);
}

// Dot product of (x, y, z) with one of twelve edge gradients (four repeated), chosen by hash.
float Grad(int hash, float x, float y, float z)
{
    int h = hash & 15;
    float u = h < 8 ? x : y;
    float v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

// Lattice cell of a finite coordinate, modulo 256. Large magnitudes go through fmod so the
// conversion to int never overflows; the low eight bits are the same either way.
int Cell(float floored)
{
    if (std::fabs(floored) < 1073741824.0f)
    {
        return static_cast<int>(floored) & 255;
    }
    return static_cast<int>(std::fmod(floored, 256.0f)) & 255;
}

} // namespace

float PerlinNoise::Noise(float x, float y, float z)
{
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z))
    {
        return 0.0f;
    }
    float fx = std::floor(x);
    float fy = std::floor(y);
    float fz = std::floor(z);
    int X = Cell(fx);
    int Y = Cell(fy);
    int Z = Cell(fz);
    x -= fx;
    y -= fy;
    z -= fz;
    float u = Fade(x);
    float v = Fade(y);
    float w = Fade(z);
    int A = P(X) + Y;
    int AA = P(A) + Z;
    int AB = P(A + 1) + Z;
    int B = P(X + 1) + Y;
    int BA = P(B) + Z;
    int BB = P(B + 1) + Z;
    return Lerp(w,
                Lerp(v, Lerp(u, Grad(P(AA), x, y, z), Grad(P(BA), x - 1.0f, y, z)),
                     Lerp(u, Grad(P(AB), x, y - 1.0f, z), Grad(P(BB), x - 1.0f, y - 1.0f, z))),
                Lerp(v, Lerp(u, Grad(P(AA + 1), x, y, z - 1.0f), Grad(P(BA + 1), x - 1.0f, y, z - 1.0f)),
                     Lerp(u, Grad(P(AB + 1), x, y - 1.0f, z - 1.0f), Grad(P(BB + 1), x - 1.0f, y - 1.0f, z - 1.0f))));
}

float PerlinNoise::Noise(float x, float y)
{
    // The z = 0 slice of the 3D field: with z = 0 the fade weight w is 0 and the outer blend
    // returns its first operand unchanged, so only the front four corners are evaluated. The
    // operations left are exactly those of the 3D path, so both give the same bits.
    if (!std::isfinite(x) || !std::isfinite(y))
    {
        return 0.0f;
    }
    float fx = std::floor(x);
    float fy = std::floor(y);
    int X = Cell(fx);
    int Y = Cell(fy);
    x -= fx;
    y -= fy;
    float u = Fade(x);
    float v = Fade(y);
    int A = P(X) + Y;
    int AA = P(A);
    int AB = P(A + 1);
    int B = P(X + 1) + Y;
    int BA = P(B);
    int BB = P(B + 1);
    return Lerp(v, Lerp(u, Grad(P(AA), x, y, 0.0f), Grad(P(BA), x - 1.0f, y, 0.0f)),
                Lerp(u, Grad(P(AB), x, y - 1.0f, 0.0f), Grad(P(BB), x - 1.0f, y - 1.0f, 0.0f)));
}

} // namespace korveld::engine
