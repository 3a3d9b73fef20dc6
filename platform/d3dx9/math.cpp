// D3DX9's exported math functions: vector, matrix, quaternion, plane and colour operations.
//
// Every function reads all of its inputs before it writes its output, so an output may be
// one of its inputs. The arithmetic is single precision throughout, in the order that the
// formulas below give, because callers compare results to the last bit. Each entry point
// records its inputs in the journal; the helpers here call one another, never the entry
// points, so that a call is recorded once.
#include <d3dx9.h>

#include <string.h>

#include <algorithm>

#include "journal.h"

namespace {

// ---- Helpers ----------------------------------------------------------------------------

D3DXMATRIX multiply(const D3DXMATRIX& a, const D3DXMATRIX& b) {
    // The result is built in a local, so a or b may be the matrix the caller then assigns to. With
    // row vectors, multiply(a, b) is the transform that applies a first and b second. The composed
    // matrices further down rely on that order, and swapping the arguments gives a different
    // transform.
    D3DXMATRIX out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                          a.m[i][3] * b.m[3][j];
    return out;
}

// For a pure rotation the transpose is also the inverse. D3DXMatrixTransformation and its 2-D form
// use it that way to undo an orientation.
D3DXMATRIX transpose(const D3DXMATRIX& a) {
    D3DXMATRIX out;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out.m[i][j] = a.m[j][i];
    return out;
}

// Returns by value so that it can start an expression or a local. D3DXMatrixIdentity is an inline
// function of the D3DX headers, not an exported entry point, so using it here adds no record to
// the journal.
D3DXMATRIX identity() {
    D3DXMATRIX out;
    D3DXMatrixIdentity(&out);
    return out;
}

// The 4-vector (x, y, z, w) as a row, times m.
D3DXVECTOR4 row_times(FLOAT x, FLOAT y, FLOAT z, FLOAT w, const D3DXMATRIX& m) {
    // w decides whether the fourth row, the translation, takes part. With a translation of (5, 0,
    // 0), the point (1, 2, 3) with w = 1 becomes (6, 2, 3, 1), while the direction (1, 2, 3) with
    // w = 0 stays (1, 2, 3, 0). No divide by w happens here; callers that need one do it
    // themselves.
    return D3DXVECTOR4(x * m._11 + y * m._21 + z * m._31 + w * m._41,
                       x * m._12 + y * m._22 + z * m._32 + w * m._42,
                       x * m._13 + y * m._23 + z * m._33 + w * m._43,
                       x * m._14 + y * m._24 + z * m._34 + w * m._44);
}

// A zero vector stays zero rather than turning into NaNs.
D3DXVECTOR3 normalize(const D3DXVECTOR3& v) {
    // The comparison is with exactly zero, so a very short vector with a non-zero length is still
    // scaled up to length 1. look_at, axis_angle and D3DXPlaneFromPoints rely on the zero result
    // for degenerate input.
    FLOAT length = D3DXVec3Length(&v);
    if (length == 0.0f) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    return D3DXVECTOR3(v.x / length, v.y / length, v.z / length);
}

// The order of the arguments sets the direction: (1, 0, 0) × (0, 1, 0) is (0, 0, 1), and swapping
// them negates it.
D3DXVECTOR3 cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
    D3DXVECTOR3 out;
    D3DXVec3Cross(&out, &a, &b);
    return out;
}

// The rows of a view matrix whose camera axes are x, y and z, placed at eye.
D3DXMATRIX view_from_axes(const D3DXVECTOR3& x, const D3DXVECTOR3& y, const D3DXVECTOR3& z,
                          const D3DXVECTOR3& eye) {
    // The axes stand in the columns, so the upper 3×3 is the transpose, and therefore the inverse,
    // of the camera's orientation. The last row moves eye to the origin. With unrotated axes and
    // eye = (0, 0, -5) that row is (0, 0, 5, 1), and the world's origin lands at view-space z = 5.
    return D3DXMATRIX(x.x, y.x, z.x, 0.0f,
                      x.y, y.y, z.y, 0.0f,
                      x.z, y.z, z.z, 0.0f,
                      -D3DXVec3Dot(&x, &eye), -D3DXVec3Dot(&y, &eye), -D3DXVec3Dot(&z, &eye), 1.0f);
}

// up needs neither length 1 nor a right angle to forward: x = up × z discards its part along z,
// and y is then rebuilt from z and x. y needs no normalizing because z and x are perpendicular
// unit vectors. With forward (0, 0, 1) and up (0, 1, 0), x is (1, 0, 0) and y is (0, 1, 0). If up
// × z is exactly zero, as for a zero forward, x and y are zero and the matrix is singular instead
// of holding NaNs.
D3DXMATRIX look_at(const D3DXVECTOR3& eye, const D3DXVECTOR3& forward, const D3DXVECTOR3& up) {
    D3DXVECTOR3 z = normalize(forward);
    D3DXVECTOR3 x = normalize(cross(up, z));
    D3DXVECTOR3 y = cross(z, x);
    return view_from_axes(x, y, z, eye);
}

// Angles are in radians. As vectors are rows, row 2 is where the y axis goes: at a quarter turn it
// is (0, 0, 1), so a positive angle turns y towards z.
D3DXMATRIX rotation_x(FLOAT angle) {
    FLOAT c = cosf(angle), s = sinf(angle);
    return D3DXMATRIX(1.0f, 0.0f, 0.0f, 0.0f,
                      0.0f, c, s, 0.0f,
                      0.0f, -s, c, 0.0f,
                      0.0f, 0.0f, 0.0f, 1.0f);
}

// The minus sign sits in the first row here, unlike in the x and z forms, because the cycle runs
// from z to x: at a quarter turn row 3 is (1, 0, 0), so the z axis goes to x.
D3DXMATRIX rotation_y(FLOAT angle) {
    FLOAT c = cosf(angle), s = sinf(angle);
    return D3DXMATRIX(c, 0.0f, -s, 0.0f,
                      0.0f, 1.0f, 0.0f, 0.0f,
                      s, 0.0f, c, 0.0f,
                      0.0f, 0.0f, 0.0f, 1.0f);
}

// A positive angle turns x towards y: at a quarter turn row 1 is (0, 1, 0, 0).
D3DXMATRIX rotation_z(FLOAT angle) {
    FLOAT c = cosf(angle), s = sinf(angle);
    return D3DXMATRIX(c, s, 0.0f, 0.0f,
                      -s, c, 0.0f, 0.0f,
                      0.0f, 0.0f, 1.0f, 0.0f,
                      0.0f, 0.0f, 0.0f, 1.0f);
}

