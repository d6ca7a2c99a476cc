#include "trigonometry.h"

#include <cstdint>

namespace {

// Rounds to the nearest whole number, halves to even, for |value| < 2^51 (as RoundEven).
double NearestWhole(double value) {
    constexpr double kShift = 6755399441055744.0; // 1.5 * 2^52
    return (value + kShift) - kShift;
}

// Horner's rule from the highest coefficient down: c[0] + z * (c[1] + z * (...)).
template <int N> double Polynomial(const double (&c)[N], double z) {
    double sum = c[N - 1];
    for (int i = N - 2; i >= 0; --i)
        sum = c[i] + z * sum;
    return sum;
}

// Numbers in twice the precision, head + tail, for the steps whose rounding would show in the
// last bit (Dekker's products: each factor split into halves of 26 bits, so that every partial
// product is exact; the build never fuses a multiply and an add).
struct Double2 {
    double head, tail;
};
Double2 Sum(double a, double b) {
    const double s = a + b;
    const double bb = s - a;
    return {s, (a - (s - bb)) + (b - bb)};
}
Double2 Product(double a, double b) {
    constexpr double kSplit = 134217729.0; // 2^27 + 1
    const double ca = kSplit * a, cb = kSplit * b;
    const double aHigh = ca - (ca - a), aLow = a - aHigh;
    const double bHigh = cb - (cb - b), bLow = b - bHigh;
    const double head = a * b;
    return {head, ((aHigh * bHigh - head) + aHigh * bLow + aLow * bHigh) + aLow * bLow};
}
Double2 Normal(double head, double tail) {
    const double s = head + tail;
    return {s, tail - (s - head)};
}
Double2 operator+(Double2 a, Double2 b) {
    const Double2 s = Sum(a.head, b.head);
    return Normal(s.head, s.tail + (a.tail + b.tail));
}
Double2 operator*(Double2 a, Double2 b) {
    const Double2 p = Product(a.head, b.head);
    return Normal(p.head, p.tail + (a.head * b.tail + a.tail * b.head));
}

// sin(x) for x = head + tail, |x| <= pi/4: x + x z (-1/3! + z (1/5! + z (-1/7! + ...))), z = x^2.
// The three leading coefficients are held and the steps that use them taken in twice the
// precision; Taylor's terms from x^9 to x^19 add far less than the last bit's worth of error.
// So the result is the sine rounded to nearest but in the rarest cases.
double SinNear(double head, double tail) {
    static constexpr double kTerms[] = {1.0 / 362880,          -1.0 / 39916800,
                                        1.0 / 6227020800,      -1.0 / 1307674368000,
                                        1.0 / 355687428096000, -1.0 / 121645100408832000.0};
    constexpr Double2 k3{-0.16666666666666666, -9.25185853854297e-18};
    constexpr Double2 k5{0.008333333333333333, 1.1564823173178714e-19};
    constexpr Double2 k7{-0.0001984126984126984, -1.7209558293420705e-22};
    const Double2 x{head, tail};
    const Double2 z = x * x;
    const Double2 inner = k7 + Double2{z.head * Polynomial(kTerms, z.head), 0};
    const Double2 series = k3 + z * (k5 + z * inner);
    const Double2 result = x + x * z * series;
    return result.head + result.tail;
}

// cos(x) for x = head + tail, |x| <= pi/4: 1 - z/2 + z^2 (1/4! + z (-1/6! + z (1/8! - ...))), in
// the same way.
double CosNear(double head, double tail) {
    static constexpr double kTerms[] = {-1.0 / 3628800,          1.0 / 479001600,
                                        -1.0 / 87178291200,      1.0 / 20922789888000,
                                        -1.0 / 6402373705728000, 1.0 / 2432902008176640000.0};
    constexpr Double2 k4{0.041666666666666664, 2.3129646346357427e-18};
    constexpr Double2 k6{-0.001388888888888889, 5.300543954373577e-20};
    constexpr Double2 k8{2.48015873015873e-05, 2.1511947866775882e-23};
    const Double2 x{head, tail};
    const Double2 z = x * x;
    const Double2 inner = k8 + Double2{z.head * Polynomial(kTerms, z.head), 0};
    const Double2 series = k4 + z * (k6 + z * inner);
    const Double2 result =
        Double2{1.0, 0} + (Double2{-0.5 * z.head, -0.5 * z.tail} + z * z * series);
    return result.head + result.tail;
}

// x - n pi/2 as head + tail, with n the nearest whole number to x / (pi/2). pi/2 is held in three
// parts, the first two of 33 bits so that n times each is exact.
struct Reduced {
    int64_t quadrant;
    double head, tail;
};
Reduced ReduceByHalfPi(double x) {
    constexpr double kTwoOverPi = 0.6366197723675814;
    constexpr double kHalfPi1 = 1.5707963267341256;     // the first 33 bits of pi/2
    constexpr double kHalfPi2 = 6.077100506303966e-11;  // the next 33
    constexpr double kHalfPi3 = 2.0222662487959506e-21; // the rest
    const double n = NearestWhole(x * kTwoOverPi);
    const double r = x - n * kHalfPi1; // exact: both within a factor of two of each other
    const double w = n * kHalfPi2;
    const double head = r - w;
    const double tail = ((r - head) - w) - n * kHalfPi3;
    const double y0 = head + tail;
    return {static_cast<int64_t>(n), y0, (head - y0) + tail};
}

} // namespace

