#include "math.h"

#include "platform/system.h"
#include "records/trigonometry.h"

#include <cmath>

namespace {
uint64_t gState = 0x9E3779B97F4A7C15ull;

// splitmix64: a counter-based generator; the top 24 bits make an exact float in [0, 1).
uint64_t NextBits() {
    uint64_t z = (gState += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
} // namespace

float RandomNext() {
    return static_cast<float>(NextBits() >> 40) * (1.0f / 16777216.0f);
}

void SeedRandom(int32_t seed) {
    gState = static_cast<uint64_t>(static_cast<uint32_t>(seed)) * 0x2545F4914F6CDD1Dull + 1;
}

void SeedRandomFromClock() {
    SeedRandom(static_cast<int32_t>(timeGetTime()));
}

uint64_t RandomStateForTest() {
    return gState;
}

uint64_t RandomState() {
    return gState;
}

void RestoreRandomState(uint64_t state) {
    gState = state;
}

float RandomFloat(float a, float b) {
    if (a == b) return 0.0f;
    const float r = RandomNext();
    return a + r * (b - a);
}

int16_t RandomInt(int16_t a, int16_t b) {
    if (a == b) return 0;
    const float r = RandomNext();
    // floor of r * (b - a) in double so that the product cannot round up to (b - a) itself.
    return static_cast<int16_t>(a + static_cast<int32_t>(std::floor(
                                        static_cast<double>(r) * (static_cast<int32_t>(b) - a))));
}

float AngleTo(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    double t = 0;
    if (dx != 0 && dy != 0) t = trig::Atan(static_cast<double>(dy) / dx) * 57.2957795130823;
    double angle;
    if (y2 == y1) {
        angle = x2 >= x1 ? 0 : 180;
    } else if (x2 == x1) {
        angle = y2 > y1 ? 90 : 270;
    } else if (x2 < x1) {
        angle = t + 180;
    } else {
        angle = y2 > y1 ? t : t + 360;
    }
    if (angle > 359) angle -= 360;
    if (angle < 0) angle += 360;
    return static_cast<float>(angle);
}

namespace {
// The cosine and sine of each whole degree, as PolarOffset turns it into radians: worked out once,
// as every shot of every pattern asks for them.
struct DegreeTable {
    double cos[360], sin[360];
    DegreeTable() {
        for (int32_t angle = 0; angle < 360; ++angle) {
            const double radians = angle * 0.017453292519943;
            cos[angle] = trig::Cos(radians);
            sin[angle] = trig::Sin(radians);
        }
    }
};
} // namespace

Offset PolarOffset(int32_t angle, float length) {
    if (angle >= 360) angle -= 360;
    if (angle < 0) angle += 360;
    static const DegreeTable table;
    if (angle < 0 || angle >= 360) { // more than a turn away: worked out as it comes
        const double radians = angle * 0.017453292519943;
        return {static_cast<float>(trig::Cos(radians) * length),
                static_cast<float>(trig::Sin(radians) * length)};
    }
    return {static_cast<float>(table.cos[angle] * length),
            static_cast<float>(table.sin[angle] * length)};
}

float Distance(float x1, float y1, float x2, float y2) {
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    return static_cast<float>(
        std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy));
}

int16_t TurnDirection(int16_t current, int16_t target) {
    const int32_t d = (static_cast<int32_t>(current) - target + 360) % 360;
    if (d >= 1 && d <= 180) return -1;
    if (d >= 181 && d <= 358) return 1;
    return 0;
}

bool PointInBox(float x, float y, const Box& b) {
    return b.Left <= x && x <= b.Right && b.Top <= y && y <= b.Bottom;
}

bool BoxesOverlap(const Box& p, const Box& q) {
    return q.Right >= p.Left && p.Right >= q.Left && q.Bottom >= p.Top && p.Bottom >= q.Top;
}