// The Hamilton product a b; D3DX's "q1 then q2" is b = q1, a = q2.
D3DXQUATERNION hamilton(const D3DXQUATERNION& a, const D3DXQUATERNION& b) {
    // The product does not commute. With a = (1, 0, 0, 0) and b = (0, 1, 0, 0) the result is (0,
    // 0, 1, 0); with the two swapped it is (0, 0, -1, 0). The right-hand factor is the turn that
    // is applied first.
    return D3DXQUATERNION(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                          a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                          a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                          a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// A rotation quaternion holds the sine and cosine of half the angle, so a quarter turn about z is
// (0, 0, 0.7071, 0.7071). The axis may have any length but zero; a zero axis leaves the vector
// part zero, with w still cos(angle / 2).
D3DXQUATERNION axis_angle(const D3DXVECTOR3& axis, FLOAT angle) {
    D3DXVECTOR3 n = normalize(axis);
    FLOAT s = sinf(0.5f * angle);
    return D3DXQUATERNION(n.x * s, n.y * s, n.z * s, cosf(0.5f * angle));
}

// The 3x3 minor of m without row r and column c.
FLOAT minor3(const D3DXMATRIX& m, int r, int c) {
    // e receives the nine elements that remain, closed up. i and j walk the full matrix, while ii
    // and jj advance only past elements that are kept.
    FLOAT e[3][3];
    for (int i = 0, ii = 0; i < 4; ++i) {
        // Skipping the row also skips the ++ii at the bottom of the loop. With r = 1, rows 0, 2
        // and 3 of m therefore fill rows 0, 1 and 2 of e.
        if (i == r) continue;
        for (int j = 0, jj = 0; j < 4; ++j) {
            if (j == c) continue;
            e[ii][jj++] = m.m[i][j];
        }
        ++ii;
    }
    // The 3×3 determinant, expanded along its first row. The middle term is subtracted, following
    // the alternating signs of that expansion.
    return e[0][0] * (e[1][1] * e[2][2] - e[1][2] * e[2][1]) -
           e[0][1] * (e[1][0] * e[2][2] - e[1][2] * e[2][0]) +
           e[0][2] * (e[1][0] * e[2][1] - e[1][1] * e[2][0]);
}

// r and c count from 0. The signs form a chessboard that starts with plus in the corner, so
// cofactor(m, 0, 1) is negated and cofactor(m, 1, 1) is not.
FLOAT cofactor(const D3DXMATRIX& m, int r, int c) {
    FLOAT minor = minor3(m, r, c);
    return (r + c) % 2 ? -minor : minor;
}

// Expansion along the first row. The member names count from 1 and cofactor's indices from 0, so
// _12 pairs with (0, 1). The signs are already inside cofactor, which is why all four terms are
// added. The callers that invert compare the result with exactly 0 to recognise a singular matrix.
FLOAT determinant(const D3DXMATRIX& m) {
    return m._11 * cofactor(m, 0, 0) + m._12 * cofactor(m, 0, 1) + m._13 * cofactor(m, 0, 2) +
           m._14 * cofactor(m, 0, 3);
}

// The four cubic weights of a Hermite segment at s.
void hermite_weights(FLOAT s, FLOAT w[4]) {
    // The weights belong, in order, to the start point, the start tangent, the end point and the
    // end tangent. At s = 0 they are 1, 0, 0, 0 and at s = 1 they are 0, 0, 1, 0, so the curve
    // meets both points. At s = 0.5 they are 0.5, 0.125, 0.5, -0.125.
    FLOAT s2 = s * s, s3 = s2 * s;
    w[0] = 2.0f * s3 - 3.0f * s2 + 1.0f;
    w[1] = s3 - 2.0f * s2 + s;
    w[2] = -2.0f * s3 + 3.0f * s2;
    w[3] = s3 - s2;
}

// The curve operations are the same for every width of vector: T is a D3DX vector type,
// and they work through its operators.
template <typename T>
T hermite(const T& v1, const T& t1, const T& v2, const T& t2, FLOAT s) {
    // The order of the weights must match the order of the operands: v1, t1, v2, t2. s is not
    // clamped, so a value outside 0..1 continues the cubic beyond its end points.
    FLOAT w[4];
    hermite_weights(s, w);
    return v1 * w[0] + t1 * w[1] + v2 * w[2] + t2 * w[3];
}

// The curve runs from v1 at s = 0 to v2 at s = 1. v0 and v3 only shape it: the tangent is (v2 -
// v0) / 2 at v1 and (v3 - v1) / 2 at v2. For evenly spaced values 0, 1, 2, 3 the square and cube
// terms vanish, and s = 0.5 gives (2 + 2 × 0.5) × 0.5 = 1.5.
template <typename T>
T catmull_rom(const T& v0, const T& v1, const T& v2, const T& v3, FLOAT s) {
    FLOAT s2 = s * s, s3 = s2 * s;
    return (v1 * 2.0f + (v2 - v0) * s + (v0 * 2.0f - v1 * 5.0f + v2 * 4.0f - v3) * s2 +
            (v1 * 3.0f - v0 - v2 * 3.0f + v3) * s3) * 0.5f;
}

// The weights of v1, v2 and v3 are 1 - f - g, f and g. With f = g = 0.25, v1 counts for a half and
// the others for a quarter each. Nothing limits f and g, so values outside the triangle
// extrapolate in its plane.
template <typename T>
T barycentric(const T& v1, const T& v2, const T& v3, FLOAT f, FLOAT g) {
    return v1 + (v2 - v1) * f + (v3 - v1) * g;
}

// A point lies on the plane when a x + b y + c z + d is 0, so d is minus the point's distance
// along the normal. The point (0, 3, 0) with normal (0, 1, 0) gives (0, 1, 0, -3). The normal is
// stored as given, so the plane is normalized only if the normal has length 1.
D3DXPLANE plane_from_point_normal(const D3DXVECTOR3& point, const D3DXVECTOR3& normal) {
    return D3DXPLANE(normal.x, normal.y, normal.z, -D3DXVec3Dot(&point, &normal));
}

// ---- Half-precision conversion -----------------------------------------------------------
//
// D3DX's halves are binary16 without infinity or NaN: exponent 31 holds numbers like any
// other (0x7c00 is 65536, 0x7fff is 131008), so that is where every value too large to
// hold, an infinity and a NaN all go, each with its sign. Rounding is to nearest even.

WORD half_from_float(FLOAT f) {
    // The float is taken apart as an integer: 1 sign bit, 8 exponent bits with bias 127, and 23
    // mantissa bits. memcpy reads the representation without breaking the aliasing rules that a
    // pointer cast would.
    uint32_t bits;
    memcpy(&bits, &f, sizeof bits);
    WORD sign = (WORD)((bits >> 16) & 0x8000);
    // The exponent is rebiased from 127 to 15 and kept signed, since small numbers go negative
    // here. For 1.0 the field is 127, so this is 15 and the half becomes 0x3c00.
    int32_t exponent = (int32_t)((bits >> 23) & 0xff) - 127 + 15;
    uint32_t mantissa = bits & 0x7fffff;
    // A field of 255 is an infinity or a NaN. Exponent 31 passes this line, because it holds
    // ordinary numbers in this format; only larger exponents saturate.
    if (((bits >> 23) & 0xff) == 0xff || exponent > 31) return (WORD)(sign | 0x7fff);
    // Too small for a normal half: the result has exponent field 0 and counts in steps of 2^-24.
    if (exponent <= 0) {
        // Below 2^-25 the value is less than half the smallest step, so it rounds to a zero that
        // keeps its sign. Zeros and denormal floats, whose field is 0, also leave here, so the
        // implicit bit added next is present in each value that reaches it.
        if (exponent < -10) return sign;
        mantissa |= 0x800000;
        // The shift turns the 24-bit mantissa into a count of 2^-24 steps and lies between 14 and
        // 24. For 2^-24 the exponent is -9 and the shift 23, so 0x800000 becomes 1.
        int shift = 14 - exponent;
        uint32_t half = mantissa >> shift;
        // rest holds the bits that the shift dropped, to be compared with half a step. 2^-25 has
        // shift 24, so half is 0 and rest equals halfway; that is a tie, and 0 is even, so the
        // result stays 0. A carry from 0x3ff to 0x400 needs no special case, since 0x400 is the
        // smallest normal half.
        uint32_t rest = mantissa & ((1u << shift) - 1);
        uint32_t halfway = 1u << (shift - 1);
        if (rest > halfway || (rest == halfway && (half & 1))) ++half;
        return (WORD)(sign | half);
    }
    // The top 10 of the 23 mantissa bits are kept and the lower 13 decide the rounding, with
    // 0x1000 as the halfway point. 1 + 2^-11 is a tie on the even 0x3c00 and stays there; 1 + 3 ×
    // 2^-11 is a tie on the odd 0x3c01 and goes up to 0x3c02.
    uint32_t half = ((uint32_t)exponent << 10) | (mantissa >> 13);
    uint32_t rest = mantissa & 0x1fff;
    // A carry out of the mantissa runs on into the exponent, which gives the next number up:
    // 1.9999 goes from 0x3fff to 0x4000, which is 2. From 0x7fff the carry would reach 0x8000, the
    // sign bit, so the result is limited before the sign is added.
    if (rest > 0x1000 || (rest == 0x1000 && (half & 1))) ++half;
    return (WORD)(sign | std::min<uint32_t>(half, 0x7fff));  // a carry past the top saturates
}

FLOAT float_from_half(WORD h) {
    // Moves the sign from bit 15 to bit 31, where a float keeps it. Both branches below use it.
    uint32_t sign = (uint32_t)(h & 0x8000) << 16;
    uint32_t exponent = (h >> 10) & 0x1f;
    uint32_t mantissa = h & 0x3ff;
    // Exponent 0 covers zero and the denormals, which have no implicit leading bit, so they cannot
    // go through the bit assembly below. The product with 2^-24 is exact, and negating it keeps
    // the sign of a negative zero.
    if (exponent == 0) {
        FLOAT value = (FLOAT)mantissa * (1.0f / 16777216.0f);  // mantissa × 2^-24
        return sign ? -value : value;
    }
    // Exponent 31 gets no special treatment: it becomes field 143, and 0x7c00 turns into 65536.
    // The result is therefore always finite and exact, and half_from_float takes it back to the
    // same 16 bits.
    uint32_t bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    FLOAT f;
    memcpy(&f, &bits, sizeof f);
    return f;
}

// The storage of a D3DXFLOAT16 is protected: it is read and written as the two bytes it is.
static_assert(sizeof(D3DXFLOAT16) == sizeof(WORD));

D3DXMATRIX quaternion_matrix(const D3DXQUATERNION& q) {
    // q must have length 1; any other length distorts the matrix instead of being divided out. For
    // (0, 0, 0.7071, 0.7071) the first row comes to (0, 1, 0), the same as rotation_z of a quarter
    // turn. Each element uses products of two components, so q and -q give the same matrix.
    FLOAT x = q.x, y = q.y, z = q.z, w = q.w;
    return D3DXMATRIX(1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + z * w), 2.0f * (x * z - y * w), 0.0f,
                      2.0f * (x * y - z * w), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + x * w), 0.0f,
                      2.0f * (x * z + y * w), 2.0f * (y * z - x * w), 1.0f - 2.0f * (x * x + y * y), 0.0f,
                      0.0f, 0.0f, 0.0f, 1.0f);
}

// The rotation in the upper 3×3 of m, which must be orthonormal. It divides by the largest
// of the four components, so that no small one loses precision.
D3DXQUATERNION matrix_quaternion(const D3DXMATRIX& m) {
    // For a rotation the trace is 4w² - 1, so a positive one means that w² is above 1/4 and w is
    // large enough to divide by.
    FLOAT trace = m._11 + m._22 + m._33;
    if (trace > 0.0f) {
        // s is 4w. The differences across the diagonal are 4xw, 4yw and 4zw, so dividing by s
        // leaves x, y and z. The identity has trace 3, so s = 4 and the result is (0, 0, 0, 1).
        FLOAT s = 2.0f * sqrtf(trace + 1.0f);
        return D3DXQUATERNION((m._23 - m._32) / s, (m._31 - m._13) / s, (m._12 - m._21) / s, 0.25f * s);
    }
    // With a small w, the largest diagonal element marks the largest of x, y and z. The
    // comparisons include equality, so a tie is settled in favour of x and then y, and one branch
    // is always taken.
    if (m._11 >= m._22 && m._11 >= m._33) {
        // Here s is 4x, and the sums across the diagonal supply y and z. A half turn about x has
        // the diagonal (1, -1, -1): s = 2 × sqrt(4) = 4, which gives (1, 0, 0, 0).
        FLOAT s = 2.0f * sqrtf(1.0f + m._11 - m._22 - m._33);
        return D3DXQUATERNION(0.25f * s, (m._12 + m._21) / s, (m._13 + m._31) / s, (m._23 - m._32) / s);
    }
    if (m._22 >= m._33) {
        // The same scheme with s = 4y. Each branch puts 0.25 × s in the slot of its own component,
        // so that component comes out positive.
        FLOAT s = 2.0f * sqrtf(1.0f + m._22 - m._11 - m._33);
        return D3DXQUATERNION((m._12 + m._21) / s, 0.25f * s, (m._23 + m._32) / s, (m._31 - m._13) / s);
    }
    // Only z is left as the largest component, so s is 4z.
    FLOAT s = 2.0f * sqrtf(1.0f + m._33 - m._11 - m._22);
    return D3DXQUATERNION((m._13 + m._31) / s, (m._23 + m._32) / s, 0.25f * s, (m._12 - m._21) / s);
}

// Along the shorter arc: q2 is negated when it lies on the far side of q1. Nearly equal
// quaternions are blended linearly, where the sines would lose all precision.
D3DXQUATERNION slerp(const D3DXQUATERNION& q1, const D3DXQUATERNION& q2, FLOAT t) {
    // For unit quaternions the dot product is the cosine of the angle between them. q and -q are
    // the same rotation, so a negative cosine can be avoided by flipping one of the two.
    FLOAT cosine = D3DXQuaternionDot(&q1, &q2);
    FLOAT sign = 1.0f;
    if (cosine < 0.0f) {
        sign = -1.0f;
        cosine = -cosine;
    }
    // These linear weights remain in force when the quaternions are nearly equal. t is not
    // clamped, and the blend is not normalized afterwards.
    FLOAT w1 = 1.0f - t, w2 = t;
    // The limit corresponds to an angle of about 0.045 radians. A cosine that rounding has pushed
    // above 1 also fails this test, which keeps it away from acosf, where it would give NaN.
    if (1.0f - cosine > 0.001f) {
        FLOAT theta = acosf(cosine), sine = sinf(theta);
        // Each line reads its own linear weight before replacing it. With the quaternions 90°
        // apart and t = 0.5, both weights are sin(45°) / sin(90°) = 0.7071, where linear ones
        // would be 0.5.
        w1 = sinf(w1 * theta) / sine;
        w2 = sinf(w2 * theta) / sine;
    }
    // The sign is applied to q2's weight, not to q1, so t = 0 gives q1 itself, and t = 1 gives q2
    // or -q2, whichever lies on q1's side.
    return q1 * w1 + q2 * (sign * w2);
}

// The angle times the unit axis, from a unit quaternion; w is 0. At w = 1 or -1 the turn is
// whole or none and the vector part is taken as it is: the angle over the sine would divide
// by (nearly) zero.
D3DXQUATERNION quaternion_ln(const D3DXQUATERNION& q) {
    // The angle here is half the turn, since w is the cosine of the half-angle and sqrt(1 - w²)
    // its sine. For a quarter turn about z, w = 0.7071 and the scale is 0.7854 / 0.7071, so the
    // result is (0, 0, 0.7854, 0). The tests against 1 and -1 also catch a w that rounding has
    // carried slightly past them, where acosf would give NaN.
    FLOAT w = q.w;
    FLOAT scale = w >= 1.0f || w <= -1.0f ? 1.0f : acosf(w) / sqrtf(1.0f - w * w);
    return D3DXQUATERNION(q.x * scale, q.y * scale, q.z * scale, 0.0f);
}

// The unit quaternion of the turn whose half-angle times axis is q's vector part; q.w is
// ignored.
D3DXQUATERNION quaternion_exp(const D3DXQUATERNION& q) {
    // Undoes quaternion_ln: (0, 0, 0.7854) has angle 0.7854 and gives (0, 0, 0.7071, 0.7071). For
    // a zero vector the scale is 1, the limit of sin(x) / x, which avoids 0 / 0 and yields the
    // identity (0, 0, 0, 1).
    FLOAT angle = sqrtf(q.x * q.x + q.y * q.y + q.z * q.z);
    FLOAT scale = angle == 0.0f ? 1.0f : sinf(angle) / angle;
    return D3DXQUATERNION(q.x * scale, q.y * scale, q.z * scale, cosf(angle));
}

