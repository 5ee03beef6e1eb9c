#pragma once

// Sine, cosine and tangent for every transition, from one portable implementation
// compiled with the project's own flags on every platform, so that Linux, 64-bit
// Windows and 32-bit Windows draw the very same frames. The platforms' own C libraries
// round some results differently in the last bit. Square roots need nothing of the
// kind: the hardware's is exact everywhere.

extern "C" {
double segue_fdlibm_sin(double x);
double segue_fdlibm_cos(double x);
double segue_fdlibm_tan(double x);
}

namespace segue {

inline double sine(double x) { return segue_fdlibm_sin(x); }
inline double cosine(double x) { return segue_fdlibm_cos(x); }
inline double tangent(double x) { return segue_fdlibm_tan(x); }

}  // namespace segue
