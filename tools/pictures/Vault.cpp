// The start picture: a pen-and-wash drawing of hooded figures bowing in a torch-lit vault before a
// round emblem that hangs from chains, signed in the lower right corner.
#include <algorithm>
#include <cmath>
#include <vector>

#include "tools/pictures/Glyphs.h"
#include "tools/pictures/Pictures.h"

namespace qv::art {
namespace {

constexpr int W = 640, H = 480;
// The camera looks down the hall from its front, at eye height.
constexpr float Focal = 400, CentreX = 320, CentreY = 230, EyeY = 1.6f;
// The hall, metres: its half width, where the barrel vault springs, its depth to the back wall.
constexpr float HalfWidth = 3.2f, Spring = 3.4f, BackZ = 15;
constexpr float Ribs[] = {3, 6, 9, 12}; // depths of the pilasters and the arches of the vault

struct TInk {
    float Tone = 0.5f;  // how much light falls here, 0 dark .. 1 bright
    float Hatch = 0.8f; // the direction hatching runs in, radians on the picture
    float Line = 0;     // ink of outlines and joints, 0..1
};

struct TLight {
    float X, Y, Z, Power;
};
constexpr TLight Torches[] = {{-2.95f, 2.45f, 6, 1}, {2.95f, 2.45f, 6, 1}};

float Project(float x, float z) {
    return CentreX + Focal * x / z;
}
float ProjectY(float y, float z) {
    return CentreY - Focal * (y - EyeY) / z;
}

// A joint line of width `px` pixels at world distance `d` from the joint, seen at depth z.
float InkJoint(float d, float z, float px) {
    const float screen = d * Focal / z;
    return 1 - Smoothstep(px * 0.5f, px * 0.5f + 0.9f, screen);
}
float Frac(float v) {
    return v - std::floor(v);
}
// Distance to the nearest joint of a pattern of blocks `period` long.
float DistanceToJoint(float v, float period) {
    return std::fabs(Frac(v / period + 0.5f) - 0.5f) * period;
}

float LightAt(float px, float py, float pz, float nx, float ny, float nz) {
    float light = 0.12f + 0.2f * Clamp01(1 - pz / BackZ); // a dim fill that fades down the hall
    for (const TLight& t : Torches) {
        const float lx = t.X - px, ly = t.Y - py, lz = t.Z - pz;
        const float d2 = lx * lx + ly * ly + lz * lz, d = std::sqrt(d2);
        const float facing = std::max(0.0f, (lx * nx + ly * ny + lz * nz) / d);
        light += t.Power * 1.5f * facing / (1 + 0.22f * d2);
    }
    // Torches farther down the hall, seen only by their light on the back.
    const float far = std::exp(-std::pow((pz - 12.5f) / 2.5f, 2.0f)) * 0.25f;
    return Clamp01(light + far);
}

// The hall itself: floor, walls, vault and back wall, found by casting a ray.
TInk ShadeHall(float sx, float sy) {
    const float dx = (sx - CentreX) / Focal, dy = -(sy - CentreY) / Focal;
    // The ray leaves the hall's cross-section at t (= depth z) on the floor, a wall or the vault.
    float t = 1e9f;
    int surface = 0; // 1 floor, 2 wall, 3 vault, 4 back wall
    if (dy < 0) t = EyeY / -dy, surface = 1;
    if (std::fabs(dx) > 1e-6f) {
        const float tw = HalfWidth / std::fabs(dx);
        if (tw < t && EyeY + dy * tw <= Spring) t = tw, surface = 2;
    }
    {
        // Circle of the vault: |(dx t, EyeY - Spring + dy t)| = HalfWidth, upper half only.
        const float a = dx * dx + dy * dy, b = 2 * dy * (EyeY - Spring),
                    c = (EyeY - Spring) * (EyeY - Spring) - HalfWidth * HalfWidth;
        const float disc = b * b - 4 * a * c;
        if (disc >= 0) {
            const float tv = (-b + std::sqrt(disc)) / (2 * a);
            if (tv > 0 && tv < t && EyeY + dy * tv > Spring) t = tv, surface = 3;
        }
    }
    if (t > BackZ) t = BackZ, surface = 4;
    const float px = dx * t, py = EyeY + dy * t, pz = t;

    TInk ink;
    auto rng = [](float a, float b) {
        return Hash01(uint32_t(int32_t(std::floor(a)) + 1000), uint32_t(int32_t(std::floor(b)) + 1000), 5);
    };
    float ribDistance = 1e9f;
    for (float r : Ribs)
        ribDistance = std::min(ribDistance, std::fabs(pz - r));
    const bool onRib = ribDistance < 0.28f && surface != 4 && surface != 1;
    switch (surface) {
    case 1: {
        // Flagstones, each row shifted against the last, each stone a little different.
        ink.Tone = LightAt(px, py, pz, 0, 1, 0);
        const float row = std::floor(pz / 1.1f);
        const float shift = Frac(row * 0.37f) * 1.0f;
        const float across = DistanceToJoint(px + shift, 1.0f), along = DistanceToJoint(pz, 1.1f);
        ink.Line = std::max(InkJoint(across, pz, 1.1f), InkJoint(along, pz, 1.3f));
        ink.Tone *= 0.85f + 0.25f * rng((px + shift) / 1.0f, row);
        ink.Hatch = 1.5708f; // across the floor
        break;
    }
    case 2: {
        ink.Tone = LightAt(px, py, pz, px < 0 ? 1.0f : -1.0f, 0, 0);
        if (onRib) {
            ink.Tone = Clamp01(ink.Tone * 1.15f + 0.05f);
            ink.Line = InkJoint(std::fabs(ribDistance - 0.28f), pz, 1.6f);
            ink.Line = std::max(ink.Line, InkJoint(DistanceToJoint(py, 0.9f), pz, 1.0f));
        } else {
            const float course = std::floor(py / 0.45f);
            const float shift = Frac(course * 0.5f) * 0.9f;
            ink.Line = std::max(InkJoint(DistanceToJoint(py, 0.45f), pz, 1.0f),
                                InkJoint(DistanceToJoint(pz + shift, 0.9f), pz, 1.0f));
            ink.Tone *= 0.88f + 0.2f * rng((pz + shift) / 0.9f, course);
        }
        ink.Hatch = 0.0f; // up the walls
        break;
    }
    case 3: {
        const float nx = -px / HalfWidth, ny = -(py - Spring) / HalfWidth;
        ink.Tone = LightAt(px, py, pz, nx, ny, 0) * 0.9f;
        const float arc = std::atan2(py - Spring, px) * HalfWidth; // along the vault's curve
        if (onRib) {
            ink.Tone = Clamp01(ink.Tone * 1.15f + 0.05f);
            ink.Line = InkJoint(std::fabs(ribDistance - 0.28f), pz, 1.6f);
            ink.Line = std::max(ink.Line, InkJoint(DistanceToJoint(arc, 0.8f), pz, 1.0f));
        } else {
            const float course = std::floor(arc / 0.5f);
            const float shift = Frac(course * 0.5f) * 0.9f;
            ink.Line = std::max(InkJoint(DistanceToJoint(arc, 0.5f), pz, 0.9f),
                                InkJoint(DistanceToJoint(pz + shift, 0.9f), pz, 0.9f));
        }
        ink.Hatch = std::atan2(sy - CentreY, sx - CentreX) + 1.5708f;
        break;
    }
    case 4: {
        ink.Tone = LightAt(px, py, pz, 0, 0, -1);
        // A dark archway in the middle of the back wall.
        const float door =
            std::min(std::max(std::fabs(px) - 1.1f, py - 2.2f), std::hypot(px, py - 2.2f) - 1.1f);
        if (door < 0) {
            ink.Tone = 0.02f;
            ink.Line = InkJoint(-door, pz, 1.2f);
        } else {
            const float course = std::floor(py / 0.45f);
            const float shift = Frac(course * 0.5f) * 0.9f;
            ink.Line = std::max(InkJoint(DistanceToJoint(py, 0.45f), pz, 0.9f),
                                InkJoint(DistanceToJoint(px + shift, 0.9f), pz, 0.9f));
            ink.Line = std::max(ink.Line, InkJoint(door, pz, 2.2f));
            // The arch stones round the doorway.
            if (door < 0.35f) ink.Line = std::max(ink.Line, InkJoint(std::fabs(door - 0.35f), pz, 1.2f));
        }
        ink.Hatch = 0.785f;
        break;
    }
    }
    // The corners where floor, walls and vault meet.
    const float wallFloor = std::fabs(sy - ProjectY(0, HalfWidth / std::max(std::fabs(dx), 1e-4f)));
    if (surface <= 2 && std::fabs(dx) > 1e-4f)
        ink.Line = std::max(ink.Line, 1 - Smoothstep(0.6f, 1.6f, wallFloor));
    const float springLine = std::fabs(sy - ProjectY(Spring, HalfWidth / std::max(std::fabs(dx), 1e-4f)));
    if (surface >= 2 && surface <= 3) ink.Line = std::max(ink.Line, 1 - Smoothstep(0.6f, 1.6f, springLine));
    return ink;
}

// The emblem: a riveted ring round a plate that carries a checkered sphere.
constexpr float EmblemZ = 9.5f, EmblemY = 3.55f, EmblemR = 1.45f;
bool DrawEmblem(float sx, float sy, TInk& ink) {
    const float cx = CentreX, cy = ProjectY(EmblemY, EmblemZ), r = EmblemR * Focal / EmblemZ;
    // The chains: from two points of the rim up to a ring in the vault.
    const float ringY = ProjectY(6.45f, EmblemZ);
    for (int side = -1; side <= 1; side += 2) {
        const float ax = cx + side * r * 0.62f, ay = cy - r * 0.78f, bx = cx, by = ringY;
        const float len = std::hypot(bx - ax, by - ay), ux = (bx - ax) / len, uy = (by - ay) / len;
        const float along = (sx - ax) * ux + (sy - ay) * uy, across = -(sx - ax) * uy + (sy - ay) * ux;
        if (along < -2 || along > len + 2 || std::fabs(across) > 4) continue;
        // Links alternate: seen from the front, then edge-on.
        const float link = std::fmod(std::max(along, 0.0f), 9.0f);
        const float lu = link - 4.5f;
        const bool flat = int(std::max(along, 0.0f) / 9.0f) % 2 == 0;
        // A link seen flat is an oval ring; one seen edge-on is a short bar.
        const bool onLink = flat ? std::fabs(std::hypot(lu / 5.2f, across / 2.8f) - 1) * 3 < 1.0f
                                 : std::fabs(across) < 1.0f && std::fabs(lu) < 5.5f;
        if (onLink) {
            ink.Tone = 0.45f;
            ink.Line = 1;
            return true;
        }
    }
    const float d = std::hypot(sx - cx, sy - cy);
    if (d > r + 1) return false;
    const float u = (sx - cx) / r, v = (sy - cy) / r, q = d / r;
    ink.Hatch = 2.3f;
    ink.Line = 1 - Smoothstep(0.0f, 1.4f, std::fabs(d - r)); // its outline
    if (d > r) return ink.Line > 0;
    if (q > 0.84f) {
        // The ring: polished metal, lit from the torches on both sides.
        ink.Tone = 0.55f + 0.4f * std::fabs(u);
        ink.Line = std::max(ink.Line, 1 - Smoothstep(0.0f, 1.2f, std::fabs(d - 0.84f * r)));
        for (int k = 0; k < 12; ++k) {
            const float a = k * 2 * Pi / 12;
            const float rd =
                std::hypot(sx - (cx + std::cos(a) * 0.92f * r), sy - (cy + std::sin(a) * 0.92f * r));
            if (rd < 2.6f)
                ink.Tone = 0.95f,
                ink.Line = std::max(ink.Line, 1 - Smoothstep(0.0f, 1.0f, std::fabs(rd - 2.2f)));
        }
        return true;
    }
    // The plate, engraved with a ring, and the sphere in its middle.
    ink.Tone = 0.35f + 0.15f * u;
    ink.Line = std::max(ink.Line, 1 - Smoothstep(0.0f, 1.0f, std::fabs(d - 0.78f * r)));
    if (q < 0.6f) {
        const float bu = u / 0.6f, bv = v / 0.6f, nz = std::sqrt(std::max(0.0f, 1 - bu * bu - bv * bv));
        const float lon = std::atan2(bu, nz) + 0.3f, lat = std::asin(std::clamp(bv, -1.0f, 1.0f));
        const bool dark =
            ((int(std::floor(lon / (Pi / 6))) + int(std::floor((lat + Pi / 2) / (Pi / 6)))) & 1) != 0;
        const float shade = 0.35f + 0.65f * std::max(0.0f, -bu * 0.4f - bv * 0.5f + nz * 0.75f);
        ink.Tone = (dark ? 0.18f : 0.95f) * shade + 0.05f;
        ink.Hatch = 0.4f;
        ink.Line = std::max(ink.Line, 1 - Smoothstep(0.0f, 1.2f, std::fabs(q - 0.6f) * r));
    }
    return true;
}

// A torch in an iron sconce on a pilaster; `flame` receives how bright its fire is here.
bool DrawTorch(float px, float py, const TLight& light, TInk& ink, float& flame) {
    const float tx = Project(light.X, light.Z), ty = ProjectY(light.Y, light.Z);
    // Drawn at 1.5 times the size of its plan below, about the torch's head.
    constexpr float Size = 1.5f;
    const float sx = tx + (px - tx) / Size, sy = ty + (py - ty) / Size;
    const float side = light.X < 0 ? 1.0f : -1.0f; // the torch leans away from its wall
    // Fire: a flickering teardrop above the torch's head.
    const float fx = sx - tx, fy = sy - ty;
    const float wobble = 2.5f * (ValueNoise(fy * 0.18f, 3, 77 + uint32_t(side + 1)) - 0.5f);
    const float fr = 7 * Clamp01((fy + 30) / 30);
    const float fireD =
        fy < 0 ? std::fabs(fx - side * (-fy) * 0.1f - wobble) - fr * (1 - std::pow(-fy / 30, 1.6f))
               : std::hypot(fx, fy) - 7;
    flame = std::max(flame, std::exp(-std::max(0.0f, fireD) / 3.5f));
    if (fireD < 0 && fy > -30) {
        ink.Tone = 1;
        ink.Line = 1 - Smoothstep(0.0f, 1.2f, -fireD);
        // A second tongue inside the flame.
        const float inner =
            std::fabs(fx + side * fy * 0.05f) - fr * 0.45f * (1 - std::pow(std::max(-fy, 0.0f) / 22, 1.3f));
        if (fy > -22) ink.Line = std::max(ink.Line, 1 - Smoothstep(0.0f, 1.0f, std::fabs(inner)));
        return true;
    }
    // The stick in an iron ring, held out from the wall by an arm on a wall plate.
    const float lean = -0.18f * side; // sideways pixels per pixel down the stick
    const float stick = std::max(std::fabs((sx - tx) - (sy - ty) * lean) - 2.6f + (sy - ty) * 0.02f,
                                 std::max(ty + 6 - sy, sy - (ty + 40)));
    const float cup = SdBox(sx, sy, tx, ty + 6, 6.5f, 5, 2.5f);
    const float ringX = tx + 24 * lean, wallX = tx - side * 17;
    const float ring = std::fabs(SdEllipse(sx, sy, ringX, ty + 24, 5, 2)) - 1.1f;
    const float arm = SdSegment(sx, sy, ringX - side * 5, ty + 24, wallX, ty + 30) - 1.5f;
    const float plate = SdBox(sx, sy, wallX, ty + 30, 2, 7, 1);
    const float bracket = std::min(std::min(ring, arm), plate);
    const float d = std::min(std::min(stick, cup), bracket);
    if (d < 0.8f) {
        ink.Tone = 0.15f;
        ink.Hatch = 1.2f;
        ink.Line = d < 0 ? 0.6f : 1;
        return true;
    }
    return false;
}

// A hooded figure kneeling with its back to us, bowed towards the emblem: a broad robed back
// and the hood's point above it.
struct TFigure {
    float X, Z, Size, Bow; // floor position, metres; size factor; how deep the bow is, 0..1
};
constexpr TFigure Figures[] = {{-1.6f, 6.9f, 1.0f, 0.6f},
                               {0.0f, 7.6f, 1.0f, 0.9f},
                               {1.65f, 6.7f, 0.97f, 0.5f},
                               {-0.85f, 4.6f, 1.04f, 0.75f},
                               {0.95f, 4.2f, 1.0f, 0.4f}};

float SmoothMin(float a, float b, float k) {
    const float h = Clamp01(0.5f + 0.5f * (b - a) / k);
    return Mix(b, a, h) - k * h * (1 - h);
}

// Figure units: metres, u to the right, v up from the floor.
float ShouldersOf(float bow) {
    return 0.56f - 0.06f * bow;
}
float HoodOf(float bow) {
    return 0.7f - 0.1f * bow;
}
float DistanceToFigure(float u, float v, float bow) {
    // The robe: wide where it lies on the floor, narrowing to broad, hunched shoulders.
    const float shoulders = ShouldersOf(bow);
    const float halfWidth = Mix(0.54f, 0.33f, std::pow(Clamp01(v / shoulders), 0.6f));
    float robe = std::max(std::fabs(u) - halfWidth, v - shoulders);
    robe = std::min(robe, SdEllipse(u, v, 0, shoulders - 0.03f, 0.33f, 0.1f));
    // The hood sits low between the shoulders: a pointed arch, two circles overlapping, resting
    // on the folds of its cowl.
    const float hoodY = HoodOf(bow);
    const float hood =
        std::max(SdCircle(u, v, -0.09f, hoodY - 0.05f, 0.27f), SdCircle(u, v, 0.09f, hoodY - 0.05f, 0.27f));
    const float cowl = SdEllipse(u, v, 0, shoulders + 0.01f, 0.27f, 0.07f);
    const float shape = SmoothMin(SmoothMin(robe, cowl, 0.03f), std::max(hood, hoodY - 0.25f - v), 0.02f);
    return std::max(shape, -v);
}

bool DrawFigure(float sx, float sy, const TFigure& f, TInk& ink) {
    const float scale = Focal / f.Z * f.Size; // pixels per metre
    const float fx = Project(f.X, f.Z), fy = ProjectY(0, f.Z);
    const float u = (sx - fx) / scale, v = (fy - sy) / scale;
    if (std::fabs(u) > 0.75f || v < -0.12f || v > 1.1f) return false;
    const float d = DistanceToFigure(u, v, f.Bow) * scale; // pixels
    if (d > 1.2f) {
        // Its shadow on the floor, a dark pool round the hem.
        if (SdEllipse(u, v, 0.0f, 0.0f, 0.7f, 0.1f) < 0 && v < 0.06f) ink.Tone *= 0.35f;
        return false;
    }
    ink.Line = 1 - Smoothstep(0.0f, 1.4f, std::fabs(d));
    if (d > 0) return true;
    // Dark cloth, lit along the edges that face a torch.
    const float e = 0.01f;
    const float gx = (DistanceToFigure(u + e, v, f.Bow) - DistanceToFigure(u - e, v, f.Bow)) / (2 * e);
    const float rim = Clamp01(1 - (-d) / (0.09f * scale));
    const float left = f.X > -0.3f ? 1.0f : 0.45f, right = f.X < 0.3f ? 1.0f : 0.45f;
    const float edgeLight = rim * std::max(-gx * left, gx * right);
    ink.Tone = 0.1f + 0.65f * Clamp01(edgeLight) + 0.06f * Clamp01(v);
    ink.Hatch = 1.5708f + 0.9f * u;
    // Folds fall from the shoulders and spread towards the hem.
    const float spread = 1.2f - 0.7f * Clamp01(v / 0.6f);
    const float fold = std::fabs(Frac(u * 5.5f / spread + 0.5f + 0.15f * std::sin(v * 11 + f.X)) - 0.5f);
    if (v < 0.5f && v > 0.1f && fold < 0.05f + 0.02f * (0.5f - v)) ink.Line = std::max(ink.Line, 0.85f);
    // A rope belt, and where the hood meets the shoulders.
    const float belt = std::fabs(v - (0.3f - 0.03f * u * u) - 0.04f * std::cos(u * 4));
    if (belt * scale < 1.0f && std::fabs(u) < Mix(0.54f, 0.34f, 0.3f / 0.6f))
        ink.Line = std::max(ink.Line, 0.9f);
    // Where the hood rises from its cowl.
    const float hoodEdge = std::fabs(v - (ShouldersOf(f.Bow) + 0.07f - 0.6f * u * u)) * scale;
    if (std::fabs(u) < 0.17f) ink.Line = std::max(ink.Line, 1 - Smoothstep(0.2f, 1.2f, hoodEdge));
    // The seam down the back of the hood.
    if (v > HoodOf(f.Bow) - 0.1f && std::fabs(u - 0.02f * std::sin(v * 20)) * scale < 0.6f)
        ink.Line = std::max(ink.Line, 0.8f);
    return true;
}

// The artist's signature: a few slanted capitals and a flourish.
float InkSignature(float sx, float sy) {
    static const TTextShape text = [] {
        TTextShape t;
        t.AddLine("ZIRK", 556, 448, 0.16f, 0.3f, 54, 10);
        return t;
    }();
    const float d = text.Distance(sx, sy);
    float ink = 1 - Smoothstep(-0.3f, 0.5f, d);
    // The flourish underneath.
    const float curve = 463 + 2.5f * std::sin((sx - 556) * 0.09f);
    if (sx > 552 && sx < 622) ink = std::max(ink, 1 - Smoothstep(0.2f, 0.9f, std::fabs(sy - curve)));
    const float year = SdSegment(sx, sy, 612, 452, 608, 462) - 0.6f; // a tick after the name
    return std::max(ink, 1 - Smoothstep(0.0f, 0.7f, year));
}

// The warm light round each torch's fire, as a lift of the tone.
float GlowAt(float sx, float sy) {
    float glow = 0;
    for (const TLight& t : Torches) {
        const float d = std::hypot(sx - Project(t.X, t.Z), sy - (ProjectY(t.Y, t.Z) - 18));
        glow += 0.55f * std::exp(-d / 38);
    }
    return glow;
}

// Pen hatching: up to three layers of lines, crossing more densely where the picture is darker.
float HatchInk(float sx, float sy, float tone, float angle) {
    float ink = 0;
    const float layers[3][2] = {{0.52f, 0.0f}, {0.34f, 1.5708f}, {0.18f, 0.785f}};
    for (const auto& layer : layers) {
        if (tone >= layer[0]) break;
        const float a = angle + layer[1];
        const float wobble = 0.7f * (ValueNoise(sx * 0.03f, sy * 0.03f, 19) - 0.5f);
        const float c = sx * std::cos(a) + sy * std::sin(a) + wobble * 3;
        const float period = 4.2f;
        const float dist = std::fabs(Frac(c / period) - 0.5f) * period; // 0 on a line
        const float strength = Clamp01((layer[0] - tone) / layer[0] * 1.6f);
        const float half = 0.25f + 0.9f * strength;
        ink = std::max(ink, (1 - Smoothstep(half - 0.4f, half + 0.4f, period / 2 - dist)) *
                                (0.55f + 0.45f * strength));
    }
    if (tone < 0.07f) ink = std::max(ink, 1 - tone / 0.07f);
    return ink;
}

float Paint(float sx, float sy) {
    TInk ink = ShadeHall(sx, sy);
    const float hallLine = ink.Line;
    // Figures farthest first, so nearer ones cover them.
    std::vector<const TFigure*> order;
    for (const TFigure& f : Figures)
        order.push_back(&f);
    std::sort(order.begin(), order.end(), [](const TFigure* a, const TFigure* b) { return a->Z > b->Z; });
    bool covered = false;
    TInk object = ink;
    if (DrawEmblem(sx, sy, object)) ink = object, covered = true;
    float flame = 0;
    for (const TLight& t : Torches) {
        TInk torch = ink;
        if (DrawTorch(sx, sy, t, torch, flame)) ink = torch, covered = true;
    }
    for (const TFigure* f : order) {
        TInk figure = ink;
        if (!covered) figure.Line = hallLine;
        if (DrawFigure(sx, sy, *f, figure))
            ink = figure, covered = true;
        else
            ink.Tone = figure.Tone; // a shadow may have darkened the floor
    }
    // The fire's glow lightens everything round it; the far corners sink into the dark.
    const float rx = (sx - CentreX) / 360, ry = (sy - 220) / 300;
    const float vignette = 1 - 0.3f * Clamp01(rx * rx + ry * ry);
    float tone = Clamp01(ink.Tone * vignette + 0.8f * flame + GlowAt(sx, sy));
    float hatch = HatchInk(sx, sy, tone, ink.Hatch);
    float line = ink.Line * (1 - 0.6f * flame);
    // The corner the signature sits in is kept light.
    const float corner = Smoothstep(530, 560, sx) * Smoothstep(436, 446, sy);
    hatch *= 1 - 0.85f * corner;
    line *= 1 - 0.7f * corner;
    line = std::max(line, InkSignature(sx, sy));
    // Wash and paper: a grey wash follows the tone, the paper has a faint grain.
    const float paper = 0.9f + 0.06f * Fbm(sx * 0.15f, sy * 0.15f, 3, 3);
    const float wash = 0.5f + 0.5f * tone;
    return paper * wash * (1 - 0.92f * hatch) * (1 - line);
}

} // namespace

TIndexed MakeVault() {
    TCanvas canvas(W, H);
    Supersample(canvas, 3, [](float x, float y) { return TSample{Grey(Paint(x, y)), 1.0f}; });
    TIndexed picture;
    picture.Width = W, picture.Height = H;
    for (int i = 0; i < 256; ++i)
        picture.Palette.push_back({uint8_t(i), uint8_t(i), uint8_t(i)});
    picture.Pixels.resize(size_t(W) * H);
    for (size_t i = 0; i < picture.Pixels.size(); ++i)
        picture.Pixels[i] = uint8_t(std::lround(Clamp01(canvas.Colour[i].R) * 255));
    return picture;
}

} // namespace qv::art