// The conjugate over the squared length; a zero quaternion gives a zero one.
D3DXQUATERNION quaternion_inverse(const D3DXQUATERNION& q) {
    // For a unit quaternion the squared length is 1 and this is just the conjugate. Dividing by it
    // makes the product with q the identity for other lengths too: (0, 0, 0, 2) gives (0, 0, 0,
    // 0.5).
    FLOAT length_sq = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
    if (length_sq == 0.0f) return D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f);
    return D3DXQUATERNION(-q.x, -q.y, -q.z, q.w) / length_sq;
}

// The offsets go in the fourth row because vectors are rows: that row is multiplied by w, which is
// 1 for a point.
D3DXMATRIX translation(FLOAT x, FLOAT y, FLOAT z) {
    D3DXMATRIX out = identity();
    out._41 = x;
    out._42 = y;
    out._43 = z;
    return out;
}

D3DXMATRIX translation(const D3DXVECTOR3& v) { return translation(v.x, v.y, v.z); }

// Turning about a centre: move the centre to the origin, turn, move it back.
D3DXMATRIX about_centre(const D3DXMATRIX& m, const D3DXVECTOR3* centre) {
    // No centre means the origin, so the two moves are left out and m is returned unchanged.
    if (!centre) return m;
    // Reads left to right, in the order the steps apply. For a quarter turn about z with centre
    // (1, 0, 0), the point (2, 0, 0) goes to (1, 0, 0), then (0, 1, 0), then (1, 1, 0). The centre
    // itself stays where it is as long as m has no translation of its own.
    return multiply(multiply(translation(-centre->x, -centre->y, -centre->z), m), translation(*centre));
}

// The length is that of the normal alone, but d is divided by it as well, so the plane stays in
// the same place: (0, 2, 0, -6) becomes (0, 1, 0, -3). A plane without a normal becomes all zeros,
// its d included.
D3DXPLANE normalize_plane(const D3DXPLANE& p) {
    FLOAT length = sqrtf(p.a * p.a + p.b * p.b + p.c * p.c);
    return length == 0.0f ? D3DXPLANE(0.0f, 0.0f, 0.0f, 0.0f) : p / length;
}

// Applies `one` to each of n records, stepping by the strides in bytes.
template <typename Out, typename In, typename F>
Out* for_each_strided(Out* out, UINT out_stride, const In* in, UINT in_stride, UINT n, F one) {
    // A stride may be larger than the record, for vertices that carry other fields; the bytes
    // between records are not touched. The index is widened to size_t before the multiplication,
    // so the offset does not wrap at 32 bits on a 64-bit build. Each record is read and its result
    // computed before the store, so out and in may be the same array with the same stride. n = 0
    // writes nothing and still returns out.
    for (UINT i = 0; i < n; ++i) {
        const In* from = reinterpret_cast<const In*>(reinterpret_cast<const BYTE*>(in) + (size_t)i * in_stride);
        Out* to = reinterpret_cast<Out*>(reinterpret_cast<BYTE*>(out) + (size_t)i * out_stride);
        *to = one(*from);
    }
    return out;
}

// Gives the journal the matrix as 16 consecutive floats, row by row.
const float* floats(const D3DXMATRIX* m) { return &m->_11; }

}  // namespace

// ---- Half-precision arrays ----------------------------------------------------------------

extern "C" D3DXFLOAT16* WINAPI D3DXFloat32To16Array(D3DXFLOAT16* pOut, CONST FLOAT* pIn, UINT n) {
    // The record holds only the count, so it needs no pointer and is made before the null test; a
    // call that returns NULL is recorded too. The array forms later on follow the same pattern.
    journal::Call("D3DXFloat32To16Array").arg(n).done();
    if (!pOut || !pIn) return NULL;
    for (UINT i = 0; i < n; ++i) {
        // Each value is converted on its own, with rounding and saturation as in half_from_float:
        // 1.0 is stored as 0x3c00, and 1e6 as 0x7fff.
        WORD bits = half_from_float(pIn[i]);
        memcpy(static_cast<void*>(&pOut[i]), &bits, sizeof bits);
    }
    return pOut;
}

extern "C" FLOAT* WINAPI D3DXFloat16To32Array(FLOAT* pOut, CONST D3DXFLOAT16* pIn, UINT n) {
    journal::Call("D3DXFloat16To32Array").arg(n).done();
    if (!pOut || !pIn) return NULL;
    for (UINT i = 0; i < n; ++i) {
        WORD bits;
        // Copied into a WORD first, because float_from_half works on the plain 16 bits.
        memcpy(&bits, static_cast<const void*>(&pIn[i]), sizeof bits);
        pOut[i] = float_from_half(bits);
    }
    return pOut;
}

// ---- 2-vectors ----------------------------------------------------------------------------

extern "C" D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV) {
    // The record reads the vector, so it is made only when pV is not null; a null pOut is still
    // recorded. Entry points that log the contents of an input follow this pattern, while those
    // that log only scalars record unconditionally.
    if (pV) journal::Call("D3DXVec2Normalize").floats(&pV->x, 2).done();
    // pOut is returned on success, so calls can be nested, and NULL signals a missing argument
    // with nothing written.
    if (!pOut || !pV) return NULL;
    // A zero vector gives zero, as in the 3-vector helper normalize, which cannot be used here
    // because of its type.
    FLOAT length = D3DXVec2Length(pV);
    *pOut = length == 0.0f ? D3DXVECTOR2(0.0f, 0.0f) : D3DXVECTOR2(pV->x / length, pV->y / length);
    return pOut;
}

extern "C" D3DXVECTOR2* WINAPI D3DXVec2Hermite(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pT1,
                                               CONST D3DXVECTOR2* pV2, CONST D3DXVECTOR2* pT2, FLOAT s) {
    // Only s goes into the record, not the four vectors, so the pointers need no test before this
    // line. The other curve functions do likewise with their scalars.
    journal::Call("D3DXVec2Hermite").arg(s).done();
    if (!pOut || !pV1 || !pT1 || !pV2 || !pT2) return NULL;
    *pOut = hermite(*pV1, *pT1, *pV2, *pT2, s);
    return pOut;
}

extern "C" D3DXVECTOR2* WINAPI D3DXVec2CatmullRom(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV0, CONST D3DXVECTOR2* pV1,
                                                  CONST D3DXVECTOR2* pV2, CONST D3DXVECTOR2* pV3, FLOAT s) {
    journal::Call("D3DXVec2CatmullRom").arg(s).done();
    // All four points are required, although pV0 and pV3 affect only the tangents and the curve
    // itself runs from pV1 to pV2.
    if (!pOut || !pV0 || !pV1 || !pV2 || !pV3) return NULL;
    *pOut = catmull_rom(*pV0, *pV1, *pV2, *pV3, s);
    return pOut;
}

extern "C" D3DXVECTOR2* WINAPI D3DXVec2BaryCentric(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1,
                                                   CONST D3DXVECTOR2* pV2, CONST D3DXVECTOR2* pV3, FLOAT f,
                                                   FLOAT g) {
    journal::Call("D3DXVec2BaryCentric").arg(f).arg(g).done();
    if (!pOut || !pV1 || !pV2 || !pV3) return NULL;
    *pOut = barycentric(*pV1, *pV2, *pV3, f, g);
    return pOut;
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* pOut, CONST D3DXVECTOR2* pV, CONST D3DXMATRIX* pM) {
    if (pV && pM) journal::Call("D3DXVec2Transform").floats(&pV->x, 2).floats(floats(pM), 16).done();
    // The vector is taken as the point (x, y, 0, 1), so the z row of the matrix has no effect and
    // the translation row does. All four components come back, without a divide by w.
    if (!pOut || !pV || !pM) return NULL;
    *pOut = row_times(pV->x, pV->y, 0.0f, 1.0f, *pM);
    return pOut;
}

extern "C" D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV,
                                                      CONST D3DXMATRIX* pM) {
    if (pV && pM) journal::Call("D3DXVec2TransformCoord").floats(&pV->x, 2).floats(floats(pM), 16).done();
    if (!pOut || !pV || !pM) return NULL;
    // The divide by w makes the result a position again after a projection: x = 8 with w = 4 gives
    // 2. For an affine matrix w is 1 and the divide changes nothing. w is not tested, so a w of 0
    // gives infinities or NaNs.
    D3DXVECTOR4 v = row_times(pV->x, pV->y, 0.0f, 1.0f, *pM);
    *pOut = D3DXVECTOR2(v.x / v.w, v.y / v.w);
    return pOut;
}

extern "C" D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV,
                                                       CONST D3DXMATRIX* pM) {
    if (pV && pM) journal::Call("D3DXVec2TransformNormal").floats(&pV->x, 2).floats(floats(pM), 16).done();
    if (!pOut || !pV || !pM) return NULL;
    // With w = 0 the translation row drops out, so only the rotation and scale act. The result is
    // not normalized.
    D3DXVECTOR4 v = row_times(pV->x, pV->y, 0.0f, 0.0f, *pM);
    *pOut = D3DXVECTOR2(v.x, v.y);
    return pOut;
}

// ---- 3-vectors ----------------------------------------------------------------------------

