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

// How the pen treats a point: its tone, its outlines, and the two families of hatching lines that
// follow its form. The first family runs along the lines where U is a whole number of hatching
// periods, the second along those of V; both are in pixels, so that the lines keep their spacing
// on the picture. Radial (1 or 2) turns that family into lines through the vanishing point.
struct TInk {
    float Tone = 0.5f;    // how much light falls here, 0 dark .. 1 bright
    bool Cloth = false;   // dark cloth: a deep wash under the hatching
    TRgb Tint;            // enamel or fire colour, laid as a flat wash without hatching
    float TintAmount = 0; // 0 for the greyscale ink drawing
    float U = 0, V = 0;   // hatching coordinates, pixels
    int Radial = 0;       // 1 or 2: that family runs towards the vanishing point instead
    float Line = 0;       // ink of outlines and joints, 0..1
    bool Fire = false;    // gives its own light: the tint shows as it is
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

// The torches light a pool round themselves that falls off with the square of the distance; the
// rest of the hall lies in a dim fill that fades down its length.
float LightAt(float px, float py, float pz, float nx, float ny, float nz) {
    float light = 0.05f + 0.1f * Clamp01(1 - pz / BackZ);
    for (const TLight& t : Torches) {
        const float lx = t.X - px, ly = t.Y - py, lz = t.Z - pz;
        const float d2 = lx * lx + ly * ly + lz * lz, d = std::sqrt(d2);
        const float facing = std::max(0.0f, (lx * nx + ly * ny + lz * nz) / d);
        light += t.Power * 1.9f * (0.15f + 0.85f * facing) / (1 + 0.45f * d2);
    }
    // Torches farther down the hall, seen only by their light on the back.
    const float far = std::exp(-std::pow((pz - 13.5f) / 2.0f, 2.0f)) * 0.2f;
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
        ink.U = sy, ink.Radial = 2; // across the floor, then towards the back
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
        ink.Radial = 1, ink.V = std::fabs(sx - CentreX); // along the courses, then upright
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
        ink.Radial = 1, ink.V = std::hypot(sx - CentreX, sy - CentreY); // along the barrel, then round it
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
        // A flat wall facing us: nearly level lines, crossed on the slant.
        ink.U = sy + 0.2f * sx;
        ink.V = sx - 0.6f * sy;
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
            // Iron catching the torchlight, so that the chains show against the dark vault.
            ink.Tone = 0.75f;
            ink.Line = 0.35f;
            ink.U = along, ink.V = across, ink.Radial = 0;
            return true;
        }
    }
    const float d = std::hypot(sx - cx, sy - cy);
    if (d > r + 1) return false;
    const float u = (sx - cx) / r, v = (sy - cy) / r, q = d / r;
    ink.U = d, ink.V = std::atan2(sy - cy, sx - cx) * r, ink.Radial = 0; // round the ring, then across it
    ink.Line = 1 - Smoothstep(0.0f, 1.4f, std::fabs(d - r));             // its outline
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
    // Fire: a flickering teardrop above the torch's head, with a licking tongue at each side.
    const float fx = sx - tx, fy = sy - ty;
    const uint32_t seed = 77 + uint32_t(side + 1);
    auto tongue = [&](float x0, float height, float width, float bend) {
        const float wobble = 2.2f * (ValueNoise(fy * 0.2f, x0, seed) - 0.5f) * Clamp01(-fy / 10);
        const float rise = Clamp01(-fy / height);
        const float half = width * Clamp01((fy + height) / height) * (1 - std::pow(rise, 1.5f));
        return fy < 0 ? std::fabs(fx - x0 - side * (-fy) * bend - wobble) - half
                      : std::hypot(fx - x0, fy) - width;
    };
    const float body = tongue(0, 32, 7, 0.1f);
    const float licks = std::min(tongue(-4.5f, 19, 3, -0.12f), tongue(4.5f, 22, 3, 0.22f));
    const float fireD = std::min(body, licks);
    flame = std::max(flame, std::exp(-std::max(0.0f, fireD) / 3.5f));
    if (fireD < 0) {
        // Hottest low in the middle: a pale core, then the palette's reds out to a deep red rim.
        const float heat = Clamp01(-fireD / 5.5f) * (1 - 0.65f * Clamp01(-fy / 32)) + 0.15f * Clamp01(fy / 6);
        ink.Tint = heat > 0.8f ? Mix(Rgb8(250, 112, 104), Rgb8(255, 236, 226), Smoothstep(0.8f, 1.0f, heat))
                               : Mix(Rgb8(96, 20, 20), Rgb8(250, 112, 104), Smoothstep(0.0f, 0.8f, heat));
        ink.TintAmount = 1;
        ink.Fire = true;
        ink.Line = 0;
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
        ink.U = sx, ink.V = sy, ink.Radial = 0;
        ink.Line = d < 0 ? 0.6f : 1;
        return true;
    }
    return false;
}

