// The start picture: hooded figures kneeling in a torch-lit vault before a round emblem that hangs
// from chains, signed in the lower right corner.
//
// It is drawn as a pixel artist draws: the scene is first laid out pixel by pixel (which object,
// which part of it, how much light reaches it), then each pixel takes a step of its material's
// grey ramp. The steps stand in flat bands that follow the light over each form, with a checker
// where one band gives way to the next; every figure, the emblem and the torches are outlined
// where they stand before something else, parts that lie over others get a softer inner line, and
// the stones of the hall get a dark joint and a lit edge one pixel wide.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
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
constexpr float Ribs[] = {2, 5, 8, 11, 14}; // depths of the pilasters and the arches of the vault

float Project(float x, float z) {
    return CentreX + Focal * x / z;
}
float ProjectY(float y, float z) {
    return CentreY - Focal * (y - EyeY) / z;
}
float Frac(float v) {
    return v - std::floor(v);
}

// The ramps: the greys each material is drawn in, darkest first, as values 0..255. Every ramp has
// steps of its own, so the stone, the cloth, the skin and the metal keep apart where they meet.
enum TMaterial : uint8_t {
    Wall,
    Floor,
    Ceiling,
    Doorway,
    Cloth,
    Skin,
    Iron,
    Silver,
    Ink,
    Enamel,
    Device,
    Fire
};
struct TRamp {
    std::vector<int> Greys;
};
const TRamp& RampOf(TMaterial m) {
    static const std::array<TRamp, 9> ramps{{
        {{6, 14, 24, 36, 50, 66, 84, 104, 126, 150, 176, 202, 228}},       // Wall
        {{4, 8, 13, 19, 26, 34, 44, 59, 76, 95, 116, 139, 164, 190, 216}}, // Floor
        {{3, 9, 17, 27, 40, 55, 72, 92, 114, 138}},                        // Ceiling
        {{0, 2, 5}},                                                       // Doorway
        {{3, 12, 23, 36, 51, 68, 87, 108, 131, 156, 182, 208}},            // Cloth
        {{22, 42, 66, 93, 122, 153, 184, 212, 236, 250}},                  // Skin
        {{2, 10, 19, 33, 53, 79, 108, 140, 172}},                          // Iron
        {{12, 28, 48, 73, 101, 131, 162, 192, 219, 241, 254}},             // Silver
        {{13, 150, 182, 226}},                                             // Ink: the signature
    }};
    return ramps[m];
}

// The palette: a full run of greys, then two short ramps for the emblem's enamel and the fire.
constexpr int Greys = 224, RampSize = 16, BlueRamp = Greys, RedRamp = Greys + RampSize;

uint8_t GreyEntry(int value) {
    return uint8_t(std::lround(std::clamp(value, 0, 255) * (Greys - 1) / 255.0f));
}

// What one pixel shows, before it is given its colour.
struct TCell {
    uint32_t Object = 0; // the stone, the part: joints and lines are drawn where it changes
    uint32_t Group = 0;  // 0 the hall; else one figure, the emblem, a torch or the signature
    int Part = 0;        // order within its group, back to front
    TMaterial Material = Wall;
    float Tone = 0;    // light, 0 dark .. 1 bright
    float Depth = 0;   // metres from the eye
    int Mark = 0;      // -1 a crease drawn darker, +1 a glint drawn lighter
    bool Solid = true; // outlined against what lies behind it
    bool Inner = true; // lined where it lies over an earlier part of its group
};

struct TLight {
    float X, Y, Z;
};
constexpr TLight Torches[] = {{-2.95f, 2.45f, 5}, {2.95f, 2.45f, 5}};

// How strongly a torch lights a point `d2` square metres away.
float Falloff(float d2) {
    return 1.0f / (1 + 0.9f * d2);
}

// The torches light a pool round themselves; the rest of the hall lies in a dim fill that fades
// down its length, with the glow of more torches far down the hall on the back.
float LightAt(float px, float py, float pz, float nx, float ny, float nz) {
    float light = 0.05f + 0.06f * Clamp01(1 - pz / BackZ);
    for (const TLight& t : Torches) {
        const float lx = t.X - px, ly = t.Y - py, lz = t.Z - pz;
        const float d2 = lx * lx + ly * ly + lz * lz, d = std::sqrt(d2);
        const float facing = std::max(0.0f, (lx * nx + ly * ny + lz * nz) / d);
        light += 2.8f * (0.2f + 0.8f * facing) * Falloff(d2);
    }
    const float far = std::exp(-std::pow((pz - 13.8f) / 1.6f, 2.0f)) * 0.16f;
    return Clamp01(light + far);
}

uint32_t StoneId(int surface, float a, float b) {
    return Hash(uint32_t(surface), uint32_t(int32_t(std::floor(a)) + 4096),
                uint32_t(int32_t(std::floor(b)) + 4096));
}
float StoneShade(uint32_t id) {
    return 0.86f + 0.24f * float(id & 1023) / 1023.0f;
}