extern "C" D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV) {
    if (pV) journal::Call("D3DXVec3Normalize").floats(&pV->x, 3).done();
    // The work is in the helper normalize, which is also used by functions that must not leave a
    // second record in the journal.
    if (!pOut || !pV) return NULL;
    *pOut = normalize(*pV);
    return pOut;
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3Hermite(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pT1,
                                               CONST D3DXVECTOR3* pV2, CONST D3DXVECTOR3* pT2, FLOAT s) {
    journal::Call("D3DXVec3Hermite").arg(s).done();
    if (!pOut || !pV1 || !pT1 || !pV2 || !pT2) return NULL;
    *pOut = hermite(*pV1, *pT1, *pV2, *pT2, s);
    return pOut;
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3CatmullRom(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV0, CONST D3DXVECTOR3* pV1,
                                                  CONST D3DXVECTOR3* pV2, CONST D3DXVECTOR3* pV3, FLOAT s) {
    journal::Call("D3DXVec3CatmullRom").arg(s).done();
    // Passing through the inner points means that a chain of segments joins up: the next call
    // takes this one's pV1, pV2 and pV3 as its first three points, and both segments share the
    // tangent at the common point.
    if (!pOut || !pV0 || !pV1 || !pV2 || !pV3) return NULL;
    *pOut = catmull_rom(*pV0, *pV1, *pV2, *pV3, s);
    return pOut;
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3BaryCentric(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1,
                                                   CONST D3DXVECTOR3* pV2, CONST D3DXVECTOR3* pV3, FLOAT f,
                                                   FLOAT g) {
    journal::Call("D3DXVec3BaryCentric").arg(f).arg(g).done();
    if (!pOut || !pV1 || !pV2 || !pV3) return NULL;
    *pOut = barycentric(*pV1, *pV2, *pV3, f, g);
    return pOut;
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* pOut, CONST D3DXVECTOR3* pV, CONST D3DXMATRIX* pM) {
    if (pV && pM) journal::Call("D3DXVec3Transform").floats(&pV->x, 3).floats(floats(pM), 16).done();
    // A point with w = 1, returned in homogeneous form. Clip-space results need the fourth
    // component, which D3DXVec3TransformCoord divides out.
    if (!pOut || !pV || !pM) return NULL;
    *pOut = row_times(pV->x, pV->y, pV->z, 1.0f, *pM);
    return pOut;
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV,
                                                      CONST D3DXMATRIX* pM) {
    if (pV && pM) journal::Call("D3DXVec3TransformCoord").floats(&pV->x, 3).floats(floats(pM), 16).done();
    if (!pOut || !pV || !pM) return NULL;
    // The divide applies to z as well, so with a projection matrix the result is in normalized
    // device coordinates, with the depth range zn..zf mapped to 0..1.
    D3DXVECTOR4 v = row_times(pV->x, pV->y, pV->z, 1.0f, *pM);
    *pOut = D3DXVECTOR3(v.x / v.w, v.y / v.w, v.z / v.w);
    return pOut;
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV,
                                                       CONST D3DXMATRIX* pM) {
    if (pV && pM) journal::Call("D3DXVec3TransformNormal").floats(&pV->x, 3).floats(floats(pM), 16).done();
    if (!pOut || !pV || !pM) return NULL;
    // The matrix is used as it stands. For a surface normal under a non-uniform scale, the caller
    // has to pass the inverse transpose to keep the normal perpendicular to its surface.
    D3DXVECTOR4 v = row_times(pV->x, pV->y, pV->z, 0.0f, *pM);
    *pOut = D3DXVECTOR3(v.x, v.y, v.z);
    return pOut;
}

// ---- 4-vectors ----------------------------------------------------------------------------

// The vector orthogonal to all three: the cofactors of a 4×4 determinant whose first row is
// the basis and whose other rows are pV1, pV2 and pV3.
extern "C" D3DXVECTOR4* WINAPI D3DXVec4Cross(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2,
                                             CONST D3DXVECTOR4* pV3) {
    if (pV1 && pV2 && pV3)
        journal::Call("D3DXVec4Cross").floats(&pV1->x, 4).floats(&pV2->x, 4).floats(&pV3->x, 4).done();
    if (!pOut || !pV1 || !pV2 || !pV3) return NULL;
    // References, not copies. pOut may still be one of the inputs, because the whole result is
    // built before it is assigned.
    const D3DXVECTOR4 &u = *pV1, &v = *pV2, &w = *pV3;
    // The six 2×2 minors of the rows v and w, named after their columns; each serves in two
    // components of the result. For the x, y and z unit vectors in that order only yz is non-zero,
    // and the result is (0, 0, 0, -1). Linearly dependent inputs give zero in exact arithmetic.
    FLOAT xy = v.x * w.y - v.y * w.x, xz = v.x * w.z - v.z * w.x, xw = v.x * w.w - v.w * w.x;
    FLOAT yz = v.y * w.z - v.z * w.y, yw = v.y * w.w - v.w * w.y, zw = v.z * w.w - v.w * w.z;
    *pOut = D3DXVECTOR4(u.y * zw - u.z * yw + u.w * yz,
                        -(u.x * zw) + u.z * xw - u.w * xz,
                        u.x * yw - u.y * xw + u.w * xy,
                        -(u.x * yz) + u.y * xz - u.z * xy);
    return pOut;
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV) {
    if (pV) journal::Call("D3DXVec4Normalize").floats(&pV->x, 4).done();
    if (!pOut || !pV) return NULL;
    // w counts towards the length like the other components, so this does not turn a homogeneous
    // point into a position; that takes a divide by w.
    FLOAT length = D3DXVec4Length(pV);
    *pOut = length == 0.0f ? D3DXVECTOR4(0.0f, 0.0f, 0.0f, 0.0f)
                           : D3DXVECTOR4(pV->x / length, pV->y / length, pV->z / length, pV->w / length);
    return pOut;
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec4Hermite(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pT1,
                                               CONST D3DXVECTOR4* pV2, CONST D3DXVECTOR4* pT2, FLOAT s) {
    journal::Call("D3DXVec4Hermite").arg(s).done();
    if (!pOut || !pV1 || !pT1 || !pV2 || !pT2) return NULL;
    *pOut = hermite(*pV1, *pT1, *pV2, *pT2, s);
    return pOut;
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec4CatmullRom(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV0, CONST D3DXVECTOR4* pV1,
                                                  CONST D3DXVECTOR4* pV2, CONST D3DXVECTOR4* pV3, FLOAT s) {
    journal::Call("D3DXVec4CatmullRom").arg(s).done();
    if (!pOut || !pV0 || !pV1 || !pV2 || !pV3) return NULL;
    *pOut = catmull_rom(*pV0, *pV1, *pV2, *pV3, s);
    return pOut;
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec4BaryCentric(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1,
                                                   CONST D3DXVECTOR4* pV2, CONST D3DXVECTOR4* pV3, FLOAT f,
                                                   FLOAT g) {
    journal::Call("D3DXVec4BaryCentric").arg(f).arg(g).done();
    if (!pOut || !pV1 || !pV2 || !pV3) return NULL;
    *pOut = barycentric(*pV1, *pV2, *pV3, f, g);
    return pOut;
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV, CONST D3DXMATRIX* pM) {
    if (pV && pM) journal::Call("D3DXVec4Transform").floats(&pV->x, 4).floats(floats(pM), 16).done();
    // The caller's own w is used, so one function serves points (w = 1), directions (w = 0) and
    // vectors that are already homogeneous.
    if (!pOut || !pV || !pM) return NULL;
    *pOut = row_times(pV->x, pV->y, pV->z, pV->w, *pM);
    return pOut;
}

// ---- Matrices -----------------------------------------------------------------------------

extern "C" D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, CONST D3DXMATRIX* pM1, CONST D3DXMATRIX* pM2) {
    if (pM1 && pM2) journal::Call("D3DXMatrixMultiply").floats(floats(pM1), 16).floats(floats(pM2), 16).done();
    // The result applies *pM1 first and *pM2 second to a row vector: world times view times
    // projection is written from left to right.
    if (!pOut || !pM1 || !pM2) return NULL;
    *pOut = multiply(*pM1, *pM2);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, CONST D3DXMATRIX* pM1,
                                                          CONST D3DXMATRIX* pM2) {
    if (pM1 && pM2)
        journal::Call("D3DXMatrixMultiplyTranspose").floats(floats(pM1), 16).floats(floats(pM2), 16).done();
    // The transpose is taken of the finished product, which equals the transpose of pM2 times the
    // transpose of pM1, in that order.
    if (!pOut || !pM1 || !pM2) return NULL;
    *pOut = transpose(multiply(*pM1, *pM2));
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* pOut, CONST D3DXMATRIX* pM) {
    if (pM) journal::Call("D3DXMatrixTranspose").floats(floats(pM), 16).done();
    if (!pOut || !pM) return NULL;
    *pOut = transpose(*pM);
    return pOut;
}

extern "C" FLOAT WINAPI D3DXMatrixDeterminant(CONST D3DXMATRIX* pM) {
    if (pM) journal::Call("D3DXMatrixDeterminant").floats(floats(pM), 16).done();
    // A null matrix and a singular one both give 0, so the caller cannot tell them apart by the
    // result.
    return pM ? determinant(*pM) : 0.0f;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, CONST D3DXMATRIX* pM) {
    if (pM) journal::Call("D3DXMatrixInverse").floats(floats(pM), 16).done();
    HRESULT fault;
    // The pointers are tested first, so inject is consulted only for a call that could otherwise
    // go ahead. A positive answer makes the call return NULL, just as for a singular matrix; the
    // code put in fault is not used.
    if (!pOut || !pM || journal::inject("D3DXMatrixInverse", &fault)) return NULL;
    FLOAT det = determinant(*pM);
    // Stored before the test for zero, so a caller that gets NULL for a singular matrix still
    // receives the determinant. pOut stays untouched in that case.
    if (pDeterminant) *pDeterminant = det;
    if (det == 0.0f) return NULL;
    // The inverse is the transposed matrix of cofactors over the determinant.
    D3DXMATRIX inverse;
    // One reciprocal is multiplied into all sixteen cofactors. Dividing each by det instead could
    // round differently in the last bit.
    FLOAT scale = 1.0f / det;
    // The swapped indices do the transposing: the cofactor of row 0, column 3 goes to row 3,
    // column 0. A local collects the results, because each cofactor still reads *pM, which may be
    // the same matrix as *pOut.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) inverse.m[j][i] = cofactor(*pM, i, j) * scale;
    *pOut = inverse;
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz) {
    journal::Call("D3DXMatrixScaling").arg(sx).arg(sy).arg(sz).done();
    if (!pOut) return NULL;
    *pOut = identity();
    // Only the first three diagonal elements change; _44 stays 1, so w is unaffected and the
    // matrix can be combined with translations.
    pOut->_11 = sx;
    pOut->_22 = sy;
    pOut->_33 = sz;
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z) {
    journal::Call("D3DXMatrixTranslation").arg(x).arg(y).arg(z).done();
    if (!pOut) return NULL;
    *pOut = identity();
    // The offset belongs in the fourth row, which row_times multiplies by w: points move and
    // directions do not.
    pOut->_41 = x;
    pOut->_42 = y;
    pOut->_43 = z;
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle) {
    journal::Call("D3DXMatrixRotationX").arg(Angle).done();
    // The angle is in radians and a positive one turns y towards z, as the helper defines it.
    if (!pOut) return NULL;
    *pOut = rotation_x(Angle);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle) {
    journal::Call("D3DXMatrixRotationY").arg(Angle).done();
    if (!pOut) return NULL;
    *pOut = rotation_y(Angle);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT Angle) {
    journal::Call("D3DXMatrixRotationZ").arg(Angle).done();
    if (!pOut) return NULL;
    *pOut = rotation_z(Angle);
    return pOut;
}

// A turn by Angle about the axis pV, which need not have length 1.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* pOut, CONST D3DXVECTOR3* pV, FLOAT Angle) {
    if (pV) journal::Call("D3DXMatrixRotationAxis").floats(&pV->x, 3).arg(Angle).done();
    if (!pOut || !pV) return NULL;
    // With n = (0, 0, 1) the terms in n.x and n.y vanish, the first row is (c, s, 0) and _33 is t
    // + c = 1, which is rotation_z. A zero axis stays zero in normalize, and the upper 3×3 is then
    // c times the identity.
    D3DXVECTOR3 n = normalize(*pV);
    FLOAT c = cosf(Angle), s = sinf(Angle), t = 1.0f - c;
    *pOut = D3DXMATRIX(t * n.x * n.x + c, t * n.x * n.y + s * n.z, t * n.x * n.z - s * n.y, 0.0f,
                       t * n.x * n.y - s * n.z, t * n.y * n.y + c, t * n.y * n.z + s * n.x, 0.0f,
                       t * n.x * n.z + s * n.y, t * n.y * n.z - s * n.x, t * n.z * n.z + c, 0.0f,
                       0.0f, 0.0f, 0.0f, 1.0f);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, CONST D3DXQUATERNION* pQ) {
    if (pQ) journal::Call("D3DXMatrixRotationQuaternion").floats(&pQ->x, 4).done();
    // The quaternion is expected to have length 1, since the helper does not normalize it.
    if (!pOut || !pQ) return NULL;
    *pOut = quaternion_matrix(*pQ);
    return pOut;
}

// Roll about z first, then pitch about x, then yaw about y.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT Yaw, FLOAT Pitch, FLOAT Roll) {
    journal::Call("D3DXMatrixRotationYawPitchRoll").arg(Yaw).arg(Pitch).arg(Roll).done();
    // The order matters. With Yaw and Pitch both a quarter turn and no Roll, the z axis is pitched
    // to (0, -1, 0), which the yaw about y leaves alone; yawing first would have sent it to (1, 0,
    // 0). The left-hand factor of multiply acts first, hence roll on the left.
    if (!pOut) return NULL;
    *pOut = multiply(multiply(rotation_z(Roll), rotation_x(Pitch)), rotation_y(Yaw));
    return pOut;
}

// Left-handed: the camera looks along +z towards pAt.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, CONST D3DXVECTOR3* pEye, CONST D3DXVECTOR3* pAt,
                                                 CONST D3DXVECTOR3* pUp) {
    if (pEye && pAt && pUp)
        journal::Call("D3DXMatrixLookAtLH").floats(&pEye->x, 3).floats(&pAt->x, 3).floats(&pUp->x, 3).done();
    // The view direction points from the eye to the target, so the target gets a positive
    // view-space z. Its length does not matter, since look_at normalizes it.
    if (!pOut || !pEye || !pAt || !pUp) return NULL;
    *pOut = look_at(*pEye, *pAt - *pEye, *pUp);
    return pOut;
}

// Right-handed: pAt lies along the camera's -z.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* pOut, CONST D3DXVECTOR3* pEye, CONST D3DXVECTOR3* pAt,
                                                 CONST D3DXVECTOR3* pUp) {
    if (pEye && pAt && pUp)
        journal::Call("D3DXMatrixLookAtRH").floats(&pEye->x, 3).floats(&pAt->x, 3).floats(&pUp->x, 3).done();
    // The difference is reversed compared with the left-handed form, so the camera's z axis points
    // away from the target. An eye at (0, 0, 5) looking at the origin sees the origin at z = -5.
    if (!pOut || !pEye || !pAt || !pUp) return NULL;
    *pOut = look_at(*pEye, *pEye - *pAt, *pUp);
    return pOut;
}

// The projections map view-space depth zn..zf to 0..1. The left-handed ones keep +z in front
// (w = z), the right-handed ones -z (w = -z).
namespace {

// sx and sy scale x and y. ox and oy shift the centre: they stand in the row that is multiplied by
// z, so after the divide by w they become a constant offset. zn and zf must differ, since their
// difference is a divisor.
D3DXMATRIX perspective(FLOAT sx, FLOAT sy, FLOAT ox, FLOAT oy, FLOAT zn, FLOAT zf, bool left_handed) {
    // Starts from all zeros, not from the identity: _44 has to be 0 so that w comes from z alone.
    D3DXMATRIX out = D3DMATRIX{};
    out._11 = sx;
    out._22 = sy;
    out._31 = ox;
    out._32 = oy;
    if (left_handed) {
        // With zn = 1 and zf = 2, _33 is 2 and _43 is -2. A depth of 1 gives (2 - 2) / 1 = 0, and
        // a depth of 2 gives (4 - 2) / 2 = 1.
        out._33 = zf / (zf - zn);
        out._34 = 1.0f;
    } else {
        // For the same planes _33 is -2. A point at z = -2 has depth 4 - 2 = 2 and w = 2, so it
        // maps to 1. _43 is the same for both hands, which is why it is set after the branch.
        out._33 = zf / (zn - zf);
        out._34 = -1.0f;
    }
    out._43 = zn * zf / (zn - zf);
    return out;
}

// Maps the box l..r, b..t to -1..1 and its depth to 0..1 without any perspective: starting from
// the identity leaves w at 1. With l = 0 and r = 800, _11 is 0.0025 and _41 is -1, so x = 0 goes
// to -1 and x = 800 to 1. Opposite sides must differ, as must zn and zf.
D3DXMATRIX ortho(FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn, FLOAT zf, bool left_handed) {
    D3DXMATRIX out = identity();
    out._11 = 2.0f / (r - l);
    out._22 = 2.0f / (t - b);
    // The hand changes only the sign of the z scale. With zn = 1 and zf = 3 the offset _43 is -0.5
    // for both; a left-handed z of 3 gives 1.5 - 0.5 = 1, and so does a right-handed z of -3.
    out._33 = left_handed ? 1.0f / (zf - zn) : 1.0f / (zn - zf);
    out._41 = (l + r) / (l - r);
    out._42 = (t + b) / (b - t);
    out._43 = zn / (zn - zf);
    return out;
}

}  // namespace

extern "C" D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    journal::Call("D3DXMatrixPerspectiveLH").arg(w).arg(h).arg(zn).arg(zf).done();
    // w and h are the size of the view volume at the near plane, not of the window. At depth zn, x
    // = w / 2 is scaled to zn and divided by w = zn, which puts it on the edge at 1.
    if (!pOut) return NULL;
    *pOut = perspective(2.0f * zn / w, 2.0f * zn / h, 0.0f, 0.0f, zn, zf, true);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    journal::Call("D3DXMatrixPerspectiveRH").arg(w).arg(h).arg(zn).arg(zf).done();
    if (!pOut) return NULL;
    *pOut = perspective(2.0f * zn / w, 2.0f * zn / h, 0.0f, 0.0f, zn, zf, false);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn,
                                                         FLOAT zf) {
    journal::Call("D3DXMatrixPerspectiveFovLH").arg(fovy).arg(Aspect).arg(zn).arg(zf).done();
    if (!pOut) return NULL;
    // The cotangent of half the vertical angle, in radians. At 90° it is 1, so at depth 1 the top
    // edge is at y = 1. Dividing by Aspect, width over height, widens the view: with Aspect = 2
    // the right edge at depth 1 is x = 2.
    FLOAT c = 1.0f / tanf(fovy / 2.0f);
    *pOut = perspective(c / Aspect, c, 0.0f, 0.0f, zn, zf, true);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn,
                                                         FLOAT zf) {
    journal::Call("D3DXMatrixPerspectiveFovRH").arg(fovy).arg(Aspect).arg(zn).arg(zf).done();
    if (!pOut) return NULL;
    FLOAT c = 1.0f / tanf(fovy / 2.0f);
    *pOut = perspective(c / Aspect, c, 0.0f, 0.0f, zn, zf, false);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                               FLOAT zn, FLOAT zf) {
    journal::Call("D3DXMatrixPerspectiveOffCenterLH").arg(l).arg(r).arg(b).arg(t).arg(zn).arg(zf).done();
    // The offsets are negative for a window shifted to the right, because they are multiplied by a
    // positive z. With l = -1, r = 3 and zn = 1, _11 is 0.5 and _31 is -0.5, so x = 3 at depth 1
    // goes to 1.5 - 0.5 = 1 and x = -1 goes to -1.
    if (!pOut) return NULL;
    *pOut = perspective(2.0f * zn / (r - l), 2.0f * zn / (t - b), (l + r) / (l - r), (t + b) / (b - t), zn, zf,
                        true);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                               FLOAT zn, FLOAT zf) {
    journal::Call("D3DXMatrixPerspectiveOffCenterRH").arg(l).arg(r).arg(b).arg(t).arg(zn).arg(zf).done();
    // Both offsets have the opposite sign to the left-handed form, since visible points have a
    // negative z: with the same window _31 is 0.5, and x = 3 at z = -1 gives 1.5 - 0.5 = 1.
    if (!pOut) return NULL;
    *pOut = perspective(2.0f * zn / (r - l), 2.0f * zn / (t - b), (l + r) / (r - l), (t + b) / (t - b), zn, zf,
                        false);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    journal::Call("D3DXMatrixOrthoLH").arg(w).arg(h).arg(zn).arg(zf).done();
    // A volume centred on the z axis, so the offsets in the fourth row come to zero. The size is
    // the same at every depth.
    if (!pOut) return NULL;
    *pOut = ortho(-w / 2.0f, w / 2.0f, -h / 2.0f, h / 2.0f, zn, zf, true);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf) {
    journal::Call("D3DXMatrixOrthoRH").arg(w).arg(h).arg(zn).arg(zf).done();
    if (!pOut) return NULL;
    *pOut = ortho(-w / 2.0f, w / 2.0f, -h / 2.0f, h / 2.0f, zn, zf, false);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                         FLOAT zn, FLOAT zf) {
    journal::Call("D3DXMatrixOrthoOffCenterLH").arg(l).arg(r).arg(b).arg(t).arg(zn).arg(zf).done();
    // The sides are passed through as given, so swapping b and t mirrors the picture vertically,
    // which suits coordinates whose y runs downwards.
    if (!pOut) return NULL;
    *pOut = ortho(l, r, b, t, zn, zf, true);
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                         FLOAT zn, FLOAT zf) {
    journal::Call("D3DXMatrixOrthoOffCenterRH").arg(l).arg(r).arg(b).arg(t).arg(zn).arg(zf).done();
    if (!pOut) return NULL;
    *pOut = ortho(l, r, b, t, zn, zf, false);
    return pOut;
}