namespace trig {

double Sin(double x) {
    const Reduced r = ReduceByHalfPi(x);
    switch (r.quadrant & 3) {
    case 0:
        return SinNear(r.head, r.tail);
    case 1:
        return CosNear(r.head, r.tail);
    case 2:
        return -SinNear(r.head, r.tail);
    default:
        return -CosNear(r.head, r.tail);
    }
}

double Cos(double x) {
    const Reduced r = ReduceByHalfPi(x);
    switch (r.quadrant & 3) {
    case 0:
        return CosNear(r.head, r.tail);
    case 1:
        return -SinNear(r.head, r.tail);
    case 2:
        return -CosNear(r.head, r.tail);
    default:
        return SinNear(r.head, r.tail);
    }
}

double Atan(double x) {
    const bool negative = x < 0;
    const double a = negative ? -x : x;
    // atan(a) = atan(c) + atan(t) for the nearest of c = 0, 1/2, 1, 3/2, infinity; then |t| < 7/16
    // and the series in t converges quickly. atan(c) is held as head + tail.
    static constexpr double kHead[] = {0.4636476090008061, 0.7853981633974483, 0.982793723247329,
                                       1.5707963267948966};
    static constexpr double kTail[] = {2.2698777452961687e-17, 3.061616997868383e-17,
                                       1.3903311031230998e-17, 6.123233995736766e-17};
    int part = -1;
    double t = a;
    if (a >= 0.4375) {
        if (a < 0.6875) {
            part = 0;
            t = (2.0 * a - 1.0) / (2.0 + a);
        } else if (a < 1.1875) {
            part = 1;
            t = (a - 1.0) / (a + 1.0);
        } else if (a < 2.4375) {
            part = 2;
            t = (a - 1.5) / (1.0 + 1.5 * a);
        } else if (a < 7.378697629483821e19) { // 2^66: past it the series adds nothing
            part = 3;
            t = -1.0 / a;
        } else {
            const double edge = kHead[3] + kTail[3];
            return negative ? -edge : edge;
        }
    }
    // atan(t) = t + t z (-1/3 + z/5 - z^2/7 + ...), z = t^2 <= 0.19: Taylor's terms to t^47.
    static constexpr double kTerms[] = {
        -1.0 / 3,  1.0 / 5,  -1.0 / 7,  1.0 / 9,  -1.0 / 11, 1.0 / 13, -1.0 / 15, 1.0 / 17,
        -1.0 / 19, 1.0 / 21, -1.0 / 23, 1.0 / 25, -1.0 / 27, 1.0 / 29, -1.0 / 31, 1.0 / 33,
        -1.0 / 35, 1.0 / 37, -1.0 / 39, 1.0 / 41, -1.0 / 43, 1.0 / 45, -1.0 / 47};
    const double z = t * t;
    const double series = t * z * Polynomial(kTerms, z);
    double result;
    if (part < 0) {
        result = t + series;
    } else {
        result = kHead[part] + (t + (kTail[part] + series));
    }
    return negative ? -result : result;
}

} // namespace trig