// The hall itself, found by casting a ray: floor, walls, vault and back wall, each of stones.
TCell ShadeHall(float sx, float sy) {
    const float dx = (sx - CentreX) / Focal, dy = -(sy - CentreY) / Focal;
    float t = 1e9f;
    int surface = 0; // 1 floor, 2 wall, 3 vault, 4 back wall
    if (dy < 0) t = EyeY / -dy, surface = 1;
    if (std::fabs(dx) > 1e-6f) {
        const float tw = HalfWidth / std::fabs(dx);
        if (tw < t && EyeY + dy * tw <= Spring) t = tw, surface = 2;
    }
    {
        // The vault's circle: |(dx t, EyeY - Spring + dy t)| = HalfWidth, upper half only.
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

    TCell cell;
    cell.Depth = pz;
    float ribDistance = 1e9f, rib = 0;
    for (float r : Ribs)
        if (std::fabs(pz - r) < ribDistance) ribDistance = std::fabs(pz - r), rib = r;
    const bool onRib = ribDistance < 0.28f && (surface == 2 || surface == 3);
    // Fine grain inside each stone: a few darker pits and lighter flecks.
    const float grain = 0.07f * (Fbm(sx * 0.35f, sy * 0.35f, 11, 2) - 0.5f);
    switch (surface) {
    case 1: {
        // Flagstones, each row shifted against the last.
        const float row = std::floor(pz / 1.1f);
        const float shift = Frac(row * 0.37f);
        cell.Object = StoneId(1, px + shift, row);
        cell.Material = Floor;
        cell.Tone = LightAt(px, py, pz, 0, 1, 0) * StoneShade(cell.Object) + grain;
        break;
    }
    case 2: {
        cell.Material = Wall;
        if (onRib) {
            // The pilaster stands out of the wall: its face catches more light.
            cell.Object = StoneId(20 + int(rib), py / 0.9f, px < 0);
            cell.Tone =
                LightAt(px, py, pz, px < 0 ? 1.0f : -1.0f, 0, 0) * 1.12f * StoneShade(cell.Object) + 0.03f;
        } else {
            const float course = std::floor(py / 0.45f);
            const float shift = Frac(course * 0.5f) * 0.9f;
            cell.Object = StoneId(2 + (px < 0), (pz + shift) / 0.9f, course);
            cell.Tone = LightAt(px, py, pz, px < 0 ? 1.0f : -1.0f, 0, 0) * StoneShade(cell.Object);
        }
        cell.Tone += grain;
        break;
    }
    case 3: {
        cell.Material = Ceiling;
        const float nx = -px / HalfWidth, ny = -(py - Spring) / HalfWidth;
        const float arc = std::atan2(py - Spring, px) * HalfWidth; // along the vault's curve
        if (onRib) {
            cell.Object = StoneId(40 + int(rib), arc / 0.8f, 0);
            cell.Tone = LightAt(px, py, pz, nx, ny, 0) * 1.1f * StoneShade(cell.Object) + 0.03f;
        } else {
            const float course = std::floor(arc / 0.5f);
            const float shift = Frac(course * 0.5f) * 0.9f;
            cell.Object = StoneId(4, (pz + shift) / 0.9f, course);
            cell.Tone = LightAt(px, py, pz, nx, ny, 0) * 0.9f * StoneShade(cell.Object);
        }
        cell.Tone += grain;
        break;
    }
    case 4: {
        cell.Material = Wall;
        const float door =
            std::min(std::max(std::fabs(px) - 1.1f, py - 2.2f), std::hypot(px, py - 2.2f) - 1.1f);
        if (door < 0) {
            // A dark archway in the middle of the back wall, a faint glow deep inside it.
            cell.Material = Doorway;
            cell.Object = 5;
            cell.Tone = 0.45f * Clamp01(1 - std::hypot(px * 0.8f, py - 1.0f) / 1.4f);
        } else if (door < 0.35f) {
            // The voussoirs round the doorway.
            const float angle = std::atan2(py - 2.2f, px);
            cell.Object = py > 2.2f ? StoneId(6, angle / 0.26f, 0) : StoneId(7, py / 0.45f, px < 0);
            cell.Tone = LightAt(px, py, pz, 0, 0, -1) * 1.15f * StoneShade(cell.Object);
        } else {
            const float course = std::floor(py / 0.45f);
            const float shift = Frac(course * 0.5f) * 0.9f;
            cell.Object = StoneId(8, (px + shift) / 0.9f, course);
            cell.Tone = LightAt(px, py, pz, 0, 0, -1) * StoneShade(cell.Object) + grain;
        }
        break;
    }
    }
    return cell;
}

// The emblem: a riveted ring round an enamelled plate, a red device (a chevron under a lozenge)
// on a blue field, hanging from two chains.
constexpr float EmblemZ = 9.5f, EmblemY = 3.55f, EmblemR = 1.45f;
constexpr uint32_t EmblemGroup = 100;
bool DrawEmblem(float sx, float sy, TCell& cell) {
    const float cx = CentreX, cy = ProjectY(EmblemY, EmblemZ), r = EmblemR * Focal / EmblemZ;
    cell.Group = EmblemGroup;
    cell.Depth = EmblemZ;
    const float ringY = ProjectY(6.45f, EmblemZ);
    for (int side = -1; side <= 1; side += 2) {
        const float ax = cx + side * r * 0.62f, ay = cy - r * 0.78f, bx = cx, by = ringY;
        const float len = std::hypot(bx - ax, by - ay), ux = (bx - ax) / len, uy = (by - ay) / len;
        const float along = (sx - ax) * ux + (sy - ay) * uy, across = -(sx - ax) * uy + (sy - ay) * ux;
        if (along < -2 || along > len + 2 || std::fabs(across) > 4) continue;
        // The links alternate: an oval ring seen flat, then one seen edge-on as a bar.
        const int index = int(std::max(along, 0.0f) / 9.0f);
        const float lu = std::fmod(std::max(along, 0.0f), 9.0f) - 4.5f;
        const bool flat = index % 2 == 0;
        const float ring = std::hypot(lu / 5.2f, across / 2.8f);
        const bool onLink =
            flat ? std::fabs(ring - 1) * 3 < 1.1f : std::fabs(across) < 1.1f && std::fabs(lu) < 5.5f;
        if (!onLink) continue;
        cell.Object = EmblemGroup + 10 + uint32_t(index) * 2 + uint32_t(side > 0);
        cell.Part = flat ? 0 : 1;
        cell.Material = Silver;
        // Lit from the torch on the chain's side: brighter on that flank of each link.
        cell.Tone = 0.55f + 0.3f * Clamp01(-across * side / 2.5f + 0.5f) - 0.15f * Clamp01(along / len);
        cell.Solid = false; // thin iron against the dark vault: no outline to swallow it
        return true;
    }
    const float d = std::hypot(sx - cx, sy - cy);
    if (d > r) return false;
    const float u = (sx - cx) / r, v = (sy - cy) / r, q = d / r;
    cell.Material = Silver;
    if (q > 0.84f) {
        // The ring: polished metal lit from the torches on both sides, a glint on its upper rim.
        cell.Object = EmblemGroup + 1;
        cell.Part = 2;
        const float across = (q - 0.84f) / 0.16f; // 0 inner edge .. 1 outer edge
        cell.Tone = 0.3f + 0.5f * std::pow(std::fabs(u), 1.5f) + 0.2f * (1 - std::fabs(across - 0.45f) * 2);
        cell.Tone -= 0.15f * Clamp01(v);
        for (int k = 0; k < 12; ++k) {
            const float a = (k + 0.5f) * 2 * Pi / 12;
            const float rx = sx - (cx + std::cos(a) * 0.92f * r), ry = sy - (cy + std::sin(a) * 0.92f * r);
            if (std::hypot(rx, ry) < 2.6f) {
                cell.Object = EmblemGroup + 2;
                cell.Part = 4;
                cell.Tone = 0.55f - 0.25f * (rx + ry) / 2.6f;
            }
        }
        return true;
    }
    if (q > 0.78f) {
        // The fillet between ring and plate, an engraved silver band.
        cell.Object = EmblemGroup + 3;
        cell.Part = 3;
        cell.Tone = 0.62f - 0.25f * u - 0.15f * v;
        return true;
    }
    // The enamelled plate, lit from the upper left.
    cell.Object = EmblemGroup + 4;
    cell.Part = 3;
    cell.Material = Enamel;
    cell.Tone = 0.62f - 0.22f * u - 0.22f * v;
    const float arms =
        std::min(SdSegment(u, v, -0.44f, -0.12f, 0.0f, 0.36f), SdSegment(u, v, 0.44f, -0.12f, 0.0f, 0.36f));
    const float chevron = std::max(arms - 0.11f, v - 0.5f);
    const float lozenge = (std::fabs(u) + std::fabs(v + 0.34f) * 0.8f) * 0.78f - 0.15f;
    const float device = std::min(chevron, lozenge) * r; // pixels
    if (device < 0) {
        cell.Object = EmblemGroup + 5;
        cell.Part = 4;
        cell.Material = Device;
        // Raised enamel: lit along its upper left edges.
        cell.Tone = 0.72f - 0.2f * u - 0.2f * v + (device > -2.5f ? 0.12f : 0.0f) * Clamp01(-u - v + 0.3f);
    }
    return true;
}

// A torch in an iron sconce on a pilaster. The fire's pixels are its own light.
constexpr uint32_t TorchGroup = 200;
bool DrawTorch(float px, float py, int index, TCell& cell) {
    const TLight& light = Torches[index];
    const float tx = Project(light.X, light.Z), ty = ProjectY(light.Y, light.Z);
    constexpr float Size = 1.5f; // drawn at 1.5 times its plan below, about the torch's head
    const float sx = tx + (px - tx) / Size, sy = ty + (py - ty) / Size;
    const float side = light.X < 0 ? 1.0f : -1.0f; // the torch leans away from its wall
    cell.Group = TorchGroup + uint32_t(index);
    cell.Depth = light.Z - 0.2f;
    // Fire: a flickering teardrop above the torch's head with a licking tongue at each side.
    const float fx = sx - tx, fy = sy - ty;
    const uint32_t seed = 77 + uint32_t(index);
    auto tongue = [&](float x0, float height, float width, float bend) {
        const float wobble = 2.4f * (ValueNoise(fy * 0.2f, x0, seed) - 0.5f) * Clamp01(-fy / 10);
        const float rise = Clamp01(-fy / height);
        const float half = width * Clamp01((fy + height) / height) * (1 - std::pow(rise, 1.5f));
        return fy < 0 ? std::fabs(fx - x0 - side * (-fy) * bend - wobble) - half
                      : std::hypot(fx - x0, fy) - width;
    };
    const float body = tongue(0, 32, 7, 0.1f);
    const float licks = std::min(tongue(-4.5f, 19, 3, -0.12f), tongue(4.5f, 22, 3, 0.22f));
    const float fire = std::min(body, licks);
    if (fire < 0) {
        cell.Object = cell.Group * 10 + 5;
        cell.Part = 5;
        cell.Material = Fire;
        cell.Solid = false;
        // Hottest low in the middle, cooling to a deep red rim and tips.
        cell.Tone = Clamp01(-fire / 5.0f) * (1 - 0.6f * Clamp01(-fy / 32)) + 0.2f * Clamp01(fy / 6) + 0.08f;
        return true;
    }
    // The stick in an iron ring, held out from the wall by an arm on a wall plate.
    const float lean = -0.18f * side; // sideways pixels per pixel down the stick
    const float along = sy - ty, offset = (sx - tx) - along * lean;
    const float stick = std::max(std::fabs(offset) - 2.6f + along * 0.02f, std::max(6 - along, along - 40));
    const float cup = SdBox(sx, sy, tx, ty + 6, 6.5f, 5, 2.5f);
    const float ringX = tx + 24 * lean, wallX = tx - side * 17;
    const float ring = std::fabs(SdEllipse(sx, sy, ringX, ty + 24, 5, 2)) - 1.1f;
    const float arm = SdSegment(sx, sy, ringX - side * 5, ty + 24, wallX, ty + 30) - 1.5f;
    const float plate = SdBox(sx, sy, wallX, ty + 30, 2, 7, 1);
    cell.Material = Iron;
    // Lit from the fire above and from the flank away from the wall.
    const float top = Clamp01(1 - along / 40);
    if (cup < 0) {
        cell.Object = cell.Group * 10 + 4, cell.Part = 4;
        cell.Tone = 0.35f + 0.4f * Clamp01(1 - (sy - (ty + 1)) / 10) + 0.12f * Clamp01(-(sx - tx) * side / 6);
    } else if (ring < 0) {
        cell.Object = cell.Group * 10 + 3, cell.Part = 3;
        cell.Tone = 0.35f + 0.25f * Clamp01((ty + 24 - sy) / 2 + 0.5f);
    } else if (stick < 0) {
        // The wooden stick: round, its lit flank on the side away from the wall.
        cell.Object = cell.Group * 10 + 2, cell.Part = 2;
        cell.Material = Cloth;
        cell.Tone = 0.12f + 0.35f * top + 0.25f * Clamp01(-offset * side / 2.6f + 0.3f);
    } else if (arm < 0 || plate < 0) {
        cell.Object = cell.Group * 10 + 1, cell.Part = 1;
        cell.Tone = 0.3f + 0.2f * top + (plate < 0 ? 0.1f : 0.0f);
    } else {
        return false;
    }
    return true;
}

// The air round each fire glows; it lifts the light of whatever lies there.
float GlowAt(float sx, float sy) {
    float glow = 0;
    for (const TLight& t : Torches) {
        const float d = std::hypot(sx - Project(t.X, t.Z), (sy - (ProjectY(t.Y, t.Z) - 18)) * 0.85f);
        glow += 0.5f * std::exp(-d / 30);
    }
    return glow;
}

// ---- The figures ----------------------------------------------------------------------------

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
using TPath = std::vector<TPoint>;

// The outline of a shape, as drawn, rounded by cutting its corners twice.
TPath Rounded(const TPath& points) {
    TPath path = points;
    for (int pass = 0; pass < 2; ++pass) {
        TPath next;
        for (size_t i = 0; i < path.size(); ++i) {
            const TPoint a = path[i], b = path[(i + 1) % path.size()];
            next.push_back(a + (b - a) * 0.25f);
            next.push_back(a + (b - a) * 0.75f);
        }
        path = next;
    }
    return path;
}
// An open stroke through the points, its bends rounded the same way.
TPath Curve(const TPath& points) {
    TPath path = points;
    for (int pass = 0; pass < 3; ++pass) {
        TPath next{path.front()};
        for (size_t i = 0; i + 1 < path.size(); ++i) {
            const TPoint a = path[i], b = path[i + 1];
            next.push_back(a + (b - a) * 0.25f);
            next.push_back(a + (b - a) * 0.75f);
        }
        next.push_back(path.back());
        path = next;
    }
    return path;
}
// Signed distance to a closed outline, negative inside.
float SdPath(TPoint p, const TPath& path) {
    float best = 1e9f;
    bool inside = false;
    for (size_t i = 0, j = path.size() - 1; i < path.size(); j = i++) {
        const TPoint a = path[j], b = path[i];
        const TPoint ab = b - a, ap = p - a;
        const float h = std::clamp(Dot(ap, ab) / std::max(Dot(ab, ab), 1e-9f), 0.0f, 1.0f);
        best = std::min(best, Length(ap - ab * h));
        if ((a.Y > p.Y) != (b.Y > p.Y) && p.X < a.X + (p.Y - a.Y) / (b.Y - a.Y) * (b.X - a.X))
            inside = !inside;
    }
    return inside ? -best : best;
}
// Distance to an open stroke through the points.
float SdStroke(TPoint p, const TPath& points) {
    float best = 1e9f;
    for (size_t i = 1; i < points.size(); ++i)
        best =
            std::min(best, SdSegment(p.X, p.Y, points[i - 1].X, points[i - 1].Y, points[i].X, points[i].Y));
    return best;
}

// The parts of a figure, back to front.
enum TPart { Robe, Feet, Hood, Opening, Face, Sleeve, Hands, PartCount };

// A kneeling figure facing +X, metres, Y up from the floor, in two poses with the same points:
// upright with the head bowed and the hands together before the face, and bowed down with the
// brow on the hands flat on the floor. Between them the points move in step.
struct TPoseShapes {
    TPath Parts[PartCount];
    std::vector<TPath> Folds;   // creases of the cloth, each drawn as a dark line with a lit edge
    TPath Cord;                 // the cord round the waist
    std::vector<TPath> Fingers; // lines between the fingers and along the thumb
};
const TPoseShapes& Kneeling() {
    static const TPoseShapes shapes{
        {
            // Robe: from the hem behind the heels up the back to the shoulders, down the chest
            // over the lap and the knee to the hem in front.
            TPath{{-0.36f, 0.0f},
                  {-0.41f, 0.09f},
                  {-0.39f, 0.21f},
                  {-0.31f, 0.35f},
                  {-0.25f, 0.51f},
                  {-0.2f, 0.66f},
                  {-0.14f, 0.77f},
                  {-0.04f, 0.81f},
                  {0.07f, 0.78f},
                  {0.11f, 0.69f},
                  {0.12f, 0.57f},
                  {0.1f, 0.46f},
                  {0.21f, 0.37f},
                  {0.35f, 0.3f},
                  {0.43f, 0.21f},
                  {0.45f, 0.1f},
                  {0.44f, 0.02f},
                  {0.38f, 0.0f}},
            // Feet: the soles showing under the hem behind the seat.
            TPath{{-0.45f, 0.0f},
                  {-0.37f, 0.0f},
                  {-0.34f, 0.03f},
                  {-0.37f, 0.075f},
                  {-0.44f, 0.07f},
                  {-0.47f, 0.03f}},
            // Hood: the drape on the shoulders, the point at the back, the crown, the brow and
            // the rim round the face down to the chin.
            TPath{{-0.15f, 0.76f},
                  {-0.18f, 0.87f},
                  {-0.2f, 0.99f},
                  {-0.09f, 0.99f},
                  {0.02f, 1.01f},
                  {0.12f, 0.97f},
                  {0.175f, 0.9f},
                  {0.19f, 0.8f},
                  {0.14f, 0.72f},
                  {0.04f, 0.71f},
                  {-0.07f, 0.73f}},
            // Opening: an almond in the cowl's front.
            TPath{{0.07f, 0.95f},
                  {0.15f, 0.91f},
                  {0.18f, 0.8f},
                  {0.14f, 0.735f},
                  {0.07f, 0.77f},
                  {0.05f, 0.87f}},
            // Face: brow, nose, lips and chin in profile, the cheek behind it.
            TPath{{0.135f, 0.9f},
                  {0.16f, 0.88f},
                  {0.19f, 0.83f},
                  {0.165f, 0.815f},
                  {0.17f, 0.79f},
                  {0.15f, 0.75f},
                  {0.125f, 0.76f},
                  {0.125f, 0.84f}},
            // Sleeve: from the shoulder down to the elbow, up the forearm to its wide mouth, the
            // cloth hanging below in a point.
            TPath{{-0.07f, 0.76f},
                  {0.04f, 0.77f},
                  {0.08f, 0.67f},
                  {0.13f, 0.67f},
                  {0.2f, 0.71f},
                  {0.215f, 0.61f},
                  {0.15f, 0.5f},
                  {0.06f, 0.48f},
                  {-0.02f, 0.53f},
                  {-0.08f, 0.64f}},
            // Hands: palms pressed together, rising from the sleeve to the fingertips.
            TPath{{0.17f, 0.62f},
                  {0.24f, 0.61f},
                  {0.295f, 0.75f},
                  {0.29f, 0.85f},
                  {0.24f, 0.845f},
                  {0.185f, 0.72f}},
        },
        {
            TPath{{0.08f, 0.5f}, {0.16f, 0.37f}, {0.27f, 0.3f}},
            TPath{{-0.1f, 0.37f}, {0.1f, 0.31f}, {0.31f, 0.23f}},
            TPath{{-0.12f, 0.72f}, {-0.19f, 0.55f}, {-0.26f, 0.36f}},
            TPath{{-0.21f, 0.3f}, {-0.3f, 0.17f}, {-0.31f, 0.04f}},
            TPath{{0.31f, 0.17f}, {0.35f, 0.04f}},
            TPath{{0.0f, 0.27f}, {0.1f, 0.13f}, {0.14f, 0.02f}},
            TPath{{-0.01f, 0.63f}, {0.05f, 0.56f}},
            TPath{{0.1f, 0.62f}, {0.16f, 0.55f}},
            TPath{{-0.11f, 0.95f}, {-0.07f, 0.83f}},
        },
        TPath{{-0.27f, 0.44f}, {-0.08f, 0.47f}, {0.11f, 0.51f}},
        {TPath{{0.245f, 0.74f}, {0.268f, 0.83f}}, TPath{{0.2f, 0.665f}, {0.232f, 0.72f}}},
    };
    return shapes;
}
const TPoseShapes& Bowed() {
    static const TPoseShapes shapes{
        {
            TPath{{-0.36f, 0.0f},
                  {-0.43f, 0.1f},
                  {-0.44f, 0.24f},
                  {-0.38f, 0.37f},
                  {-0.27f, 0.45f},
                  {-0.14f, 0.48f},
                  {-0.01f, 0.48f},
                  {0.1f, 0.45f},
                  {0.18f, 0.39f},
                  {0.22f, 0.31f},
                  {0.23f, 0.22f},
                  {0.24f, 0.15f},
                  {0.3f, 0.12f},
                  {0.35f, 0.09f},
                  {0.37f, 0.05f},
                  {0.37f, 0.02f},
                  {0.34f, 0.0f},
                  {0.3f, 0.0f}},
            TPath{{-0.47f, 0.0f},
                  {-0.39f, 0.0f},
                  {-0.36f, 0.03f},
                  {-0.39f, 0.075f},
                  {-0.46f, 0.07f},
                  {-0.49f, 0.03f}},
            TPath{{0.0f, 0.46f},
                  {-0.05f, 0.49f},
                  {-0.09f, 0.5f},
                  {0.06f, 0.5f},
                  {0.2f, 0.45f},
                  {0.32f, 0.38f},
                  {0.4f, 0.28f},
                  {0.42f, 0.18f},
                  {0.39f, 0.1f},
                  {0.3f, 0.1f},
                  {0.15f, 0.22f}},
            TPath{{0.35f, 0.15f},
                  {0.4f, 0.13f},
                  {0.405f, 0.115f},
                  {0.38f, 0.105f},
                  {0.34f, 0.11f},
                  {0.33f, 0.13f}},
            TPath{{0.35f, 0.14f},
                  {0.37f, 0.135f},
                  {0.38f, 0.13f},
                  {0.37f, 0.125f},
                  {0.365f, 0.12f},
                  {0.355f, 0.12f},
                  {0.35f, 0.125f},
                  {0.345f, 0.13f}},
            TPath{{0.06f, 0.44f},
                  {0.16f, 0.43f},
                  {0.22f, 0.28f},
                  {0.28f, 0.12f},
                  {0.42f, 0.095f},
                  {0.43f, 0.02f},
                  {0.3f, 0.0f},
                  {0.2f, 0.01f},
                  {0.14f, 0.15f},
                  {0.05f, 0.34f}},
            TPath{{0.41f, 0.0f},
                  {0.42f, 0.085f},
                  {0.5f, 0.08f},
                  {0.585f, 0.045f},
                  {0.585f, 0.01f},
                  {0.48f, 0.0f}},
        },
        {
            TPath{{0.0f, 0.47f}, {-0.1f, 0.32f}, {-0.14f, 0.13f}},
            TPath{{-0.24f, 0.43f}, {-0.32f, 0.29f}, {-0.35f, 0.11f}},
            TPath{{0.11f, 0.4f}, {0.1f, 0.22f}, {0.14f, 0.05f}},
            TPath{{-0.2f, 0.19f}, {-0.1f, 0.1f}, {0.0f, 0.03f}},
            TPath{{0.25f, 0.18f}, {0.3f, 0.06f}},
            TPath{{-0.39f, 0.21f}, {-0.39f, 0.07f}, {-0.31f, 0.02f}},
            TPath{{0.12f, 0.38f}, {0.17f, 0.3f}},
            TPath{{0.2f, 0.1f}, {0.27f, 0.05f}},
            TPath{{0.1f, 0.46f}, {0.22f, 0.38f}},
        },
        TPath{{-0.16f, 0.48f}, {-0.14f, 0.36f}, {-0.1f, 0.24f}},
        {TPath{{0.5f, 0.05f}, {0.575f, 0.03f}}, TPath{{0.5f, 0.026f}, {0.57f, 0.014f}}},
    };
    return shapes;
}

// Hooded figures kneeling in two rows either side of the aisle, turned towards the aisle and seen
// from the side; Bow goes from the upright pose (0) to the bowed one (1).
struct TFigure {
    float X, Z, Size, Bow; // floor position, metres; size factor; pose
    float Facing;          // +1 faces right on the picture, -1 left
};
constexpr TFigure Figures[] = {
    {-1.6f, 3.7f, 1.25f, 0.0f, 1},  {-1.45f, 5.3f, 1.25f, 1.0f, 1}, {-1.35f, 6.9f, 1.25f, 0.1f, 1},
    {-1.25f, 8.5f, 1.25f, 1.0f, 1}, {1.6f, 4.1f, 1.25f, 1.0f, -1},  {1.45f, 5.7f, 1.25f, 0.06f, -1},
    {1.35f, 7.3f, 1.25f, 1.0f, -1}, {1.25f, 8.9f, 1.25f, 0.0f, -1},
};
constexpr uint32_t FigureGroup = 1;

TPath Between(const TPath& a, const TPath& b, float t) {
    TPath path(a.size());
    for (size_t i = 0; i < a.size(); ++i)
        path[i] = a[i] + (b[i] - a[i]) * t;
    return path;
}
// The figures' shapes in their poses, made once.
struct TFigureShapes {
    TPath Parts[PartCount];
    std::vector<TPath> Folds;
    TPath Cord;
    std::vector<TPath> Fingers;
    bool ShowsFace = true;
};
const TFigureShapes& ShapesOf(int index) {
    static const std::vector<TFigureShapes> all = [] {
        std::vector<TFigureShapes> shapes;
        for (const TFigure& f : Figures) {
            const TPoseShapes &a = Kneeling(), &b = Bowed();
            TFigureShapes s;
            for (int k = 0; k < PartCount; ++k)
                s.Parts[k] = Rounded(Between(a.Parts[k], b.Parts[k], f.Bow));
            for (size_t k = 0; k < a.Folds.size(); ++k)
                s.Folds.push_back(Curve(Between(a.Folds[k], b.Folds[k], f.Bow)));
            s.Cord = Between(a.Cord, b.Cord, f.Bow);
            for (size_t k = 0; k < a.Fingers.size(); ++k)
                s.Fingers.push_back(Between(a.Fingers[k], b.Fingers[k], f.Bow));
            s.ShowsFace = f.Bow < 0.5f;
            shapes.push_back(s);
        }
        return shapes;
    }();
    return all[size_t(index)];
}

void MeasureParts(TPoint p, const TFigureShapes& s, float d[PartCount]) {
    for (int k = 0; k < PartCount; ++k)
        d[k] = SdPath(p, s.Parts[k]);
    // The face fills the front of the opening; the tip of the nose may stand out of the cowl.
    const float opening = d[Opening];
    d[Opening] = std::max(opening, d[Hood] + 0.006f);
    d[Face] = s.ShowsFace ? std::max(d[Face], opening - 0.012f) : 1.0f;
}

// Which part of which figure covers the pixel, and how it is lit.
bool DrawFigure(float sx, float sy, int index, TCell& cell, float& shadow) {
    const TFigure& f = Figures[index];
    const TFigureShapes& s = ShapesOf(index);
    const float scale = Focal / f.Z * f.Size; // pixels per metre
    const float fx = Project(f.X, f.Z), fy = ProjectY(0, f.Z);
    const TPoint p = {(sx - fx) / scale * f.Facing, (fy - sy) / scale};
    if (p.X < -0.6f || p.X > 0.7f || p.Y < -0.1f || p.Y > 1.1f) return false;
    float d[PartCount];
    MeasureParts(p, s, d);
    int top = -1;
    for (int k = 0; k < PartCount; ++k)
        if (d[k] < 0) top = k;
    if (top < 0) {
        // Its shadow on the floor: a dark pool round the hem.
        const float pool = SdEllipse(p.X, p.Y, 0.04f, 0.0f, 0.6f, 0.07f);
        if (pool < 0 && p.Y < 0.04f)
            shadow = std::min(shadow, Mix(0.3f, 1.0f, Smoothstep(-0.05f, 0.0f, pool)));
        return false;
    }
    cell.Group = FigureGroup + uint32_t(index);
    cell.Part = top;
    cell.Object = cell.Group * 16 + uint32_t(top);
    cell.Depth = f.Z;
    cell.Material = top == Face || top == Hands || top == Feet ? Skin : Cloth;

    // The surface's slope: the outline's normal, turning towards the viewer inside the part.
    const float e = 0.003f;
    const float gx = SdPath({p.X + e, p.Y}, s.Parts[top]) - d[top],
                gy = SdPath({p.X, p.Y + e}, s.Parts[top]) - d[top];
    TPoint g = {gx, gy};
    g = g * (1 / std::max(Length(g), 1e-9f));
    const float radius = top == Robe ? 0.14f : top == Hands || top == Face || top == Feet ? 0.02f : 0.06f;
    const float rim = Clamp01(1 + d[top] / radius); // 1 at the outline, 0 deep inside
    TPoint n = g * std::sqrt(rim) * 0.95f;
    float nz = std::sqrt(std::max(0.0f, 1 - Dot(n, n)));
    // A little light thrown up from the floor and a dim fill from the front, so that no form
    // sinks into the black; then both torches, in the figure's own frame (X its front, Z towards
    // the viewer).
    float light = 0.07f + 0.05f * Clamp01(-n.Y) + 0.12f * Clamp01(n.X * 0.5f + n.Y * 0.3f + nz * 0.7f);
    const float wx = f.X + p.X * f.Facing * f.Size, wy = p.Y * f.Size;
    TPoint toLight = {0, 0};
    for (const TLight& t : Torches) {
        const float lx = (t.X - wx) * f.Facing, ly = t.Y - wy, lz = -(t.Z - f.Z);
        const float d2 = lx * lx + ly * ly + lz * lz, len = std::sqrt(d2);
        const float facing = (lx * n.X + ly * n.Y + lz * nz) / len;
        const float reach = 1.7f * Falloff(d2 * 0.2f);
        light += reach * std::max(0.0f, facing) * (0.55f + 0.6f * rim);
        // The rim of the silhouette on the torch's side catches a bright edge of light.
        const float edge = (lx * g.X + ly * g.Y) / std::sqrt(lx * lx + ly * ly);
        light += 1.2f * reach * std::max(0.0f, edge) * Smoothstep(0.55f, 0.9f, rim);
        toLight = toLight + TPoint{lx, ly} * (reach / len);
    }
    cell.Tone = light;
    // The creases: a dark line, shadow on its far side from the light, a lit ridge on its near side.
    if (top == Robe || top == Sleeve || top == Hood) {
        const float px = 1 / scale;
        for (const TPath& fold : s.Folds) {
            const float fd = SdStroke(p, fold);
            if (fd > 5 * px) continue;
            const TPoint lit = toLight * (1 / std::max(Length(toLight), 1e-6f));
            const float side = SdStroke(p + lit * (1.2f * px), fold) - fd; // < 0 on the dark side
            // The cloth dips into the crease: shadowed on the side away from the light, lit on
            // the ridge beside it.
            const float near = 1 - Smoothstep(1.0f * px, 4.5f * px, fd);
            cell.Tone += (side > 0 ? 0.2f : -0.2f) * near;
            if (fd < 0.55f * px) cell.Mark = -1;
        }
        if (top == Robe) {
            const float cd = SdStroke(p, s.Cord);
            if (cd < 0.012f) cell.Tone *= 0.55f, cell.Mark = cd < 0.004f ? 1 : -1;
        }
    }
    switch (top) {
    case Hood:
        // The cowl is a garment of its own over the robe, of a lighter cloth.
        cell.Tone = cell.Tone * 1.15f + 0.05f;
        break;
    case Opening:
        // The inside of the cowl, deep in shadow.
        cell.Tone = 0.03f;
        break;
    case Face:
        // Lit from the fire across the aisle and from the front; its profile catches the light.
        cell.Tone = 0.26f + light * 0.8f;
        cell.Inner = false; // against the dark of the cowl it needs no line
        break;
    case Sleeve: {
        // The mouth of the sleeve is dark inside, under the hands.
        const TPath& mouth = s.Parts[Hands];
        if (SdPath(p, mouth) < 0.025f && d[Sleeve] > -0.01f) cell.Tone *= 0.5f;
        break;
    }
    case Feet:
        cell.Tone = 0.08f + light * 0.6f;
        break;
    case Hands: {
        cell.Tone = 0.3f + light * 1.1f;
        // The fingers and the thumb drawn in.
        for (const TPath& line : s.Fingers)
            if (SdStroke(p, line) * scale < 0.5f) cell.Mark = -1;
        break;
    }
    }
    return true;
}

// ---- The signature ----------------------------------------------------------------------------

constexpr uint32_t SignatureGroup = 300;
bool DrawSignature(float sx, float sy, TCell& cell) {
    static const TTextShape text = [] {
        TTextShape t;
        t.AddLine("ZIRK", 552, 443, 0.2f, 0.3f, 54, 10);
        return t;
    }();
    if (sx < 540 || sy < 436) return false;
    float d = text.Distance(sx, sy) - 0.2f;
    const float curve = 463 + 2.0f * std::sin((sx - 552) * 0.1f);
    if (sx > 548 && sx < 626) d = std::min(d, std::fabs(sy - curve) - 0.6f);
    if (d >= 0) return false;
    cell.Group = SignatureGroup;
    cell.Object = SignatureGroup;
    cell.Material = Ink;
    cell.Depth = 0.1f;
    cell.Tone = 1.0f - 0.25f * Clamp01((sy - 443) / 22);
    return true;
}

TCell Layout(float sx, float sy) {
    TCell cell = ShadeHall(sx, sy);
    float shadow = 1;
    float nearest = cell.Depth;
    TCell object;
    if (DrawEmblem(sx, sy, object) && object.Depth < nearest) cell = object, nearest = object.Depth;
    for (int i = 0; i < 2; ++i) {
        TCell torch;
        if (DrawTorch(sx, sy, i, torch) && torch.Depth < nearest) cell = torch, nearest = torch.Depth;
    }
    for (int i = 0; i < int(std::size(Figures)); ++i) {
        TCell figure;
        if (Figures[i].Z < nearest && DrawFigure(sx, sy, i, figure, shadow))
            cell = figure, nearest = figure.Depth;
    }
    if (cell.Group == 0) cell.Tone *= shadow;
    TCell sign;
    if (DrawSignature(sx, sy, sign)) cell = sign;
    // The fire's glow lifts everything round it; the corners of the picture sink into the dark.
    if (cell.Material != Fire && cell.Material != Ink) {
        // The foreground, far below the fires, falls away darkest.
        const float rx = (sx - CentreX) / 380, ry = (sy - 230) / 320;
        const float low = Smoothstep(300, 480, sy);
        cell.Tone = cell.Tone * (1 - 0.35f * Clamp01(rx * rx + ry * ry)) * (1 - 0.5f * low) + GlowAt(sx, sy);
    }
    return cell;
}

// One step of a ramp of `levels`: flat bands, a checker where the light passes from one to the next.
int Step(float tone, int levels, int x, int y) {
    const float v = Clamp01(tone) * float(levels - 1);
    const int base = int(std::floor(v));
    const float f = Clamp01((v - float(base) - 0.5f) * 2.2f + 0.5f);
    constexpr float Bayer[4] = {0.125f, 0.625f, 0.875f, 0.375f};
    return std::min(levels - 1, base + (f > Bayer[(x & 1) + 2 * (y & 1)] ? 1 : 0));
}

} // namespace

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