// ---- Quaternions --------------------------------------------------------------------------

extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ1,
                                                         CONST D3DXQUATERNION* pQ2) {
    if (pQ1 && pQ2) journal::Call("D3DXQuaternionMultiply").floats(&pQ1->x, 4).floats(&pQ2->x, 4).done();
    // The arguments are swapped on the way to hamilton, whose right-hand factor acts first. The
    // result is "Q1, then Q2", the same order as D3DXMatrixMultiply.
    if (!pOut || !pQ1 || !pQ2) return NULL;
    *pOut = hamilton(*pQ2, *pQ1);
    return pOut;
}

// The axis is the quaternion's vector part, not rescaled.
extern "C" void WINAPI D3DXQuaternionToAxisAngle(CONST D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle) {
    if (pQ) journal::Call("D3DXQuaternionToAxisAngle").floats(&pQ->x, 4).done();
    if (!pQ) return;
    // Either output may be null if the caller does not want it.
    if (pAxis) *pAxis = D3DXVECTOR3(pQ->x, pQ->y, pQ->z);
    // Twice the half-angle, between 0 and 2π: w = 0.7071 gives 1.5708, a quarter turn. A w outside
    // -1..1 gives NaN, so the quaternion should be normalized beforehand.
    if (pAngle) *pAngle = 2.0f * acosf(pQ->w);
}

extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, CONST D3DXMATRIX* pM) {
    if (pM) journal::Call("D3DXQuaternionRotationMatrix").floats(floats(pM), 16).done();
    // Only the upper 3×3 is read, so a translation in the matrix does no harm, but a scale must be
    // divided out first, as D3DXMatrixDecompose does.
    if (!pOut || !pM) return NULL;
    *pOut = matrix_quaternion(*pM);
    return pOut;
}

extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, CONST D3DXVECTOR3* pV,
                                                             FLOAT Angle) {
    if (pV) journal::Call("D3DXQuaternionRotationAxis").floats(&pV->x, 3).arg(Angle).done();
    // The axis is normalized inside the helper, so any non-zero length gives a unit quaternion.
    if (!pOut || !pV) return NULL;
    *pOut = axis_angle(*pV, Angle);
    return pOut;
}

// The same turn as D3DXMatrixRotationYawPitchRoll: roll, then pitch, then yaw.
extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT Yaw, FLOAT Pitch,
                                                                     FLOAT Roll) {
    journal::Call("D3DXQuaternionRotationYawPitchRoll").arg(Yaw).arg(Pitch).arg(Roll).done();
    if (!pOut) return NULL;
    // Each turn becomes a quaternion about its own axis: y for yaw, x for pitch and z for roll. In
    // the nested product the rightmost factor acts first, so roll stands last, the reverse of how
    // the matrix form is written.
    D3DXQUATERNION yaw = axis_angle(D3DXVECTOR3(0.0f, 1.0f, 0.0f), Yaw);
    D3DXQUATERNION pitch = axis_angle(D3DXVECTOR3(1.0f, 0.0f, 0.0f), Pitch);
    D3DXQUATERNION roll = axis_angle(D3DXVECTOR3(0.0f, 0.0f, 1.0f), Roll);
    *pOut = hamilton(hamilton(yaw, pitch), roll);
    return pOut;
}

extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ) {
    if (pQ) journal::Call("D3DXQuaternionNormalize").floats(&pQ->x, 4).done();
    if (!pOut || !pQ) return NULL;
    // All four components count towards the length. Exactly zero is returned as zero, so no
    // division by zero takes place.
    FLOAT length = D3DXQuaternionLength(pQ);
    *pOut = length == 0.0f ? D3DXQUATERNION(0.0f, 0.0f, 0.0f, 0.0f) : *pQ / length;
    return pOut;
}

// The conjugate over the squared length; a zero quaternion gives a zero one.
extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ) {
    if (pQ) journal::Call("D3DXQuaternionInverse").floats(&pQ->x, 4).done();
    if (!pOut || !pQ) return NULL;
    *pOut = quaternion_inverse(*pQ);
    return pOut;
}

extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ1,
                                                      CONST D3DXQUATERNION* pQ2, FLOAT t) {
    if (pQ1 && pQ2) journal::Call("D3DXQuaternionSlerp").floats(&pQ1->x, 4).floats(&pQ2->x, 4).arg(t).done();
    // The inputs are expected to have length 1. t is used as given, and a value outside 0..1
    // carries on along the arc.
    if (!pOut || !pQ1 || !pQ2) return NULL;
    *pOut = slerp(*pQ1, *pQ2, t);
    return pOut;
}

extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionLn(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ) {
    if (pQ) journal::Call("D3DXQuaternionLn").floats(&pQ->x, 4).done();
    // Expects a unit quaternion. The fourth component of the result is always 0.
    if (!pOut || !pQ) return NULL;
    *pOut = quaternion_ln(*pQ);
    return pOut;
}

extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionExp(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ) {
    if (pQ) journal::Call("D3DXQuaternionExp").floats(&pQ->x, 4).done();
    if (!pOut || !pQ) return NULL;
    *pOut = quaternion_exp(*pQ);
    return pOut;
}

// Spherical quadrangle interpolation: q1 to c, bent towards a and b.
extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionSquad(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ1,
                                                      CONST D3DXQUATERNION* pA, CONST D3DXQUATERNION* pB,
                                                      CONST D3DXQUATERNION* pC, FLOAT t) {
    journal::Call("D3DXQuaternionSquad").arg(t).done();
    // The outer blend factor 2t(1 - t) is 0 at t = 0 and t = 1 and reaches 0.5 in the middle. The
    // curve therefore starts at pQ1 and ends at pC, up to sign, while pA and pB pull on it only in
    // between. D3DXQuaternionSquadSetup supplies pA, pB and pC.
    if (!pOut || !pQ1 || !pA || !pB || !pC) return NULL;
    *pOut = slerp(slerp(*pQ1, *pC, t), slerp(*pA, *pB, t), 2.0f * t * (1.0f - t));
    return pOut;
}

// The reference pages' formulas, with their products as D3DXQuaternionMultiply's (a * b is
// "a, then b") and their Exp(q) inside the logarithms read as q's inverse, as the
// quadrangle's construction needs: A = q1 * exp(-(ln(q1^-1 * q2) + ln(q1^-1 * q0)) / 4), B
// likewise about q2, and C = q2; q0, q2 and q3 first take the sign nearer their neighbour.
extern "C" void WINAPI D3DXQuaternionSquadSetup(D3DXQUATERNION* pAOut, D3DXQUATERNION* pBOut, D3DXQUATERNION* pCOut,
                                                CONST D3DXQUATERNION* pQ0, CONST D3DXQUATERNION* pQ1,
                                                CONST D3DXQUATERNION* pQ2, CONST D3DXQUATERNION* pQ3) {
    journal::Call("D3DXQuaternionSquadSetup").done();
    // All three outputs and all four inputs are required. There is no return value, so when one is
    // missing the only sign is that the outputs keep their old contents.
    if (!pAOut || !pBOut || !pCOut || !pQ0 || !pQ1 || !pQ2 || !pQ3) return;
    // If from + q is shorter than from - q, the dot product of the two is negative and q lies on
    // the far side, so -q, the same rotation, is used. On a tie q is kept.
    auto nearer = [](const D3DXQUATERNION& from, const D3DXQUATERNION& q) {
        D3DXQUATERNION sum = from + q, difference = from - q;
        return D3DXQuaternionLengthSq(&sum) < D3DXQuaternionLengthSq(&difference) ? -q : q;
    };
    // Lets the products below be read in the order in which the turns apply: then(a, b) is a, then
    // b.
    auto then = [](const D3DXQUATERNION& a, const D3DXQUATERNION& b) { return hamilton(b, a); };
    // The order of these declarations matters: q3 is compared with q2 after q2 has taken its own
    // sign, so the signs agree along the whole chain. They are copies, which allows an output to
    // be one of the inputs.
    const D3DXQUATERNION q1 = *pQ1, q0 = nearer(q1, *pQ0), q2 = nearer(q1, *pQ2), q3 = nearer(q2, *pQ3);
    // The control quaternion beside q. It takes the logarithms of the turns from q to each
    // neighbour, adds them, scales the sum by -1/4 and applies the result to q. For keys evenly
    // spaced about one axis the two logarithms cancel, the exponential is the identity, and the
    // control is q itself.
    auto inner = [&](const D3DXQUATERNION& q, const D3DXQUATERNION& next, const D3DXQUATERNION& previous) {
        const D3DXQUATERNION back = quaternion_inverse(q);
        D3DXQUATERNION sum = quaternion_ln(then(back, next)) + quaternion_ln(then(back, previous));
        return then(q, quaternion_exp(sum * -0.25f));
    };
    // Both controls are finished before the first store. The second is centred on q2, so its
    // neighbours are q3 and q1.
    const D3DXQUATERNION a = inner(q1, q2, q0), b = inner(q2, q3, q1);
    *pAOut = a;
    *pBOut = b;
    *pCOut = q2;
}

// q1 at f = g = 0, q2 at f = 1, q3 at g = 1, along great arcs between them.
extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionBaryCentric(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ1,
                                                            CONST D3DXQUATERNION* pQ2, CONST D3DXQUATERNION* pQ3,
                                                            FLOAT f, FLOAT g) {
    journal::Call("D3DXQuaternionBaryCentric").arg(f).arg(g).done();
    if (!pOut || !pQ1 || !pQ2 || !pQ3) return NULL;
    // The sum says how far to go from pQ1 along both arcs, and g / sum how far to cross from the
    // one towards the other. With f = g = 0.25, both points are halfway along and the result is
    // midway between them. A sum of 0 returns pQ1, which avoids dividing by zero; that also covers
    // f and g that cancel.
    FLOAT sum = f + g;
    *pOut = sum == 0.0f ? *pQ1 : slerp(slerp(*pQ1, *pQ2, sum), slerp(*pQ1, *pQ3, sum), g / sum);
    return pOut;
}

// ---- Planes -------------------------------------------------------------------------------

extern "C" D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* pOut, CONST D3DXPLANE* pP) {
    if (pP) journal::Call("D3DXPlaneNormalize").floats(&pP->a, 4).done();
    if (!pOut || !pP) return NULL;
    *pOut = normalize_plane(*pP);
    return pOut;
}

extern "C" D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, CONST D3DXPLANE* pP, CONST D3DXVECTOR3* pV1,
                                                      CONST D3DXVECTOR3* pV2) {
    if (pP && pV1 && pV2)
        journal::Call("D3DXPlaneIntersectLine").floats(&pP->a, 4).floats(&pV1->x, 3).floats(&pV2->x, 3).done();
    HRESULT fault;
    // As in D3DXMatrixInverse, inject is consulted only once the pointers are known to be there,
    // and a positive answer looks to the caller like a line without an intersection.
    if (!pOut || !pP || !pV1 || !pV2 || journal::inject("D3DXPlaneIntersectLine", &fault)) return NULL;
    // The direction keeps its length, because the division by along cancels it.
    D3DXVECTOR3 direction = *pV2 - *pV1;
    // The change in the plane's value over the whole step from pV1 to pV2. For the plane (0, 1, 0,
    // -3) and the points (0, 0, 0) and (0, 1, 0) it is 1, the value at pV1 is -3, and the result
    // is (0, 3, 0). That lies beyond pV2: the line is not limited to the segment.
    FLOAT along = D3DXPlaneDotNormal(pP, &direction);
    // The line runs parallel to the plane or lies in it, or the two points coincide. pOut is left
    // as it was.
    if (along == 0.0f) return NULL;
    *pOut = *pV1 - direction * (D3DXPlaneDotCoord(pP, pV1) / along);
    return pOut;
}

extern "C" D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* pOut, CONST D3DXVECTOR3* pPoint,
                                                      CONST D3DXVECTOR3* pNormal) {
    if (pPoint && pNormal)
        journal::Call("D3DXPlaneFromPointNormal").floats(&pPoint->x, 3).floats(&pNormal->x, 3).done();
    // The normal is stored without being normalized, unlike in D3DXPlaneFromPoints.
    if (!pOut || !pPoint || !pNormal) return NULL;
    *pOut = plane_from_point_normal(*pPoint, *pNormal);
    return pOut;
}

// The normal is (v2 - v1) × (v3 - v1), of length 1: clockwise points, seen from the side
// it points to, in a left-handed frame.
extern "C" D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2,
                                                 CONST D3DXVECTOR3* pV3) {
    if (pV1 && pV2 && pV3)
        journal::Call("D3DXPlaneFromPoints").floats(&pV1->x, 3).floats(&pV2->x, 3).floats(&pV3->x, 3).done();
    if (!pOut || !pV1 || !pV2 || !pV3) return NULL;
    // Three points on one line have a zero cross product when it comes out exactly; normalize
    // keeps it zero and the plane is then all zeros. pV1 supplies d, though any of the three
    // points would do in exact arithmetic.
    D3DXVECTOR3 normal = normalize(cross(*pV2 - *pV1, *pV3 - *pV1));
    *pOut = plane_from_point_normal(*pV1, normal);
    return pOut;
}

extern "C" D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* pOut, CONST D3DXPLANE* pP, CONST D3DXMATRIX* pM) {
    if (pP && pM) journal::Call("D3DXPlaneTransform").floats(&pP->a, 4).floats(floats(pM), 16).done();
    if (!pOut || !pP || !pM) return NULL;
    // The plane is multiplied like a row vector. To move a plane together with points that are
    // transformed by a matrix, the caller has to pass the inverse transpose of that matrix. The
    // result is not normalized again.
    D3DXVECTOR4 v = row_times(pP->a, pP->b, pP->c, pP->d, *pM);
    *pOut = D3DXPLANE(v.x, v.y, v.z, v.w);
    return pOut;
}

// ---- Colours ------------------------------------------------------------------------------

// Blends each channel with the colour's grey (its luminance) by s; alpha is kept.
extern "C" D3DXCOLOR* WINAPI D3DXColorAdjustSaturation(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC, FLOAT s) {
    if (pC) journal::Call("D3DXColorAdjustSaturation").floats(&pC->r, 4).arg(s).done();
    if (!pOut || !pC) return NULL;
    // The three weights add up to 1, so a grey colour keeps its value whatever s is. For pure red
    // with s = 0.5 the grey is 0.2125, red becomes 0.60625 and the other two 0.10625. s = 0 gives
    // the grey, s = 1 the colour itself, and nothing is clamped.
    FLOAT grey = pC->r * 0.2125f + pC->g * 0.7154f + pC->b * 0.0721f;
    *pOut = D3DXCOLOR(grey + s * (pC->r - grey), grey + s * (pC->g - grey), grey + s * (pC->b - grey), pC->a);
    return pOut;
}

