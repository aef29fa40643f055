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
    float Tone = 0.5f;    // how much light falls here, 0 dark .. 1 bright
    bool Cloth = false;   // dark cloth: a deep wash under hatching that runs one way only
    TRgb Tint;            // enamel colour, laid as a flat wash without hatching
    float TintAmount = 0; // 0 for the greyscale ink drawing
    float Hatch = 0.8f;   // the direction hatching runs in, radians on the picture
    float Line = 0;       // ink of outlines and joints, 0..1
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

// The emblem: a riveted ring round an enamelled plate, a red device (a chevron under a lozenge)
// on a blue field: the one colour in the drawing.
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
    // The plate: a blue field inside an engraved silver fillet, lit from the upper left.
    ink.Tone = 0.62f - 0.18f * u - 0.12f * v;
    ink.Line = std::max(ink.Line, 1 - Smoothstep(0.0f, 1.0f, std::fabs(d - 0.78f * r)));
    if (q > 0.78f) return true; // the fillet stays bare metal
    ink.Tint = Rgb8(36, 72, 178);
    ink.TintAmount = 1;
    // The device: a broad chevron pointing down, a lozenge above it, both in red.
    const float arms =
        std::min(SdSegment(u, v, -0.44f, -0.12f, 0.0f, 0.36f), SdSegment(u, v, 0.44f, -0.12f, 0.0f, 0.36f));
    const float chevron = std::max(arms - 0.11f, v - 0.5f);
    const float lozenge = (std::fabs(u) + std::fabs(v + 0.34f) * 0.8f) * 0.78f - 0.15f;
    const float device = std::min(chevron, lozenge) * r; // pixels
    ink.Line = std::max(ink.Line, 1 - Smoothstep(0.0f, 1.1f, std::fabs(device)));
    if (device < 0) {
        ink.Tint = Rgb8(206, 34, 38);
        ink.Tone = 0.7f - 0.2f * u - 0.15f * v;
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

// Hooded figures kneeling in two rows either side of the aisle, each turned towards the emblem and
// seen from the side: the robe over the folded legs, the bowed back, the hood with its face opening
// in shadow, and the near sleeve reaching forward to hands held together or laid on the floor.
struct TFigure {
    float X, Z, Size, Bow; // floor position, metres; size factor; how deep the bow is, 0..1
    float Facing;          // +1 faces right on the picture, -1 left
};
constexpr TFigure Figures[] = {
    {-1.6f, 4.1f, 1.15f, 0.2f, 1},  {-1.5f, 5.7f, 1.13f, 0.9f, 1},   {-1.4f, 7.3f, 1.15f, 0.3f, 1},
    {-1.3f, 8.8f, 1.12f, 0.85f, 1}, {1.62f, 4.5f, 1.15f, 0.85f, -1}, {1.52f, 6.1f, 1.16f, 0.25f, -1},
    {1.42f, 7.6f, 1.13f, 0.9f, -1}, {1.32f, 9.0f, 1.15f, 0.3f, -1},
};

float SmoothMin(float a, float b, float k) {
    const float h = Clamp01(0.5f + 0.5f * (b - a) / k);
    return Mix(b, a, h) - k * h * (1 - h);
}

struct TPoint {
    float X = 0, Y = 0;
};
TPoint operator+(TPoint a, TPoint b) {
    return {a.X + b.X, a.Y + b.Y};
}
TPoint operator-(TPoint a, TPoint b) {
    return {a.X - b.X, a.Y - b.Y};
}
TPoint operator*(TPoint a, float s) {
    return {a.X * s, a.Y * s};
}
float Dot(TPoint a, TPoint b) {
    return a.X * b.X + a.Y * b.Y;
}
// The unit vector `angle` radians from straight up, turned towards the figure's front.
TPoint Along(float angle) {
    return {std::sin(angle), std::cos(angle)};
}

// A limb or a fold of cloth: a segment whose thickness runs from ra at a to rb at b.
float SdTaper(TPoint p, TPoint a, float ra, TPoint b, float rb) {
    const TPoint ab = b - a, ap = p - a;
    const float t = std::clamp(Dot(ap, ab) / std::max(Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    const TPoint q = ap - ab * t;
    return std::sqrt(Dot(q, q)) - Mix(ra, rb, t);
}

// The joints of a kneeling figure facing +u, in figure units: metres, v up from the floor.
struct TPose {
    TPoint Hip, Shoulder, Head, HoodPeak, Elbow, Wrist, Hand;
    TPoint Up, Front; // the head's top and the way its face looks
    float Lean;       // of the back from upright, radians
    float Reach;      // 0 hands together before the chest .. 1 forearms on the floor
};
TPose PoseFor(float bow) {
    TPose p;
    // From kneeling upright with the head bowed to bent forward with the back level, hips high.
    p.Lean = (18 + 82 * bow) * Pi / 180;
    p.Hip = {-0.22f + 0.06f * bow, 0.46f + 0.06f * bow};
    const TPoint along = Along(p.Lean);
    p.Shoulder = p.Hip + along * 0.42f;
    // The head hangs lower than the back: the deeper the bow, the more it turns to the floor.
    p.Up = Along(p.Lean + (28 + 22 * bow) * Pi / 180);
    p.Front = {p.Up.Y, -p.Up.X};
    p.Head = p.Shoulder + p.Up * 0.19f;
    p.HoodPeak = p.Shoulder - along * 0.05f;
    // Hands held together before the chest; in the deepest bows the forearms lie on the floor
    // ahead of the head.
    const float reach = Smoothstep(0.45f, 0.8f, bow);
    const TPoint praying = p.Shoulder + TPoint{0.25f, -0.16f};
    const TPoint floor = {p.Head.X + 0.3f, 0.04f};
    p.Hand = praying * (1 - reach) + floor * reach;
    const TPoint arm = p.Hand - p.Shoulder;
    p.Wrist = p.Shoulder + arm * (1 - 0.07f / std::sqrt(Dot(arm, arm)));
    const TPoint hanging = p.Shoulder + TPoint{0.03f, -0.27f}, onFloor = {p.Head.X - 0.04f, 0.07f};
    p.Elbow = hanging * (1 - reach) + onFloor * reach;
    p.Reach = reach;
    return p;
}

// The parts of a figure, back to front; each a signed distance in figure units.
enum TPart { Robe, Hood, Face, Sleeve, Hands, PartCount };
void MeasureParts(TPoint p, const TPose& pose, float d[PartCount]) {
    // The robe: folded legs under a mound of cloth, the seat on the heels, the bowed back.
    const float legs = SdEllipse(p.X, p.Y, 0.05f, 0.05f, 0.41f, 0.19f);
    const float seat = SdCircle(p.X, p.Y, pose.Hip.X, pose.Hip.Y, 0.19f);
    const float back = SdTaper(p, pose.Hip, 0.19f, pose.Shoulder, 0.14f);
    const float neck = SdTaper(p, pose.Shoulder, 0.1f, pose.Head, 0.07f);
    d[Robe] = std::max(SmoothMin(SmoothMin(legs, seat, 0.14f), SmoothMin(back, neck, 0.05f), 0.06f), -p.Y);
    // The hood: round over the head, drawn back to a point that falls on the shoulders.
    const TPoint crown = pose.Head + pose.Front * 0.02f;
    d[Hood] = SmoothMin(SdCircle(p.X, p.Y, crown.X, crown.Y, 0.13f),
                        SdTaper(p, pose.Head - pose.Front * 0.03f, 0.11f, pose.HoodPeak, 0.08f), 0.03f);
    // The opening at its front, the face inside lost in shadow.
    const TPoint face = pose.Head + pose.Front * 0.085f - pose.Up * 0.015f, q = p - face;
    d[Face] = std::max(SdEllipse(Dot(q, pose.Up), Dot(q, pose.Front), 0, 0, 0.085f, 0.055f), d[Hood] + 0.02f);
    // The near sleeve, wide at its mouth, and the hands coming out of it.
    // A wide sleeve hangs in a point below the forearm while the hands are raised.
    const float drape = SdTaper(p, pose.Elbow + TPoint{0.02f, -0.01f}, 0.05f,
                                pose.Wrist + TPoint{-0.02f, -0.07f - 0.05f * (1 - pose.Reach)}, 0.035f);
    d[Sleeve] = SmoothMin(SmoothMin(SdTaper(p, pose.Shoulder, 0.08f, pose.Elbow, 0.062f),
                                    SdTaper(p, pose.Elbow, 0.062f, pose.Wrist, 0.08f), 0.02f),
                          pose.Reach > 0.5f ? 1.0f : drape, 0.02f);
    d[Hands] = SdTaper(p, pose.Wrist, 0.04f, pose.Hand, 0.032f);
}

bool DrawFigure(float sx, float sy, const TFigure& f, TInk& ink) {
    const float scale = Focal / f.Z * f.Size; // pixels per metre
    const float fx = Project(f.X, f.Z), fy = ProjectY(0, f.Z);
    const TPoint p = {(sx - fx) / scale * f.Facing, (fy - sy) / scale};
    if (p.X < -0.75f || p.X > 1.0f || p.Y < -0.12f || p.Y > 1.3f) return false;
    const TPose pose = PoseFor(f.Bow);
    float d[PartCount];
    MeasureParts(p, pose, d);
    float outer = d[Robe];
    for (int k = Hood; k < PartCount; ++k)
        if (k != Face) outer = std::min(outer, d[k]);
    const float px = outer * scale; // pixels
    if (px > 1.2f) {
        // Its shadow on the floor, a dark pool round the hem.
        if (SdEllipse(p.X, p.Y, 0.05f, 0.0f, 0.62f, 0.08f) < 0 && p.Y < 0.05f) ink.Tone *= 0.35f;
        return false;
    }
    ink.Line = 1 - Smoothstep(0.0f, 1.4f, std::fabs(px));
    if (px > 0) return true;
    // The frontmost part here, and the outlines of the parts in front of the robe.
    int top = Robe;
    for (int k = Hood; k < PartCount; ++k)
        if (d[k] < 0) top = k;
    for (int k = Hood; k < PartCount; ++k) {
        bool hidden = false;
        for (int j = k + 1; j < PartCount; ++j)
            hidden = hidden || (d[j] < 0 && j != Face);
        if (!hidden) ink.Line = std::max(ink.Line, 1 - Smoothstep(0.0f, 1.2f, std::fabs(d[k] * scale)));
    }
    // Cloth lit from the torch on the figure's own side, behind and above it.
    const float tx = Project(f.X < 0 ? -2.95f : 2.95f, 6), ty = ProjectY(2.45f, 6);
    TPoint light = {(tx - fx) * f.Facing, fy - ty - 0.6f * scale};
    light = light * (1 / std::sqrt(Dot(light, light)));
    const float e = 0.01f;
    float dx[PartCount], dy[PartCount];
    MeasureParts({p.X + e, p.Y}, pose, dx);
    MeasureParts({p.X, p.Y + e}, pose, dy);
    TPoint normal = {dx[top] - d[top], dy[top] - d[top]};
    normal = normal * (1 / std::max(std::sqrt(Dot(normal, normal)), 1e-6f));
    const float rim = Clamp01(1 - (-d[top]) / 0.09f), facing = std::max(0.0f, Dot(normal, light));
    ink.Tone = 0.1f + 0.62f * rim * facing + 0.1f * facing + 0.05f * Clamp01(normal.Y);
    const TPoint along = Along(pose.Lean);
    ink.Hatch = 0.35f * f.Facing; // falling lines, slanted like the cloth
    ink.Cloth = true;
    switch (top) {
    case Robe: {
        // Folds: down the back, and spreading from the seat over the legs to the hem.
        const TPoint q = p - pose.Hip;
        const float across = q.X * along.Y - q.Y * along.X, up = Dot(q, along);
        if (up > 0.05f && up < 0.42f) {
            const float fold = std::fabs(Frac((across + 0.02f * std::sin(up * 17 + f.X)) / 0.085f) - 0.5f);
            if (fold * 0.085f * scale < 0.55f && std::fabs(across) < 0.13f)
                ink.Line = std::max(ink.Line, 0.75f);
        }
        if (p.Y < pose.Hip.Y - 0.05f) {
            // A few long folds fall from the seat and spread over the legs to the hem.
            const TPoint o = p - (pose.Hip + TPoint{0.1f, 0.35f});
            const float fan = std::atan2(o.X, -o.Y) + 0.05f * std::sin(p.Y * 19 + f.Z);
            const float fold = std::fabs(Frac(fan / 0.32f + 0.5f) - 0.5f);
            if (fold * 0.32f * std::sqrt(Dot(o, o)) * scale < 0.6f && p.Y > 0.04f && fan > -0.8f &&
                fan < 0.9f)
                ink.Line = std::max(ink.Line, 0.7f);
        }
        // A cord round the waist.
        const float cord = std::fabs(up - 0.13f - 0.04f * across) * scale;
        if (std::fabs(across) < 0.2f && cord < 0.8f) ink.Line = std::max(ink.Line, 0.9f);
        break;
    }
    case Hood:
        ink.Tone = std::max(ink.Tone, 0.14f);
        break;
    case Face: {
        // The face lost in the hood's shadow: only the tip of the nose and the chin catch a little light.
        const TPoint q = p - (pose.Head + pose.Front * 0.1f);
        ink.Tone = 0.01f + 0.05f * Clamp01(1 - std::sqrt(Dot(q, q)) / 0.04f);
        ink.Cloth = false;
        break;
    }
    case Sleeve: {
        // The cloth gathers where the arm bends.
        const TPoint q = p - pose.Elbow;
        const float ring = std::fabs(std::sqrt(Dot(q, q)) - 0.06f) * scale;
        if (ring < 0.6f && q.Y < 0.03f) ink.Line = std::max(ink.Line, 0.7f);
        break;
    }
    case Hands:
        ink.Tone = 0.3f + 0.35f * facing + 0.1f * Clamp01(normal.Y);
        break;
    }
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

TRgb Paint(float sx, float sy) {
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
    float hatch = ink.TintAmount > 0 ? 0.0f
                  : ink.Cloth        ? 0.8f * HatchInk(sx, sy, std::max(tone, 0.36f), ink.Hatch)
                                     : HatchInk(sx, sy, tone, ink.Hatch);
    float line = ink.Line * (1 - 0.6f * flame);
    // The corner the signature sits in is kept light.
    const float corner = Smoothstep(530, 560, sx) * Smoothstep(436, 446, sy);
    hatch *= 1 - 0.85f * corner;
    line *= 1 - 0.7f * corner;
    line = std::max(line, InkSignature(sx, sy));
    // Wash and paper: a grey wash follows the tone, the paper has a faint grain.
    const float paper = 0.9f + 0.06f * Fbm(sx * 0.15f, sy * 0.15f, 3, 3);
    const float wash = ink.Cloth ? 0.18f + 0.82f * tone : 0.5f + 0.5f * tone;
    const float grey = paper * wash * (1 - 0.92f * hatch) * (1 - line);
    if (ink.TintAmount <= 0) return Grey(grey);
    const TRgb enamel = ink.Tint * (paper * (0.72f + 0.45f * tone) * (1 - line));
    return Mix(Grey(grey), enamel, ink.TintAmount);
}

} // namespace

// The palette: a full run of greys for the drawing, then two short ramps for the emblem's enamel.
constexpr int Greys = 224, RampSize = 16;

std::vector<TRgb8> VaultPalette() {
    std::vector<TRgb8> palette;
    for (int i = 0; i < Greys; ++i) {
        const auto v = uint8_t(std::lround(i * 255.0f / (Greys - 1)));
        palette.push_back({v, v, v});
    }
    const TRgb ramps[2][2] = {{Rgb8(6, 12, 40), Rgb8(120, 158, 240)}, {Rgb8(44, 6, 8), Rgb8(250, 112, 104)}};
    for (const auto& ramp : ramps)
        for (int k = 0; k < RampSize; ++k)
            palette.push_back(ToRgb8(Mix(ramp[0], ramp[1], k / float(RampSize - 1))));
    return palette;
}

// Grey samples take the nearest grey; coloured ones the nearest entry of the whole palette.
uint8_t NearestEntry(TRgb c, const std::vector<TRgb8>& palette) {
    const float hi = std::max({c.R, c.G, c.B}), lo = std::min({c.R, c.G, c.B});
    if (hi - lo < 0.05f) return uint8_t(std::lround(Clamp01(Luma(c)) * (Greys - 1)));
    const TRgb8 q = ToRgb8(c);
    int best = 0, bestDistance = 1 << 30;
    for (size_t i = 0; i < palette.size(); ++i) {
        const int dr = palette[i].R - q.R, dg = palette[i].G - q.G, db = palette[i].B - q.B;
        const int distance = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (distance < bestDistance) bestDistance = distance, best = int(i);
    }
    return uint8_t(best);
}

TIndexed MakeVault() {
    TCanvas canvas(W, H);
    Supersample(canvas, 3, [](float x, float y) { return TSample{Paint(x, y), 1.0f}; });
    TIndexed picture;
    picture.Width = W, picture.Height = H;
    picture.Palette = VaultPalette();
    picture.Pixels.resize(size_t(W) * H);
    for (size_t i = 0; i < picture.Pixels.size(); ++i)
        picture.Pixels[i] = NearestEntry(canvas.Colour[i], picture.Palette);
    return picture;
}

} // namespace qv::art
