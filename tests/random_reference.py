#!/usr/bin/env python3
"""Works out the random generator's first outputs from its definition alone, for the literal
constants of random_pinned_test.cpp. Written apart from the C++ code on purpose: if the two ever
disagree, the game's generator has changed and every saved replay with it.

The generator: a 64-bit state; seeding with a 32-bit whole number n sets it to
(n as unsigned 32-bit) * 0x2545F4914F6CDD1D + 1 (mod 2^64). Each draw adds 0x9E3779B97F4A7C15 to
the state and mixes the sum with splitmix64's finaliser; the value is the top 24 bits over 2^24.
RandomInt(a, b): 0 when a = b, else a + floor(r * (b - a)), with r * (b - a) taken exactly.
RandomFloat(a, b): 0 when a = b, else a + r * (b - a), each step rounded to a 32-bit float.
"""
import struct

M = (1 << 64) - 1


def f32(x):
    return struct.unpack('<f', struct.pack('<f', x))[0]


class Generator:
    def __init__(self, seed):
        self.state = ((seed & 0xFFFFFFFF) * 0x2545F4914F6CDD1D + 1) & M

    def bits(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & M
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & M
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & M
        return z ^ (z >> 31)

    def next24(self):  # the draw as a whole number k: the value is k / 2^24
        return self.bits() >> 40

    def random_int(self, a, b):
        if a == b:
            return 0
        k = self.next24()
        return a + (k * (b - a)) // (1 << 24)

    def random_float(self, a, b):
        if a == b:
            return 0.0
        r = self.next24() / (1 << 24)
        return f32(f32(a) + f32(r * f32(f32(b) - f32(a))))


SEEDS = [0, 1, 9998, -1, 1000, 1025, 86399999, 2147483647, -2147483648]

if __name__ == '__main__':
    print('// seed: first eight draws as k (the value is k / 2^24)')
    for s in SEEDS:
        g = Generator(s)
        print(s, [g.next24() for _ in range(8)])
    print('// seed: RandomInt over (0,2) (0,360) (-5,5) (7,7) (100,-100) (0,9999) (-32768,32767)')
    for s in SEEDS:
        g = Generator(s)
        out = []
        for a, b in [(0, 2), (0, 360), (-5, 5), (7, 7), (100, -100), (0, 9999), (-32768, 32767)]:
            out.append(g.random_int(a, b))
        print(s, out)
    print('// seed: RandomFloat over (-3,5) (4,4) (0,640) (1.5,2.25), shown as float bits')
    for s in SEEDS:
        g = Generator(s)
        out = []
        for a, b in [(-3, 5), (4, 4), (0, 640), (1.5, 2.25)]:
            out.append(hex(struct.unpack('<I', struct.pack('<f', g.random_float(a, b)))[0]))
        print(s, out)
    print('// stage seeds: floor(r * 9999) of the first draw after seeding')
    for s in SEEDS:
        g = Generator(s)
        print(s, (g.next24() * 9999) // (1 << 24))