// Scales each channel's distance from mid-grey by c; alpha is kept.
extern "C" D3DXCOLOR* WINAPI D3DXColorAdjustContrast(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC, FLOAT c) {
    if (pC) journal::Call("D3DXColorAdjustContrast").floats(&pC->r, 4).arg(c).done();
    // c = 0 gives mid-grey and c = 1 the colour unchanged. With c = 2, 0.75 becomes 1.0 and 1.0
    // becomes 1.5, since the result is not clamped to 0..1.
    if (!pOut || !pC) return NULL;
    *pOut = D3DXCOLOR(0.5f + c * (pC->r - 0.5f), 0.5f + c * (pC->g - 0.5f), 0.5f + c * (pC->b - 0.5f), pC->a);
    return pOut;
}

// ---- Composed matrices --------------------------------------------------------------------

extern "C" HRESULT WINAPI D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation,
                                              D3DXVECTOR3* pOutTranslation, CONST D3DXMATRIX* pM) {
    // The call object lives for the whole function, because each exit passes its HRESULT through
    // ret. A new exit has to do the same.
    journal::Call call("D3DXMatrixDecompose");
    if (pM) call.floats(floats(pM), 16);
    // The injected fault is tested ahead of the pointers here, so its code is returned even when
    // an argument is null.
    if (HRESULT fault; journal::inject("D3DXMatrixDecompose", &fault)) return call.ret(fault);
    if (!pOutScale || !pOutRotation || !pOutTranslation || !pM) return call.ret(D3DERR_INVALIDCALL);
    const D3DXMATRIX& m = *pM;
    D3DXVECTOR3 rows[3] = {D3DXVECTOR3(m._11, m._12, m._13), D3DXVECTOR3(m._21, m._22, m._23),
                           D3DXVECTOR3(m._31, m._32, m._33)};
    // The scale is read from the lengths of the rows, because in a matrix built as scale, then
    // rotation, each row of the rotation is multiplied by one scale factor.
    D3DXVECTOR3 scale(D3DXVec3Length(&rows[0]), D3DXVec3Length(&rows[1]), D3DXVec3Length(&rows[2]));
    // A row of length 0 has no direction left, so no rotation can be recovered. This comes before
    // the first store, so a failed call leaves all three outputs alone.
    if (scale.x == 0.0f || scale.y == 0.0f || scale.z == 0.0f) return call.ret(D3DERR_INVALIDCALL);
    D3DXMATRIX rotation = identity();
    for (int i = 0; i < 3; ++i) {
        // Reads x, y and z as elements 0, 1 and 2, which lie one after another in a D3DXVECTOR3.
        // Dividing each row by its length leaves the unit rows that matrix_quaternion requires.
        FLOAT length = (&scale.x)[i];
        rotation.m[i][0] = rows[i].x / length;
        rotation.m[i][1] = rows[i].y / length;
        rotation.m[i][2] = rows[i].z / length;
    }
    *pOutScale = scale;
    *pOutRotation = matrix_quaternion(rotation);
    *pOutTranslation = D3DXVECTOR3(m._41, m._42, m._43);
    return call.ret(S_OK);
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* pOut, CONST D3DXVECTOR3* pScalingCenter,
                                                       CONST D3DXQUATERNION* pScalingRotation,
                                                       CONST D3DXVECTOR3* pScaling, CONST D3DXVECTOR3* pRotationCenter,
                                                       CONST D3DXQUATERNION* pRotation,
                                                       CONST D3DXVECTOR3* pTranslation) {
    journal::Call("D3DXMatrixTransformation").done();
    if (!pOut) return NULL;
    // The parts are appended in a fixed order: scaling, rotation, translation. Each is skipped
    // when its pointer is null, and with none at all the result is the identity.
    D3DXMATRIX m = identity();
    if (pScaling) {
        // Scaling along the axes that pScalingRotation turns the x, y and z axes to.
        D3DXMATRIX s = identity();
        s._11 = pScaling->x;
        s._22 = pScaling->y;
        s._33 = pScaling->z;
        if (pScalingRotation) {
            // The transpose first turns the scaling axes onto x, y and z, then the scale acts, and
            // then orient turns them back. Without this pair the scale would run along the world
            // axes.
            D3DXMATRIX orient = quaternion_matrix(*pScalingRotation);
            s = multiply(multiply(transpose(orient), s), orient);
        }
        // The scaling centre is used only when there is a scaling; on its own it has no effect.
        m = about_centre(s, pScalingCenter);
    }
    // The rotation has its own centre, given in the space after scaling. Like the scaling centre,
    // it is ignored without the part it belongs to.
    if (pRotation) m = multiply(m, about_centre(quaternion_matrix(*pRotation), pRotationCenter));
    // Comes last, so the translation is neither scaled nor turned.
    if (pTranslation) m = multiply(m, translation(*pTranslation));
    *pOut = m;
    return pOut;
}

// The 2-D forms work in the z = 0 plane, turning about z.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* pOut, CONST D3DXVECTOR2* pScalingCenter,
                                                         FLOAT ScalingRotation, CONST D3DXVECTOR2* pScaling,
                                                         CONST D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                                         CONST D3DXVECTOR2* pTranslation) {
    journal::Call("D3DXMatrixTransformation2D").arg(ScalingRotation).arg(Rotation).done();
    if (!pOut) return NULL;
    const D3DXVECTOR3 z_axis(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 zero(0.0f, 0.0f, 0.0f);
    // The zeros only give the locals a value. Whether a part applies is decided by the caller's
    // pointers further down, not by these.
    D3DXVECTOR3 scaling_centre = zero, scaling = zero, rotation_centre = zero, move = zero;
    D3DXQUATERNION scaling_rotation = axis_angle(z_axis, ScalingRotation), rotation = axis_angle(z_axis, Rotation);
    if (pScalingCenter) scaling_centre = D3DXVECTOR3(pScalingCenter->x, pScalingCenter->y, 0.0f);
    if (pScaling) scaling = D3DXVECTOR3(pScaling->x, pScaling->y, 1.0f);
    if (pRotationCenter) rotation_centre = D3DXVECTOR3(pRotationCenter->x, pRotationCenter->y, 0.0f);
    if (pTranslation) move = D3DXVECTOR3(pTranslation->x, pTranslation->y, 0.0f);
    D3DXMATRIX m = identity();
    if (pScaling) {
        D3DXMATRIX s = identity();
        s._11 = scaling.x;
        s._22 = scaling.y;
        // ScalingRotation is a plain number, so this step is always done; an angle of 0 makes
        // orient the identity and leaves the scale unchanged.
        D3DXMATRIX orient = quaternion_matrix(scaling_rotation);
        s = multiply(multiply(transpose(orient), s), orient);
        // NULL is passed on when the caller gave no centre, so about_centre leaves out its two
        // moves instead of multiplying by identities.
        m = about_centre(s, pScalingCenter ? &scaling_centre : NULL);
    }
    // Unlike in the 3-D form, this step is unconditional, because Rotation is a value and cannot
    // be absent. With 0 it multiplies by the identity.
    m = multiply(m, about_centre(quaternion_matrix(rotation), pRotationCenter ? &rotation_centre : NULL));
    if (pTranslation) m = multiply(m, translation(move));
    *pOut = m;
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT Scaling,
                                                             CONST D3DXVECTOR3* pRotationCenter,
                                                             CONST D3DXQUATERNION* pRotation,
                                                             CONST D3DXVECTOR3* pTranslation) {
    journal::Call("D3DXMatrixAffineTransformation").arg(Scaling).done();
    if (!pOut) return NULL;
    D3DXMATRIX m = identity();
    // One factor for all three axes, always about the origin: pRotationCenter applies to the
    // rotation alone.
    m._11 = m._22 = m._33 = Scaling;
    if (pRotation) m = multiply(m, about_centre(quaternion_matrix(*pRotation), pRotationCenter));
    if (pTranslation) m = multiply(m, translation(*pTranslation));
    *pOut = m;
    return pOut;
}

extern "C" D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation2D(D3DXMATRIX* pOut, FLOAT Scaling,
                                                               CONST D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                                               CONST D3DXVECTOR2* pTranslation) {
    journal::Call("D3DXMatrixAffineTransformation2D").arg(Scaling).arg(Rotation).done();
    if (!pOut) return NULL;
    D3DXMATRIX m = identity();
    // z keeps the factor 1, in contrast to the 3-D form, since the work is done in the x-y plane.
    m._11 = m._22 = Scaling;
    D3DXVECTOR3 centre(0.0f, 0.0f, 0.0f);
    if (pRotationCenter) centre = D3DXVECTOR3(pRotationCenter->x, pRotationCenter->y, 0.0f);
    // The rotation matrix comes straight from the sine and cosine of Rotation, whereas
    // D3DXMatrixTransformation2D goes through a quaternion. The two describe the same turn but can
    // differ in the last bits.
    m = multiply(m, about_centre(rotation_z(Rotation), pRotationCenter ? &centre : NULL));
    if (pTranslation) m = multiply(m, translation(pTranslation->x, pTranslation->y, 0.0f));
    *pOut = m;
    return pOut;
}

// With P the normalized plane and L the light: dot(P, L) × identity − (P as a column) × L.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* pOut, CONST D3DXVECTOR4* pLight, CONST D3DXPLANE* pPlane) {
    if (pLight && pPlane) journal::Call("D3DXMatrixShadow").floats(&pLight->x, 4).floats(&pPlane->a, 4).done();
    if (!pOut || !pLight || !pPlane) return NULL;
    D3DXPLANE p = normalize_plane(*pPlane);
    // All four components count, so the light's w matters: 0 stands for a direction towards the
    // light and 1 for a light at a position.
    FLOAT dot = D3DXPlaneDot(&p, pLight);
    // The D3DX types convert to a pointer to their first float, which allows the loop below to
    // index them.
    const FLOAT* plane = p;
    const FLOAT* light = *pLight;
    D3DXMATRIX m;
    // For the ground plane (0, 1, 0, 0) and the light direction (0, 1, 0, 0), dot is 1 and the
    // only change from the identity is _22 = 0, which flattens y. In general w does not stay 1, so
    // the results need the divide by w.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) m.m[i][j] = (i == j ? dot : 0.0f) - plane[i] * light[j];
    *pOut = m;
    return pOut;
}

// The mirror image in the plane: identity − 2 × (P as a column) × P, with the plane's
// distance in the last row.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* pOut, CONST D3DXPLANE* pPlane) {
    if (pPlane) journal::Call("D3DXMatrixReflect").floats(&pPlane->a, 4).done();
    if (!pOut || !pPlane) return NULL;
    D3DXPLANE p = normalize_plane(*pPlane);
    const FLOAT* n = p;
    // The inner loop stops before the fourth column, which keeps the identity's values and so
    // leaves w alone. For the plane y = 3, (0, 1, 0, -3), _22 is 1 - 2 = -1 and _42 is 6, so y = 5
    // goes to -5 + 6 = 1.
    D3DXMATRIX m = identity();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j) m.m[i][j] -= 2.0f * n[i] * n[j];
    *pOut = m;
    return pOut;
}

// ---- Arrays -------------------------------------------------------------------------------

