// The transcendental functions of everything a replay or a sync check
// depends on (the cars, the world, the drivers, the session). The C
// library picks its code for these by the processor it runs on, and its
// versions give different bits for some inputs; these are the program's
// own, compiled with its determinism flags and the same on every x86-64
// machine. Each result is within one unit in the last place of the
// correctly rounded value (nearly always it is that value): the float
// functions work in double precision, the double ones in the x87 extended
// precision, whose basic operations are exactly rounded on every such
// processor. Special values (NaN, infinities, signed zeros) follow the C
// standard.
#pragma once

namespace qov {

float Sin(float x);
float Cos(float x);
void SinCos(float x, float& sine, float& cosine);
float Tan(float x);
float Atan(float x);
float Atan2(float y, float x);
float Asin(float x);
float Acos(float x);
float Exp(float x);
float Pow(float x, float y);
float Cbrt(float x);

double Sin(double x);
double Cos(double x);
double Tan(double x);
double Atan2(double y, double x);
double Pow(double x, double y);

}  // namespace qov
