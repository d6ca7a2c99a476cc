#pragma once
// The arc tangent, sine and cosine the game's logic uses, in plain double arithmetic of our own,
// so that every build (any C library, any processor, WebAssembly) gives the very same answers.
// The C library's functions differ between builds in the last bit, and replays must not.
namespace trig {

// The arc tangent of any finite x, in radians (-pi/2 .. pi/2).
double Atan(double x);
// Sine and cosine for |x| <= 2^19 (the game asks for 0 .. 2 pi).
double Sin(double x);
double Cos(double x);

} // namespace trig