extern "C" D3DXVECTOR4* WINAPI D3DXVec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, CONST D3DXVECTOR2* pV,
                                                      UINT VStride, CONST D3DXMATRIX* pM, UINT n) {
    journal::Call("D3DXVec2TransformArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV || !pM) return NULL;
    // The matrix is copied before the loop, so writing the output cannot change it between
    // records, even if the two overlap. The other array transforms do the same.
    const D3DXMATRIX m = *pM;
    return for_each_strided(pOut, OutStride, pV, VStride, n,
                            [&](const D3DXVECTOR2& v) { return row_times(v.x, v.y, 0.0f, 1.0f, m); });
}

extern "C" D3DXVECTOR2* WINAPI D3DXVec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, CONST D3DXVECTOR2* pV,
                                                           UINT VStride, CONST D3DXMATRIX* pM, UINT n) {
    journal::Call("D3DXVec2TransformCoordArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV || !pM) return NULL;
    const D3DXMATRIX m = *pM;
    return for_each_strided(pOut, OutStride, pV, VStride, n, [&](const D3DXVECTOR2& v) {
        // The divide is done for each record with its own w, which differs from point to point
        // under a perspective matrix.
        D3DXVECTOR4 r = row_times(v.x, v.y, 0.0f, 1.0f, m);
        return D3DXVECTOR2(r.x / r.w, r.y / r.w);
    });
}

extern "C" D3DXVECTOR2* WINAPI D3DXVec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, CONST D3DXVECTOR2* pV,
                                                            UINT VStride, CONST D3DXMATRIX* pM, UINT n) {
    journal::Call("D3DXVec2TransformNormalArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV || !pM) return NULL;
    const D3DXMATRIX m = *pM;
    return for_each_strided(pOut, OutStride, pV, VStride, n, [&](const D3DXVECTOR2& v) {
        // w = 0 again, so the translation in the matrix has no effect on the whole array.
        D3DXVECTOR4 r = row_times(v.x, v.y, 0.0f, 0.0f, m);
        return D3DXVECTOR2(r.x, r.y);
    });
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, CONST D3DXVECTOR3* pV,
                                                      UINT VStride, CONST D3DXMATRIX* pM, UINT n) {
    journal::Call("D3DXVec3TransformArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV || !pM) return NULL;
    const D3DXMATRIX m = *pM;
    // The output records are 4-vectors and the inputs 3-vectors, so OutStride and VStride normally
    // differ; both are in bytes.
    return for_each_strided(pOut, OutStride, pV, VStride, n,
                            [&](const D3DXVECTOR3& v) { return row_times(v.x, v.y, v.z, 1.0f, m); });
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, CONST D3DXVECTOR3* pV,
                                                           UINT VStride, CONST D3DXMATRIX* pM, UINT n) {
    journal::Call("D3DXVec3TransformCoordArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV || !pM) return NULL;
    const D3DXMATRIX m = *pM;
    return for_each_strided(pOut, OutStride, pV, VStride, n, [&](const D3DXVECTOR3& v) {
        // The same steps as D3DXVec3TransformCoord for one point, but without a journal record for
        // each element.
        D3DXVECTOR4 r = row_times(v.x, v.y, v.z, 1.0f, m);
        return D3DXVECTOR3(r.x / r.w, r.y / r.w, r.z / r.w);
    });
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, CONST D3DXVECTOR3* pV,
                                                            UINT VStride, CONST D3DXMATRIX* pM, UINT n) {
    journal::Call("D3DXVec3TransformNormalArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV || !pM) return NULL;
    const D3DXMATRIX m = *pM;
    return for_each_strided(pOut, OutStride, pV, VStride, n, [&](const D3DXVECTOR3& v) {
        D3DXVECTOR4 r = row_times(v.x, v.y, v.z, 0.0f, m);
        return D3DXVECTOR3(r.x, r.y, r.z);
    });
}

extern "C" D3DXVECTOR4* WINAPI D3DXVec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, CONST D3DXVECTOR4* pV,
                                                      UINT VStride, CONST D3DXMATRIX* pM, UINT n) {
    journal::Call("D3DXVec4TransformArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV || !pM) return NULL;
    const D3DXMATRIX m = *pM;
    return for_each_strided(pOut, OutStride, pV, VStride, n,
                            [&](const D3DXVECTOR4& v) { return row_times(v.x, v.y, v.z, v.w, m); });
}

extern "C" D3DXPLANE* WINAPI D3DXPlaneTransformArray(D3DXPLANE* pOut, UINT OutStride, CONST D3DXPLANE* pP,
                                                     UINT PStride, CONST D3DXMATRIX* pM, UINT n) {
    journal::Call("D3DXPlaneTransformArray").arg(OutStride).arg(PStride).arg(n).done();
    if (!pOut || !pP || !pM) return NULL;
    const D3DXMATRIX m = *pM;
    return for_each_strided(pOut, OutStride, pP, PStride, n, [&](const D3DXPLANE& p) {
        // As in D3DXPlaneTransform, the caller passes the inverse transpose of the matrix used for
        // the points. The inversion is then done once for the whole array.
        D3DXVECTOR4 r = row_times(p.a, p.b, p.c, p.d, m);
        return D3DXPLANE(r.x, r.y, r.z, r.w);
    });
}

// ---- Optics -------------------------------------------------------------------------------

// Fresnel's equations for unpolarised light, the mean of the two polarisations' reflectances.
extern "C" FLOAT WINAPI D3DXFresnelTerm(FLOAT CosTheta, FLOAT RefractionIndex) {
    journal::Call("D3DXFresnelTerm").arg(CosTheta).arg(RefractionIndex).done();
    FLOAT c = CosTheta;
    // From Snell's law. With an index of at least 1 the value under the root is never negative.
    FLOAT g = sqrtf(RefractionIndex * RefractionIndex + c * c - 1.0f);
    // a² is the reflectance of one polarisation and a²b² that of the other. Head on, with c = 1
    // and an index of 1.5, g is 1.5, a is 0.5 / 2.5 = 0.2 and b is 1, which gives 0.5 × 0.04 × 2 =
    // 0.04. At c = 0, a is 1 and b is -1, and the result is 1: everything is reflected.
    FLOAT a = (g - c) / (g + c);
    FLOAT b = (c * (g + c) - 1.0f) / (c * (g - c) + 1.0f);
    return 0.5f * a * a * (1.0f + b * b);
}

// ---- Projection to and from the viewport ----------------------------------------------------
// A NULL matrix is the identity. A point goes through world, view and projection, the divide
// by w, and the viewport's scale: x to the right, y down, z from MinZ to MaxZ.

namespace {

D3DXMATRIX world_view_projection(const D3DXMATRIX* projection, const D3DXMATRIX* view, const D3DXMATRIX* world) {
    // The parameters are listed as the entry points list them, projection first, but the matrices
    // apply in the opposite order: world, view, projection.
    D3DXMATRIX m = identity();
    if (world) m = *world;
    if (view) m = multiply(m, *view);
    if (projection) m = multiply(m, *projection);
    return m;
}

D3DXVECTOR3 project(const D3DXVECTOR3& v, const D3DVIEWPORT9* vp, const D3DXMATRIX& m) {
    D3DXVECTOR4 c = row_times(v.x, v.y, v.z, 1.0f, m);
    D3DXVECTOR3 p(c.x / c.w, c.y / c.w, c.z / c.w);
    // Without a viewport the result stays in normalized device coordinates, where x and y run from
    // -1 to 1 across the view.
    if (!vp) return p;
    // With an 800 by 600 viewport at the origin, the centre (0, 0) goes to (400, 300). p.y is
    // subtracted because y points up before the viewport and down after it, so p.y = 1 is the top
    // row.
    return D3DXVECTOR3(vp->X + (1.0f + p.x) * vp->Width * 0.5f, vp->Y + (1.0f - p.y) * vp->Height * 0.5f,
                       vp->MinZ + p.z * (vp->MaxZ - vp->MinZ));
}

// `inverse` is the inverse of world * view * projection.
D3DXVECTOR3 unproject(const D3DXVECTOR3& v, const D3DVIEWPORT9* vp, const D3DXMATRIX& inverse) {
    D3DXVECTOR3 p = v;
    if (vp) {
        // Each line solves project's formula for p. In the same 800 by 600 viewport, x = 400 gives
        // 2 × 400 / 800 - 1 = 0. Width, Height and the range MinZ..MaxZ are divisors and must not
        // be zero.
        p.x = 2.0f * (v.x - vp->X) / vp->Width - 1.0f;
        p.y = 1.0f - 2.0f * (v.y - vp->Y) / vp->Height;
        p.z = (v.z - vp->MinZ) / (vp->MaxZ - vp->MinZ);
    }
    // The original w is not known after a projection, so 1 is put in its place. The inverse then
    // gives the point times some factor, which also appears in c.w and is removed by the divide.
    D3DXVECTOR4 c = row_times(p.x, p.y, p.z, 1.0f, inverse);
    return D3DXVECTOR3(c.x / c.w, c.y / c.w, c.z / c.w);
}

// The inverse of m; false when it has none.
bool invert(const D3DXMATRIX& m, D3DXMATRIX* out) {
    // The same arithmetic as D3DXMatrixInverse, without the journal record or the injected fault.
    // out is written while m is still being read, so they must be different matrices. When it
    // returns false, out has not been written.
    FLOAT det = determinant(m);
    if (det == 0.0f) return false;
    FLOAT scale = 1.0f / det;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) out->m[j][i] = cofactor(m, i, j) * scale;
    return true;
}

}  // namespace

extern "C" D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV, CONST D3DVIEWPORT9* pViewport,
                                               CONST D3DXMATRIX* pProjection, CONST D3DXMATRIX* pView,
                                               CONST D3DXMATRIX* pWorld) {
    if (pV) journal::Call("D3DXVec3Project").floats(&pV->x, 3).done();
    // Only the output and the point are required. The viewport and the three matrices may each be
    // null.
    if (!pOut || !pV) return NULL;
    *pOut = project(*pV, pViewport, world_view_projection(pProjection, pView, pWorld));
    return pOut;
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV,
                                                 CONST D3DVIEWPORT9* pViewport, CONST D3DXMATRIX* pProjection,
                                                 CONST D3DXMATRIX* pView, CONST D3DXMATRIX* pWorld) {
    if (pV) journal::Call("D3DXVec3Unproject").floats(&pV->x, 3).done();
    if (!pOut || !pV) return NULL;
    D3DXMATRIX inverse;
    // A singular product, such as a world matrix with a zero scale, cannot be undone: the function
    // returns NULL and leaves pOut alone.
    if (!invert(world_view_projection(pProjection, pView, pWorld), &inverse)) return NULL;
    *pOut = unproject(*pV, pViewport, inverse);
    return pOut;
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3ProjectArray(D3DXVECTOR3* pOut, UINT OutStride, CONST D3DXVECTOR3* pV,
                                                    UINT VStride, CONST D3DVIEWPORT9* pViewport,
                                                    CONST D3DXMATRIX* pProjection, CONST D3DXMATRIX* pView,
                                                    CONST D3DXMATRIX* pWorld, UINT n) {
    journal::Call("D3DXVec3ProjectArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV) return NULL;
    // The three matrices are combined once for the whole array, and before the first store.
    const D3DXMATRIX m = world_view_projection(pProjection, pView, pWorld);
    return for_each_strided(pOut, OutStride, pV, VStride, n,
                            [&](const D3DXVECTOR3& v) { return project(v, pViewport, m); });
}

extern "C" D3DXVECTOR3* WINAPI D3DXVec3UnprojectArray(D3DXVECTOR3* pOut, UINT OutStride, CONST D3DXVECTOR3* pV,
                                                      UINT VStride, CONST D3DVIEWPORT9* pViewport,
                                                      CONST D3DXMATRIX* pProjection, CONST D3DXMATRIX* pView,
                                                      CONST D3DXMATRIX* pWorld, UINT n) {
    journal::Call("D3DXVec3UnprojectArray").arg(OutStride).arg(VStride).arg(n).done();
    if (!pOut || !pV) return NULL;
    D3DXMATRIX inverse;
    // Inverted once for all records. If that fails, the function returns before any output is
    // written, even for n = 0.
    if (!invert(world_view_projection(pProjection, pView, pWorld), &inverse)) return NULL;
    return for_each_strided(pOut, OutStride, pV, VStride, n,
                            [&](const D3DXVECTOR3& v) { return unproject(v, pViewport, inverse); });
}
