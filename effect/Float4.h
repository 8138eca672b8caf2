#pragma once

#include <emmintrin.h>

// Four single-precision lanes in one SSE register, with the operators the
// filter's arithmetic needs. SSE addition, subtraction, multiplication, division
// and square root are correctly rounded like their scalar forms, so each lane
// computes exactly what the same expression computes on a float.
struct Float4
{
    __m128 v;

    Float4() = default;
    explicit Float4(__m128 lanes) : v(lanes) {}
    // The same value in every lane.
    explicit Float4(float x) : v(_mm_set1_ps(x)) {}
    static Float4 lanes(float a, float b, float c, float d) { return Float4(_mm_setr_ps(a, b, c, d)); }
};

inline Float4 operator+(Float4 a, Float4 b) { return Float4(_mm_add_ps(a.v, b.v)); }
inline Float4 operator-(Float4 a, Float4 b) { return Float4(_mm_sub_ps(a.v, b.v)); }
inline Float4 operator*(Float4 a, Float4 b) { return Float4(_mm_mul_ps(a.v, b.v)); }
inline Float4 operator/(Float4 a, Float4 b) { return Float4(_mm_div_ps(a.v, b.v)); }

// a < b ? a : b, lane by lane: b when either is NaN.
inline Float4 lesser(Float4 a, Float4 b) { return Float4(_mm_min_ps(a.v, b.v)); }
inline Float4 squareRoot(Float4 a) { return Float4(_mm_sqrt_ps(a.v)); }

// The scalar forms, so one template serves a float and a Float4. lesser uses the
// instruction of the four-lane form, whose rule for NaN and signed zeros is exactly
// a < b ? a : b.
inline float lesser(float a, float b) { return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(a), _mm_set_ss(b))); }
inline float squareRoot(float a) { return _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(a))); }