TIndexed MakeVault() {
    std::vector<TCell> cells(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            cells[size_t(y) * W + x] = Layout(x + 0.5f, y + 0.5f);
    auto at = [&](int x, int y) -> const TCell& {
        return cells[size_t(std::clamp(y, 0, H - 1)) * W + std::clamp(x, 0, W - 1)];
    };
    TIndexed picture;
    picture.Width = W, picture.Height = H;
    picture.Palette = VaultPalette();
    picture.Pixels.resize(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const TCell& c = at(x, y);
            // An outline where this pixel's object stands before another, an inner line where a
            // part lies over an earlier part of the same figure, joints and lit edges in the hall.
            bool outline = false, inner = false, joint = false, edge = false;
            const int offsets[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
            for (int k = 0; k < 4; ++k) {
                const TCell& n = at(x + offsets[k][0], y + offsets[k][1]);
                if (n.Object == c.Object) continue;
                if (c.Group != 0 && n.Group != c.Group && c.Solid && n.Depth > c.Depth) outline = true;
                if (c.Group != 0 && c.Inner && n.Group == c.Group && n.Part < c.Part) inner = true;
                if (c.Group == 0 && n.Group == 0) (k < 2 ? joint : edge) = true;
            }
            int step = 0;
            uint8_t entry = 0;
            if (c.Material == Enamel || c.Material == Device || c.Material == Fire) {
                const int base = c.Material == Enamel ? BlueRamp : RedRamp;
                const int lowest = c.Material == Enamel ? 0 : 2;
                step = lowest + Step(c.Tone, RampSize - lowest, x, y);
                if (c.Material == Fire && c.Tone > 0.9f) {
                    entry = GreyEntry(c.Tone > 1.05f ? 255 : 236); // the white-hot heart of the fire
                } else {
                    if (outline)
                        step = lowest;
                    else if (inner)
                        step = std::max(lowest, step - 5);
                    entry = uint8_t(base + step);
                }
            } else {
                const std::vector<int>& ramp = RampOf(c.Material).Greys;
                const int levels = int(ramp.size());
                step = Step(c.Tone, levels, x, y);
                if (c.Mark < 0) step = std::max(0, step - 2);
                if (c.Mark > 0) step = std::min(levels - 1, step + 2);
                if (joint)
                    step = std::max(0, std::min(step - 3, step / 2));
                else if (edge)
                    step = std::min(levels - 1, step + 1);
                if (inner) step = std::max(0, std::min(step - 3, step * 2 / 3));
                if (outline) step = 0;
                entry = GreyEntry(ramp[size_t(step)]);
            }
            picture.At(x, y) = entry;
        }
    return picture;
}

} // namespace qv::art
