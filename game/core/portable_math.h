#pragma once

// The transcendental functions the game's rules use, computed by this code alone from + - * / and exact operations
// (rounding to an integer, scaling by a power of two), so a native build and the WebAssembly build give the same
// bits for the same argument. The platforms' maths libraries may differ in the last bit, and one such bit in an
// enemy's path is enough for a replay recorded in one build to play out differently in the other. Each result is
// within one unit in the last place of the true value. Build with floating-point contraction off (-ffp-contract=off):
// the error-free sums and products here rely on every operation being rounded on its own.
namespace zb::pm {

double sin(double x);
double cos(double x);
// The angle of the point (x, y) in (-pi, pi], with the quadrant, zero and infinity cases of the C library's atan2.
double atan2(double y, double x);

} // namespace zb::pm