// Hooded figures kneeling in two rows either side of the aisle, turned towards the aisle and seen
// from the side. Each is one robe from the hem on the floor over the folded legs and the seat on
// the heels up the bowed back, a cowl over the head with the face opening in shadow, and the near
// sleeve with the bare hands coming out of its mouth: held together before the chest, or, in the
// deep bows, the forearms laid on the floor ahead of the head with the palms flat.
struct TFigure {
    float X, Z, Size, Bow; // floor position, metres; size factor; how deep the bow is, 0..1
    float Facing;          // +1 faces right on the picture, -1 left
};
constexpr TFigure Figures[] = {
    {-1.55f, 4.2f, 1.25f, 0.15f, 1}, {-1.45f, 5.7f, 1.25f, 0.95f, 1}, {-1.35f, 7.2f, 1.25f, 0.2f, 1},
    {-1.25f, 8.7f, 1.25f, 0.9f, 1},  {1.55f, 4.6f, 1.25f, 0.95f, -1}, {1.45f, 6.1f, 1.25f, 0.2f, -1},
    {1.35f, 7.6f, 1.25f, 0.9f, -1},  {1.25f, 9.0f, 1.25f, 0.25f, -1},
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
float Length(TPoint a) {
    return std::sqrt(Dot(a, a));
}
TPoint MixPoint(TPoint a, TPoint b, float t) {
    return a + (b - a) * t;
}
// The unit vector `angle` radians from straight up, turned towards the figure's front.
TPoint Along(float angle) {
    return {std::sin(angle), std::cos(angle)};
}

// A limb or a fold of cloth: a segment whose thickness runs from ra at a to rb at b. `t` receives
// how far along the segment the nearest point lies.
float SdTaper(TPoint p, TPoint a, float ra, TPoint b, float rb, float* t = nullptr) {
    const TPoint ab = b - a, ap = p - a;
    const float h = std::clamp(Dot(ap, ab) / std::max(Dot(ab, ab), 1e-6f), 0.0f, 1.0f);
    if (t) *t = h;
    return Length(ap - ab * h) - Mix(ra, rb, h);
}

// The joints of a kneeling figure facing +X, in metres, Y up from the floor.
struct TPose {
    TPoint Hip, Shoulder, Head, Elbow, Wrist, Hand, Knee;
    TPoint Up, Front; // the head's top and the way its face looks
    TPoint Back;      // unit vector from the hip up the back
    float Reach;      // 0 hands together before the chest .. 1 forearms on the floor
};
TPose PoseFor(float bow) {
    TPose p;
    // From kneeling upright on the heels with the head bowed to bent forward with the back sloping
    // down to the head near the floor.
    const float lean = Mix(18, 104, bow) * Pi / 180;
    p.Hip = {-0.17f, Mix(0.43f, 0.4f, bow)};
    p.Back = Along(lean);
    p.Shoulder = p.Hip + p.Back * 0.44f;
    p.Up = Along(lean + Mix(30, 8, bow) * Pi / 180);
    p.Front = {p.Up.Y, -p.Up.X};
    p.Head = p.Shoulder + p.Up * 0.17f + p.Front * 0.03f;
    p.Knee = {0.3f, 0.1f};
    p.Reach = Smoothstep(0.5f, 0.85f, bow);
    // Praying: the upper arm hangs forward, the forearm rises to hands held before the chest.
    const TPoint prayElbow = p.Shoulder + TPoint{0.07f, -0.25f};
    const TPoint prayWrist = prayElbow + TPoint{0.2f, 0.1f};
    const TPoint prayHand = prayWrist + TPoint{0.04f, 0.12f};
    // Prostrate: the upper arm goes down under the chest, the forearm lies on the floor below the
    // bowed head and the hand flat on the floor ahead of it.
    const TPoint floorElbow = {p.Head.X - 0.3f, 0.055f};
    const TPoint floorWrist = {p.Head.X + 0.06f, 0.045f};
    const TPoint floorHand = {p.Head.X + 0.18f, 0.03f};
    p.Elbow = MixPoint(prayElbow, floorElbow, p.Reach);
    p.Wrist = MixPoint(prayWrist, floorWrist, p.Reach);
    p.Hand = MixPoint(prayHand, floorHand, p.Reach);
    return p;
}

// The parts of a figure, back to front; each a signed distance in metres. Axis receives, for each
// part, a coordinate along its length in metres, which the second family of hatching follows.
enum TPart { Robe, Hood, Face, Sleeve, Hands, PartCount };
void MeasureParts(TPoint p, const TPose& pose, float d[PartCount], float axis[PartCount] = nullptr) {
    // The robe: the skirt over the folded legs with the knee in front, the seat on the heels and
    // the back, merged into one mass of cloth that ends flat on the floor.
    const float skirt = SdBox(p.X, p.Y, 0.0f, 0.1f, 0.32f, 0.1f, 0.09f);
    const float knee = SdCircle(p.X, p.Y, pose.Knee.X, pose.Knee.Y, 0.115f);
    const float seat = SdCircle(p.X, p.Y, pose.Hip.X, pose.Hip.Y, 0.17f);
    const float thigh = SdTaper(p, pose.Hip, 0.16f, pose.Knee + TPoint{0, 0.02f}, 0.11f);
    const float back = SdTaper(p, pose.Hip, 0.18f, pose.Shoulder, 0.145f);
    const float legs = SmoothMin(SmoothMin(skirt, knee, 0.06f), thigh, 0.06f);
    d[Robe] = std::max(SmoothMin(legs, SmoothMin(seat, back, 0.08f), 0.08f), -p.Y);
    // The cowl: round over the head, its back falling onto the shoulders.
    const float crown = SdCircle(p.X, p.Y, pose.Head.X, pose.Head.Y, 0.118f);
    const float drape =
        SdTaper(p, pose.Head - pose.Front * 0.03f, 0.11f, pose.Shoulder - pose.Front * 0.05f, 0.12f);
    // A soft point at the back of the cowl, above the nape.
    const float peak = SdTaper(p, pose.Head, 0.09f, pose.Head - pose.Front * 0.15f + pose.Up * 0.04f, 0.015f);
    d[Hood] = SmoothMin(SmoothMin(crown, drape, 0.04f), peak, 0.03f);
    // The opening at its front, the face inside lost in shadow.
    const TPoint q = p - (pose.Head + pose.Front * 0.07f - pose.Up * 0.012f);
    d[Face] =
        std::max(SdEllipse(Dot(q, pose.Up), Dot(q, pose.Front), 0, 0, 0.082f, 0.056f), d[Hood] + 0.014f);
    // The near sleeve, widening to its mouth, which is cut square across the forearm, and the hand
    // coming out of it.
    float alongSleeve = 0;
    const TPoint forearm = (pose.Wrist - pose.Elbow) * (1 / Length(pose.Wrist - pose.Elbow));
    const float mouth = Dot(p - pose.Wrist, forearm);
    d[Sleeve] =
        SmoothMin(SdTaper(p, pose.Shoulder, 0.075f, pose.Elbow, 0.062f),
                  std::max(SdTaper(p, pose.Elbow, 0.062f, pose.Wrist, 0.086f, &alongSleeve), mouth), 0.025f);
    // With the hands raised, the wide sleeve hangs below the forearm in a point.
    if (pose.Reach < 0.5f) {
        const float hang =
            SdTaper(p, pose.Elbow + TPoint{0.03f, -0.02f}, 0.05f, pose.Wrist + TPoint{-0.03f, -0.1f}, 0.02f);
        d[Sleeve] = SmoothMin(d[Sleeve], std::max(hang, mouth), 0.03f);
    }
    float alongHand = 0;
    d[Hands] =
        SdTaper(p, pose.Wrist - (pose.Wrist - pose.Elbow) * 0.12f, 0.036f, pose.Hand, 0.027f, &alongHand);
    if (axis) {
        axis[Robe] = Dot(p - pose.Hip, pose.Back);
        axis[Hood] = std::atan2(p.Y - pose.Head.Y, p.X - pose.Head.X) * 0.12f;
        axis[Face] = 0;
        axis[Sleeve] = alongSleeve * Length(pose.Wrist - pose.Elbow);
        axis[Hands] = alongHand * 0.1f;
    }
}

bool DrawFigure(float sx, float sy, const TFigure& f, TInk& ink) {
    const float scale = Focal / f.Z * f.Size; // pixels per metre
    const float fx = Project(f.X, f.Z), fy = ProjectY(0, f.Z);
    const TPoint p = {(sx - fx) / scale * f.Facing, (fy - sy) / scale};
    if (p.X < -0.7f || p.X > 1.05f || p.Y < -0.12f || p.Y > 1.2f) return false;
    const TPose pose = PoseFor(f.Bow);
    float d[PartCount], axis[PartCount];
    MeasureParts(p, pose, d, axis);
    float outer = d[Robe];
    for (int k = Hood; k < PartCount; ++k)
        if (k != Face) outer = std::min(outer, d[k]);
    const float px = outer * scale; // pixels
    if (px > 1.2f) {
        // Its shadow on the floor, a soft dark pool round the hem.
        const float pool = SdEllipse(p.X, p.Y, 0.12f, 0.0f, 0.62f, 0.06f);
        if (pool < 0 && p.Y < 0.03f) ink.Tone *= Mix(0.35f, 1.0f, Smoothstep(-0.06f, 0.0f, pool));
        return false;
    }
    ink.Line = 1 - Smoothstep(0.0f, 1.3f, std::fabs(px));
    if (px > 0) return true;
    // The frontmost part here, and the outlines of the parts in front of the robe.
    int top = Robe;
    for (int k = Hood; k < PartCount; ++k)
        if (d[k] < 0) top = k;
    // Where the cowl and the sleeve grow out of the robe at the shoulder, the cloth runs on
    // without a seam: their outlines fade out there.
    const float seam = Smoothstep(0.06f, 0.16f, Length(p - pose.Shoulder));
    for (int k = Hood; k < PartCount; ++k) {
        bool hidden = false;
        for (int j = k + 1; j < PartCount; ++j)
            hidden = hidden || (d[j] < 0 && j != Face);
        const float weight = (k == Hood || k == Sleeve) && d[Robe] < 0 ? seam : 1.0f;
        if (!hidden)
            ink.Line = std::max(ink.Line, weight * (1 - Smoothstep(0.0f, 1.1f, std::fabs(d[k] * scale))));
    }
    // Lit from the torch on the figure's own side, behind its back and above it; the farther the
    // figure kneels from that torch, the less light reaches it.
    const TLight& torch = Torches[f.X < 0 ? 0 : 1];
    const float tx = Project(torch.X, torch.Z), ty = ProjectY(torch.Y, torch.Z);
    TPoint light = {(tx - fx) * f.Facing, fy - ty - 0.6f * scale};
    light = light * (1 / Length(light));
    const float distance = std::hypot(torch.X - f.X, torch.Z - f.Z);
    const float reach = 1.25f / (1 + 0.12f * distance * distance);
    const float e = 0.004f;
    float dx[PartCount], dy[PartCount];
    MeasureParts({p.X + e, p.Y}, pose, dx);
    MeasureParts({p.X, p.Y + e}, pose, dy);
    TPoint normal = {dx[top] - d[top], dy[top] - d[top]};
    normal = normal * (1 / std::max(Length(normal), 1e-6f));
    const float facing = std::max(0.0f, Dot(normal, light));
    const float rim = Clamp01(1 - (-d[top]) / 0.07f); // the lit edge of a rounded form
    ink.Tone = reach * (0.24f + 0.26f * facing + 0.4f * rim * facing) + 0.06f * Clamp01(-normal.Y);
    // Hatching that follows the form: on the robe the lines fall with the cloth, down the back and
    // spreading from the seat over the legs; elsewhere they run parallel to the part's outline.
    // The second family crosses them along the outline or across the part's length.
    ink.U = d[top] * scale, ink.V = axis[top] * scale, ink.Radial = 0;
    if (top == Robe) {
        const TPoint q = p - pose.Hip, o = p - (pose.Hip + TPoint{0.08f, 0.3f});
        const float down = (q.X * pose.Back.Y - q.Y * pose.Back.X) * scale;
        const float fan = std::atan2(o.X, -o.Y) * 0.3f * scale;
        ink.U = Mix(fan, down, Smoothstep(-0.05f, 0.08f, axis[Robe]));
        ink.V = d[Robe] * scale;
    }
    ink.Cloth = true;
    switch (top) {
    case Robe: {
        const TPoint q = p - pose.Hip;
        const float across = q.X * pose.Back.Y - q.Y * pose.Back.X, up = axis[Robe];
        // Two folds run down the back from the shoulders.
        if (up > 0.06f && up < 0.4f)
            for (float fold : {-0.06f, 0.045f}) {
                const float off = std::fabs(across - fold - 0.015f * std::sin(up * 14 + f.Z)) * scale;
                if (off < 0.8f) ink.Line = std::max(ink.Line, 0.9f * Smoothstep(0.06f, 0.14f, up));
            }
        // A cord round the waist.
        const float cord = std::fabs(up - 0.1f - 0.05f * across) * scale;
        if (std::fabs(across) < 0.19f && cord < 0.75f) ink.Line = std::max(ink.Line, 0.9f);
        if (p.Y < pose.Hip.Y - 0.04f) {
            // Long folds fall from the seat over the folded legs and spread to the hem.
            const TPoint o = p - (pose.Hip + TPoint{0.08f, 0.3f});
            const float fan = std::atan2(o.X, -o.Y) + 0.06f * std::sin(p.Y * 17 + f.Z);
            const float fold = std::fabs(Frac(fan / 0.3f + 0.5f) - 0.5f) * 0.3f * Length(o) * scale;
            if (fold < 0.75f && p.Y > 0.035f && fan > -0.7f && fan < 0.75f)
                ink.Line = std::max(ink.Line, 0.85f * Smoothstep(0.03f, 0.1f, pose.Hip.Y - p.Y));
        }
        // The cloth pulled tight over the knee.
        const float kneeFold = std::fabs(Length(p - pose.Knee) - 0.075f) * scale;
        if (kneeFold < 0.7f && p.X > pose.Knee.X - 0.04f && p.Y > 0.05f) ink.Line = std::max(ink.Line, 0.8f);
        break;
    }
    case Hood:
        // The cowl's edge round the face opening is its brightest cloth.
        ink.Tone = std::max(ink.Tone, reach * (0.3f + 0.35f * Clamp01(1 - d[Face] / 0.03f)));
        break;
    case Face: {
        // The face lost in the hood's shadow: only the tip of the nose catches a little light.
        const TPoint q = p - (pose.Head + pose.Front * 0.105f - pose.Up * 0.01f);
        ink.Tone = 0.01f + 0.1f * Clamp01(1 - Length(q) / 0.025f);
        ink.Cloth = false;
        break;
    }
    case Sleeve: {
        // The cloth gathers where the arm bends, and the mouth of the sleeve is dark inside.
        const float ring = std::fabs(Length(p - pose.Elbow) - 0.055f) * scale;
        if (ring < 0.55f) ink.Line = std::max(ink.Line, 0.65f);
        if (Length(p - pose.Wrist) < 0.055f) ink.Tone *= 0.3f;
        break;
    }
    case Hands: {
        // Bare hands catch the light: pale, with the fingers drawn in.
        ink.Tone = (0.55f + 0.3f * facing + 0.1f * Clamp01(normal.Y)) * std::max(reach, 0.7f);
        ink.Cloth = false;
        const TPoint handAxis = (pose.Hand - pose.Wrist) * (1 / Length(pose.Hand - pose.Wrist));
        const float across = Dot(p - pose.Wrist, {-handAxis.Y, handAxis.X});
        if (axis[Hands] > 0.05f && std::fabs(across) * scale < 0.45f) ink.Line = std::max(ink.Line, 0.6f);
        break;
    }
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

// One family of parallel pen lines at `coordinate` (pixels), `strength` 0..1 thickening them.
constexpr float HatchPeriod = 2 * Pi * 120 / 180; // pixels; a whole number of radial lines fits a turn
float LineInk(float coordinate, float strength) {
    const float dist = std::fabs(Frac(coordinate / HatchPeriod) - 0.5f) * HatchPeriod; // 0 between lines
    const float half = 0.25f + 0.9f * strength;
    return (1 - Smoothstep(half - 0.4f, half + 0.4f, HatchPeriod / 2 - dist)) * (0.55f + 0.45f * strength);
}
// Lines through the vanishing point. They spread apart away from it, so every time their spacing
// has doubled a new line fades in between each two.
float RadialInk(float sx, float sy, float strength) {
    const float angle = std::atan2(sy - CentreY, sx - CentreX);
    const float octave = std::log2(std::max(std::hypot(sx - CentreX, sy - CentreY), 15.0f) / 120);
    const float k = std::floor(octave), t = octave - k, radius = 120 * std::exp2(k);
    return Mix(LineInk(angle * radius, strength), LineInk(angle * radius * 2, strength),
               Smoothstep(0.2f, 0.9f, t));
}

// Pen hatching: up to three layers of lines, more of them and thicker where the picture is darker.
// The first two follow the form (the point's own families), the third crosses them on the slant.
float HatchInk(float sx, float sy, float tone, const TInk& ink) {
    constexpr float Layers[3] = {0.55f, 0.34f, 0.13f};
    const float wobble = 2.1f * (ValueNoise(sx * 0.03f, sy * 0.03f, 19) - 0.5f);
    float result = 0;
    for (int layer = 0; layer < 3; ++layer) {
        if (tone >= Layers[layer]) break;
        const float strength = Clamp01((Layers[layer] - tone) / Layers[layer] * 1.6f);
        float line = 0;
        if (layer == 2)
            line = LineInk((sx + sy) * 0.7071f + wobble, strength);
        else if (ink.Radial == layer + 1)
            line = RadialInk(sx, sy, strength);
        else
            line = LineInk((layer == 0 ? ink.U : ink.V) + wobble, strength);
        result = std::max(result, line);
    }
    if (tone < 0.05f) result = std::max(result, 1 - tone / 0.05f);
    return result;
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
    if (ink.Fire) return ink.Tint;
    float hatch = ink.TintAmount > 0 ? 0.0f
                  : ink.Cloth        ? 0.7f * HatchInk(sx, sy, std::max(tone, 0.2f), ink)
                                     : HatchInk(sx, sy, tone, ink);
    float line = ink.Line * (1 - 0.6f * flame);
    // The corner the signature sits in is kept light.
    const float corner = Smoothstep(530, 560, sx) * Smoothstep(436, 446, sy);
    hatch *= 1 - 0.85f * corner;
    line *= 1 - 0.7f * corner;
    line = std::max(line, InkSignature(sx, sy));
    // Wash and paper: a grey wash follows the tone, the paper has a faint grain.
    const float paper = 0.9f + 0.06f * Fbm(sx * 0.15f, sy * 0.15f, 3, 3);
    const float wash = ink.Cloth ? 0.1f + 0.9f * tone : 0.2f + 0.8f * tone;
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
