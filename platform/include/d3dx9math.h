// D3DX9's math: vectors, matrices, quaternions, planes and colours, with their C++ operators,
// and the functions that build and combine them.
//
// Matrices use the row-vector convention: a point p is transformed as p × M, so in A × B the
// transform A applies first, and a translation sits in the last row. All arithmetic is single
// precision. Small functions are inline here; the rest are exported from the library.
#pragma once

#include <d3d9.h>
#include <math.h>

// The cast makes the constant a FLOAT whatever the literal's type, so expressions built on it stay
// in single precision, and the outer parentheses keep it whole inside a larger expression.
#define D3DX_PI ((FLOAT)3.141592654f)
#define D3DX_1BYPI ((FLOAT)0.318309886f)
// The argument is parenthesised, so D3DXToRadian(a + b) converts the whole sum. The factor in
// brackets is a constant that the compiler can fold, leaving one multiplication at run time.
// D3DXToRadian(90.0f) is about 1.5708.
#define D3DXToRadian(degree) ((degree) * (D3DX_PI / 180.0f))
#define D3DXToDegree(radian) ((radian) * (180.0f / D3DX_PI))

#define D3DX_16F_DIG 3
#define D3DX_16F_EPSILON 4.8875809e-4f
#define D3DX_16F_MANT_DIG 11
// This is the largest finite half, 65504 = 1.9990234375 × 2^15. The exponent macros here name the
// power of two of the leading bit: MAX_EXP is the 15 in that product, and MIN is 2^-14, the
// smallest normal value, which matches MIN_EXP of -14.
#define D3DX_16F_MAX 6.550400e+004
#define D3DX_16F_MAX_10_EXP 4
#define D3DX_16F_MAX_EXP 15
#define D3DX_16F_MIN 6.1035156e-5f
#define D3DX_16F_MIN_10_EXP (-4)
#define D3DX_16F_MIN_EXP (-14)
#define D3DX_16F_RADIX 2
#define D3DX_16F_ROUNDS 1

// Both structs are declared early because prototypes further up than their definitions take
// pointers to them: the array converters use D3DXFLOAT16, and D3DXQuaternionMultiply uses
// D3DXQUATERNION.
struct D3DXFLOAT16;
struct D3DXQUATERNION;

extern "C" {
// The two converters must be declared before the types below, whose inline constructors call them.
// The count n is in elements, not bytes, and C linkage keeps the exported names free of C++
// decoration.
D3DXFLOAT16* WINAPI D3DXFloat32To16Array(D3DXFLOAT16* pOut, CONST FLOAT* pIn, UINT n);
FLOAT* WINAPI D3DXFloat16To32Array(FLOAT* pOut, CONST D3DXFLOAT16* pIn, UINT n);
}

// ---- Half-precision float -------------------------------------------------------------

typedef struct D3DXFLOAT16 {
    // Leaves value unset, so that declaring a large array costs nothing. Write an element before
    // reading it.
    D3DXFLOAT16() {}
    // A single value goes through the array converter with a count of 1, so scalar and bulk
    // conversion share the same rounding. The constructor is not explicit, so a FLOAT converts
    // wherever a D3DXFLOAT16 is expected.
    D3DXFLOAT16(FLOAT f) { D3DXFloat32To16Array(this, &f, 1); }

    operator FLOAT() {
        FLOAT f;
        D3DXFloat16To32Array(&f, this, 1);
        return f;
    }

    // Bitwise, except that the two zeros compare equal.
    BOOL operator==(CONST D3DXFLOAT16& other) const {
        // Dropping the sign bit from the OR gives 0 just when both operands are a zero of either
        // sign. For 0x0000 and 0x8000, the OR is 0x8000 and the mask leaves 0, so they match. For
        // 0x3c00 and 0xbc00 the mask leaves 0x3c00, so 1 and -1 stay different. Two NaNs with the
        // same bits compare equal here, unlike two FLOAT NaNs.
        return value == other.value || ((value | other.value) & 0x7fff) == 0;
    }
    BOOL operator!=(CONST D3DXFLOAT16& other) const { return !(*this == other); }

protected:
    // The sole data member, so an array of D3DXFLOAT16 is a packed run of 16-bit words, as vertex
    // data in half precision needs. Adding a field or a virtual method would break that layout.
    WORD value;
} D3DXFLOAT16, *LPD3DXFLOAT16;

// ---- 2-vector -------------------------------------------------------------------------

typedef struct D3DXVECTOR2 {
    // Leaves x and y unset; they are not zero until something assigns them.
    D3DXVECTOR2() {}
    D3DXVECTOR2(CONST FLOAT* f) : x(f[0]), y(f[1]) {}
    // The converter writes two consecutive floats starting at x, so this depends on y being
    // declared directly after x.
    D3DXVECTOR2(CONST D3DXFLOAT16* f) { D3DXFloat16To32Array(&x, f, 2); }
    D3DXVECTOR2(FLOAT fx, FLOAT fy) : x(fx), y(fy) {}

    // This conversion is what makes v[0] and v[1] work, through the built-in subscript on the
    // pointer. It points into the vector itself, so writes change the vector, and the pointer
    // lasts no longer than the object does.
    operator FLOAT*() { return &x; }
    operator CONST FLOAT*() const { return &x; }

    D3DXVECTOR2& operator+=(CONST D3DXVECTOR2& v) { x += v.x; y += v.y; return *this; }
    D3DXVECTOR2& operator-=(CONST D3DXVECTOR2& v) { x -= v.x; y -= v.y; return *this; }
    D3DXVECTOR2& operator*=(FLOAT f) { x *= f; y *= f; return *this; }
    // One division and two multiplications replace two divisions, so a result can differ in its
    // last bit from x / f. A zero f is not tested: inv becomes infinite, a nonzero component turns
    // into an infinity, and a zero component turns into NaN.
    D3DXVECTOR2& operator/=(FLOAT f) { FLOAT inv = 1.0f / f; x *= inv; y *= inv; return *this; }

    D3DXVECTOR2 operator+() const { return *this; }
    D3DXVECTOR2 operator-() const { return D3DXVECTOR2(-x, -y); }

    D3DXVECTOR2 operator+(CONST D3DXVECTOR2& v) const { return D3DXVECTOR2(x + v.x, y + v.y); }
    D3DXVECTOR2 operator-(CONST D3DXVECTOR2& v) const { return D3DXVECTOR2(x - v.x, y - v.y); }
    D3DXVECTOR2 operator*(FLOAT f) const { return D3DXVECTOR2(x * f, y * f); }
    // Uses the same reciprocal as operator/=, so v / f and v /= f agree to the bit at equal
    // evaluation precision.
    D3DXVECTOR2 operator/(FLOAT f) const { FLOAT inv = 1.0f / f; return D3DXVECTOR2(x * inv, y * inv); }

    // A member operator needs the vector on its left, so the scalar-first form has to be a
    // non-member. Defined as a friend in the class, it is found through its vector argument.
    friend D3DXVECTOR2 operator*(FLOAT f, CONST D3DXVECTOR2& v) { return D3DXVECTOR2(f * v.x, f * v.y); }

    // Compares exactly, with no tolerance, so results that differ by rounding are unequal. The two
    // zeros match each other, while a vector holding a NaN is not equal even to itself.
    BOOL operator==(CONST D3DXVECTOR2& v) const { return x == v.x && y == v.y; }
    BOOL operator!=(CONST D3DXVECTOR2& v) const { return x != v.x || y != v.y; }

    // The order and adjacency of these fields are part of the contract: the FLOAT* conversions and
    // the half-precision constructor treat the address of x as an array of two.
    FLOAT x, y;
} D3DXVECTOR2, *LPD3DXVECTOR2;

// ---- 3-vector -------------------------------------------------------------------------

typedef struct D3DXVECTOR3 : public D3DVECTOR {
    // D3DXVECTOR3 adds no data to D3DVECTOR, so the two have the same layout and a pointer to this
    // type can go wherever the API takes a D3DVECTOR*. The components start unset.
    D3DXVECTOR3() {}
    // The components belong to the base struct, and a constructor's initialiser list cannot name
    // inherited members, hence the assignments in the body here and in the constructors below.
    D3DXVECTOR3(CONST FLOAT* f) { x = f[0]; y = f[1]; z = f[2]; }
    // Not explicit, so a plain D3DVECTOR from a Direct3D structure can be passed where a
    // D3DXVECTOR3 is wanted and then used with the operators.
    D3DXVECTOR3(CONST D3DVECTOR& v) { x = v.x; y = v.y; z = v.z; }
    D3DXVECTOR3(CONST D3DXFLOAT16* f) { D3DXFloat16To32Array(&x, f, 3); }
    D3DXVECTOR3(FLOAT fx, FLOAT fy, FLOAT fz) { x = fx; y = fy; z = fz; }

    operator FLOAT*() { return &x; }
    operator CONST FLOAT*() const { return &x; }

    D3DXVECTOR3& operator+=(CONST D3DXVECTOR3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    D3DXVECTOR3& operator-=(CONST D3DXVECTOR3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    D3DXVECTOR3& operator*=(FLOAT f) { x *= f; y *= f; z *= f; return *this; }
    // Scales by a reciprocal computed once. As f is not tested, a caller dividing by a length must
    // rule out zero first, or the components become infinities or NaNs.
    D3DXVECTOR3& operator/=(FLOAT f) { FLOAT inv = 1.0f / f; x *= inv; y *= inv; z *= inv; return *this; }

    D3DXVECTOR3 operator+() const { return *this; }
    D3DXVECTOR3 operator-() const { return D3DXVECTOR3(-x, -y, -z); }

    D3DXVECTOR3 operator+(CONST D3DXVECTOR3& v) const { return D3DXVECTOR3(x + v.x, y + v.y, z + v.z); }
    D3DXVECTOR3 operator-(CONST D3DXVECTOR3& v) const { return D3DXVECTOR3(x - v.x, y - v.y, z - v.z); }
    D3DXVECTOR3 operator*(FLOAT f) const { return D3DXVECTOR3(x * f, y * f, z * f); }
    D3DXVECTOR3 operator/(FLOAT f) const { FLOAT inv = 1.0f / f; return D3DXVECTOR3(x * inv, y * inv, z * inv); }

    friend D3DXVECTOR3 operator*(FLOAT f, CONST struct D3DXVECTOR3& v) {
        return D3DXVECTOR3(f * v.x, f * v.y, f * v.z);
    }

    // An exact test on the three components. For nearly equal points, compare D3DXVec3LengthSq of
    // the difference with a squared tolerance instead.
    BOOL operator==(CONST D3DXVECTOR3& v) const { return x == v.x && y == v.y && z == v.z; }
    BOOL operator!=(CONST D3DXVECTOR3& v) const { return x != v.x || y != v.y || z != v.z; }
} D3DXVECTOR3, *LPD3DXVECTOR3;

// ---- 4-vector -------------------------------------------------------------------------

typedef struct D3DXVECTOR4 {
    D3DXVECTOR4() {}
    D3DXVECTOR4(CONST FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXVECTOR4(CONST D3DXFLOAT16* f) { D3DXFloat16To32Array(&x, f, 4); }
    // Joins three components to a chosen w. With row vectors, w multiplies the matrix's last row,
    // where the translation sits: w = 1 makes a point that translation moves, and w = 0 makes a
    // direction that it leaves alone.
    D3DXVECTOR4(CONST D3DVECTOR& xyz, FLOAT fw) : x(xyz.x), y(xyz.y), z(xyz.z), w(fw) {}
    D3DXVECTOR4(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator FLOAT*() { return &x; }
    operator CONST FLOAT*() const { return &x; }

    // Adds w along with the rest. Two points with w = 1 therefore sum to w = 2, and a later divide
    // by w gives their midpoint.
    D3DXVECTOR4& operator+=(CONST D3DXVECTOR4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
    D3DXVECTOR4& operator-=(CONST D3DXVECTOR4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
    D3DXVECTOR4& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    D3DXVECTOR4& operator/=(FLOAT f) {
        FLOAT inv = 1.0f / f;
        x *= inv; y *= inv; z *= inv; w *= inv;
        return *this;
    }

    D3DXVECTOR4 operator+() const { return *this; }
    D3DXVECTOR4 operator-() const { return D3DXVECTOR4(-x, -y, -z, -w); }

    D3DXVECTOR4 operator+(CONST D3DXVECTOR4& v) const { return D3DXVECTOR4(x + v.x, y + v.y, z + v.z, w + v.w); }
    D3DXVECTOR4 operator-(CONST D3DXVECTOR4& v) const { return D3DXVECTOR4(x - v.x, y - v.y, z - v.z, w - v.w); }
    D3DXVECTOR4 operator*(FLOAT f) const { return D3DXVECTOR4(x * f, y * f, z * f, w * f); }
    D3DXVECTOR4 operator/(FLOAT f) const {
        FLOAT inv = 1.0f / f;
        return D3DXVECTOR4(x * inv, y * inv, z * inv, w * inv);
    }

    friend D3DXVECTOR4 operator*(FLOAT f, CONST D3DXVECTOR4& v) {
        return D3DXVECTOR4(f * v.x, f * v.y, f * v.z, f * v.w);
    }

    // Compares the stored components, not the points they stand for: (1, 2, 3, 1) and (2, 4, 6, 2)
    // are the same point after dividing by w, yet are unequal here.
    BOOL operator==(CONST D3DXVECTOR4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
    BOOL operator!=(CONST D3DXVECTOR4& v) const { return x != v.x || y != v.y || z != v.z || w != v.w; }

    FLOAT x, y, z, w;
} D3DXVECTOR4, *LPD3DXVECTOR4;

// ---- 4×4 matrix -----------------------------------------------------------------------

struct D3DXMATRIX;
// Declared ahead of the struct because the matrix operators defined inside it call this function.
extern "C" D3DXMATRIX* WINAPI D3DXMatrixMultiply(D3DXMATRIX* pOut, CONST D3DXMATRIX* pM1, CONST D3DXMATRIX* pM2);

// Adds constructors and operators but no data to D3DMATRIX, so the layout stays sixteen floats,
// row after row, and a D3DXMATRIX* can be handed to device calls that take a D3DMATRIX*. A virtual
// method or new field would break this.
typedef struct D3DXMATRIX : public D3DMATRIX {
    // Leaves all sixteen elements unset, not at the identity; call D3DXMatrixIdentity when that is
    // the wanted start.
    D3DXMATRIX() {}
    D3DXMATRIX(CONST FLOAT* f) {
        // Maps a flat index to row i / 4 and column i % 4, so the source is read row by row. For i
        // = 7 the target is m[1][3], which is _24.
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = f[i];
    }
    D3DXMATRIX(CONST D3DMATRIX& other) : D3DMATRIX(other) {}
    D3DXMATRIX(CONST D3DXFLOAT16* f) { D3DXFloat16To32Array(&_11, f, 16); }
    // Arguments come row by row, so the initialiser reads like the matrix on paper. In the
    // row-vector convention f41, f42 and f43 are the x, y and z of the translation.
    D3DXMATRIX(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14,
               FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
               FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34,
               FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44) {
        _11 = f11; _12 = f12; _13 = f13; _14 = f14;
        _21 = f21; _22 = f22; _23 = f23; _24 = f24;
        _31 = f31; _32 = f32; _33 = f33; _34 = f34;
        _41 = f41; _42 = f42; _43 = f43; _44 = f44;
    }

    // Indices count from 0, unlike the member names: mat(3, 0) is _41. They are not range-checked.
    // This overload returns a reference, so it can stand on the left of an assignment; the const
    // one returns a copy.
    FLOAT& operator()(UINT row, UINT col) { return m[row][col]; }
    FLOAT operator()(UINT row, UINT col) const { return m[row][col]; }

    // Exposes the elements as sixteen consecutive floats in row order, so index 12 is _41, the x
    // translation.
    operator FLOAT*() { return &_11; }
    operator CONST FLOAT*() const { return &_11; }

    // Passes this as both the output and the left factor, so it relies on D3DXMatrixMultiply
    // accepting an output that is also an input. a *= b stores a × b, which applies b after what a
    // already did.
    D3DXMATRIX& operator*=(CONST D3DXMATRIX& other) { return *D3DXMatrixMultiply(this, this, &other); }
    D3DXMATRIX& operator+=(CONST D3DXMATRIX& other) {
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] += other.m[i / 4][i % 4];
        return *this;
    }
    D3DXMATRIX& operator-=(CONST D3DXMATRIX& other) {
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] -= other.m[i / 4][i % 4];
        return *this;
    }
    D3DXMATRIX& operator*=(FLOAT f) {
        for (int i = 0; i < 16; ++i) m[i / 4][i % 4] *= f;
        return *this;
    }
    // The reciprocal is a FLOAT, so overload resolution picks the scalar operator*= above rather
    // than the matrix product.
    D3DXMATRIX& operator/=(FLOAT f) { return *this *= 1.0f / f; }

    D3DXMATRIX operator+() const { return *this; }
    // Negates by scaling with -1, so all sixteen elements change sign, _44 included.
    D3DXMATRIX operator-() const { return *this * -1.0f; }

    // The product is built in a local that the multiplication fills completely, so neither operand
    // changes. Operand order matters: world * view * projection takes a point through world first.
    D3DXMATRIX operator*(CONST D3DXMATRIX& other) const {
        D3DXMATRIX product;
        D3DXMatrixMultiply(&product, this, &other);
        return product;
    }
    // Copies the left operand and reuses the compound operator on the copy, so both forms share
    // one loop. Subtraction and scaling below follow the same pattern.
    D3DXMATRIX operator+(CONST D3DXMATRIX& other) const { D3DXMATRIX sum(*this); return sum += other; }
    D3DXMATRIX operator-(CONST D3DXMATRIX& other) const { D3DXMATRIX diff(*this); return diff -= other; }
    D3DXMATRIX operator*(FLOAT f) const { D3DXMATRIX scaled(*this); return scaled *= f; }
    // The division binds tighter than *=, so the reciprocal is formed first and the copy is then
    // scaled by it, just as operator/= does.
    D3DXMATRIX operator/(FLOAT f) const { D3DXMATRIX scaled(*this); return scaled *= 1.0f / f; }

    friend D3DXMATRIX operator*(FLOAT f, CONST D3DXMATRIX& mat) { return mat * f; }

    // Tests elements exactly and stops at the first mismatch. Matrices that reach the same
    // transform by different arithmetic often differ in the last bits and then compare unequal. A
    // NaN element makes the result FALSE.
    BOOL operator==(CONST D3DXMATRIX& other) const {
        for (int i = 0; i < 16; ++i)
            if (m[i / 4][i % 4] != other.m[i / 4][i % 4]) return FALSE;
        return TRUE;
    }
    BOOL operator!=(CONST D3DXMATRIX& other) const { return !(*this == other); }
} D3DXMATRIX, *LPD3DXMATRIX;

// A matrix on a 16-byte boundary, for code that hands it to aligned loads.
typedef struct alignas(16) _D3DXMATRIXA16 : public D3DXMATRIX {
    // The alignment belongs to the type, so locals, statics and members get it from the compiler.
    // The 64 bytes of data are already a multiple of 16, so no padding is added and array elements
    // stay aligned. Raw memory used for one must be aligned beforehand.
    _D3DXMATRIXA16() {}
    _D3DXMATRIXA16(CONST FLOAT* f) : D3DXMATRIX(f) {}
    _D3DXMATRIXA16(CONST D3DMATRIX& other) : D3DXMATRIX(other) {}
    _D3DXMATRIXA16(CONST D3DXFLOAT16* f) : D3DXMATRIX(f) {}
    _D3DXMATRIXA16(FLOAT f11, FLOAT f12, FLOAT f13, FLOAT f14,
                   FLOAT f21, FLOAT f22, FLOAT f23, FLOAT f24,
                   FLOAT f31, FLOAT f32, FLOAT f33, FLOAT f34,
                   FLOAT f41, FLOAT f42, FLOAT f43, FLOAT f44)
        : D3DXMATRIX(f11, f12, f13, f14, f21, f22, f23, f24, f31, f32, f33, f34, f41, f42, f43, f44) {}

    // The inherited arithmetic operators return a plain D3DXMATRIX, so this overload lets a result
    // be stored straight into an aligned matrix. It copies the base part, which is all the data
    // there is, and returns the derived type so that assignments can be chained.
    _D3DXMATRIXA16& operator=(CONST D3DXMATRIX& other) {
        D3DXMATRIX::operator=(other);
        return *this;
    }
} _D3DXMATRIXA16;
typedef _D3DXMATRIXA16 D3DXMATRIXA16, *LPD3DXMATRIXA16;

// ---- Quaternion -----------------------------------------------------------------------

extern "C" D3DXQUATERNION* WINAPI D3DXQuaternionMultiply(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ1,
                                                         CONST D3DXQUATERNION* pQ2);

// Holds the vector part in x, y, z and the scalar part in w. A rotation by angle t about a unit
// axis n is stored as n × sin(t / 2) with w = cos(t / 2), so a half turn about z is (0, 0, 1, 0).
typedef struct D3DXQUATERNION {
    // Leaves the components unset. For no rotation use D3DXQuaternionIdentity, because an all-zero
    // quaternion is not a rotation.
    D3DXQUATERNION() {}
    D3DXQUATERNION(CONST FLOAT* f) : x(f[0]), y(f[1]), z(f[2]), w(f[3]) {}
    D3DXQUATERNION(CONST D3DXFLOAT16* f) { D3DXFloat16To32Array(&x, f, 4); }
    D3DXQUATERNION(FLOAT fx, FLOAT fy, FLOAT fz, FLOAT fw) : x(fx), y(fy), z(fz), w(fw) {}

    operator FLOAT*() { return &x; }
    operator CONST FLOAT*() const { return &x; }

    // Adds component by component, which does not combine rotations and in general does not keep
    // the length at 1. Use the quaternion product to chain rotations, and normalise a blended sum
    // before turning it into a matrix.
    D3DXQUATERNION& operator+=(CONST D3DXQUATERNION& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
    D3DXQUATERNION& operator-=(CONST D3DXQUATERNION& q) { x -= q.x; y -= q.y; z -= q.z; w -= q.w; return *this; }
    // Writes over its own left factor, so it depends on D3DXQuaternionMultiply accepting an output
    // that is an input. The result turns by this quaternion first and by q second, the same order
    // as the matrix product.
    D3DXQUATERNION& operator*=(CONST D3DXQUATERNION& q) { return *D3DXQuaternionMultiply(this, this, &q); }
    D3DXQUATERNION& operator*=(FLOAT f) { x *= f; y *= f; z *= f; w *= f; return *this; }
    D3DXQUATERNION& operator/=(FLOAT f) {
        FLOAT inv = 1.0f / f;
        x *= inv; y *= inv; z *= inv; w *= inv;
        return *this;
    }

    D3DXQUATERNION operator+() const { return *this; }
    // Negates all four components. For a unit quaternion this is the same rotation again, not the
    // opposite one; D3DXQuaternionConjugate gives the opposite.
    D3DXQUATERNION operator-() const { return D3DXQUATERNION(-x, -y, -z, -w); }

    D3DXQUATERNION operator+(CONST D3DXQUATERNION& q) const {
        return D3DXQUATERNION(x + q.x, y + q.y, z + q.z, w + q.w);
    }
    D3DXQUATERNION operator-(CONST D3DXQUATERNION& q) const {
        return D3DXQUATERNION(x - q.x, y - q.y, z - q.z, w - q.w);
    }
    D3DXQUATERNION operator*(CONST D3DXQUATERNION& q) const {
        D3DXQUATERNION product;
        D3DXQuaternionMultiply(&product, this, &q);
        return product;
    }
    D3DXQUATERNION operator*(FLOAT f) const { return D3DXQUATERNION(x * f, y * f, z * f, w * f); }
    D3DXQUATERNION operator/(FLOAT f) const {
        FLOAT inv = 1.0f / f;
        return D3DXQUATERNION(x * inv, y * inv, z * inv, w * inv);
    }

    friend D3DXQUATERNION operator*(FLOAT f, CONST D3DXQUATERNION& q) {
        return D3DXQUATERNION(f * q.x, f * q.y, f * q.z, f * q.w);
    }

    // Compares components, not rotations: q and -q turn things identically but are unequal here.
    BOOL operator==(CONST D3DXQUATERNION& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
    BOOL operator!=(CONST D3DXQUATERNION& q) const { return x != q.x || y != q.y || z != q.z || w != q.w; }

    FLOAT x, y, z, w;
} D3DXQUATERNION, *LPD3DXQUATERNION;

// ---- Plane: a x + b y + c z + d = 0 ---------------------------------------------------

typedef struct D3DXPLANE {
    D3DXPLANE() {}
    D3DXPLANE(CONST FLOAT* f) : a(f[0]), b(f[1]), c(f[2]), d(f[3]) {}
    D3DXPLANE(CONST D3DXFLOAT16* f) { D3DXFloat16To32Array(&a, f, 4); }
    D3DXPLANE(FLOAT fa, FLOAT fb, FLOAT fc, FLOAT fd) : a(fa), b(fb), c(fc), d(fd) {}

    operator FLOAT*() { return &a; }
    operator CONST FLOAT*() const { return &a; }

    // Scales d together with the normal, so a nonzero f leaves the same set of points on the
    // plane. (0, 0, 1, -5) is z = 5, and doubled it is (0, 0, 2, -10), still z = 5. What changes
    // is the scale of the values the plane dot functions return.
    D3DXPLANE& operator*=(FLOAT f) { a *= f; b *= f; c *= f; d *= f; return *this; }
    D3DXPLANE& operator/=(FLOAT f) {
        FLOAT inv = 1.0f / f;
        a *= inv; b *= inv; c *= inv; d *= inv;
        return *this;
    }

    D3DXPLANE operator+() const { return *this; }
    // Describes the same points with the normal reversed, so the front and back sides swap and
    // D3DXPlaneDotCoord changes sign.
    D3DXPLANE operator-() const { return D3DXPLANE(-a, -b, -c, -d); }

    D3DXPLANE operator*(FLOAT f) const { return D3DXPLANE(a * f, b * f, c * f, d * f); }
    D3DXPLANE operator/(FLOAT f) const {
        FLOAT inv = 1.0f / f;
        return D3DXPLANE(a * inv, b * inv, c * inv, d * inv);
    }

    friend D3DXPLANE operator*(FLOAT f, CONST D3DXPLANE& p) { return D3DXPLANE(f * p.a, f * p.b, f * p.c, f * p.d); }

    // Compares coefficients, so two scalings of one plane are unequal: (0, 0, 1, -5) does not
    // match (0, 0, 2, -10). Normalise both planes before comparing them as surfaces.
    BOOL operator==(CONST D3DXPLANE& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
    BOOL operator!=(CONST D3DXPLANE& p) const { return a != p.a || b != p.b || c != p.c || d != p.d; }

    FLOAT a, b, c, d;
} D3DXPLANE, *LPD3DXPLANE;

// ---- Colour: floating-point r, g, b, a, usually in [0, 1] -----------------------------

typedef struct D3DXCOLOR {
    D3DXCOLOR() {}
    // From a packed A8R8G8B8 value.
    D3DXCOLOR(DWORD argb) {
        // Maps the byte range 0 to 255 onto 0 to 1.
        const FLOAT scale = 1.0f / 255.0f;
        // The BYTE cast after each shift drops the higher channels, so no masks are needed.
        // 0xFF336699 gives r = 51/255 = 0.2, g = 102/255 = 0.4, b = 153/255 = 0.6 and a = 1.
        r = scale * (FLOAT)(BYTE)(argb >> 16);
        g = scale * (FLOAT)(BYTE)(argb >> 8);
        b = scale * (FLOAT)(BYTE)argb;
        a = scale * (FLOAT)(BYTE)(argb >> 24);
    }
    D3DXCOLOR(CONST FLOAT* f) : r(f[0]), g(f[1]), b(f[2]), a(f[3]) {}
    // Arrays are read in the order r, g, b, a, the order of the fields. That differs from the
    // packed DWORD, where alpha takes the top byte.
    D3DXCOLOR(CONST D3DXFLOAT16* f) { D3DXFloat16To32Array(&r, f, 4); }
    D3DXCOLOR(CONST D3DCOLORVALUE& c) : r(c.r), g(c.g), b(c.b), a(c.a) {}
    D3DXCOLOR(FLOAT fr, FLOAT fg, FLOAT fb, FLOAT fa) : r(fr), g(fg), b(fb), a(fa) {}

    // Packs to A8R8G8B8, each channel clamped to [0, 1] and rounded to the nearest step.
    operator DWORD() const {
        // channel returns at most 0xff, so the shifted parts cannot overlap. The colour (1, 0.5,
        // 0, 1) gives bytes ff, 80, 00 and alpha ff, packed as 0xFFFF8000. A colour built from a
        // packed value returns to that same value, since rounding absorbs the small error of the
        // division by 255.
        return (channel(a) << 24) | (channel(r) << 16) | (channel(g) << 8) | channel(b);
    }

    operator FLOAT*() { return &r; }
    operator CONST FLOAT*() const { return &r; }

    // Reinterprets the four floats in place, which works because D3DCOLORVALUE also holds r, g, b,
    // a as consecutive floats. No copy is made, so writes through the pointer change this colour.
    operator D3DCOLORVALUE*() { return (D3DCOLORVALUE*)&r; }
    operator CONST D3DCOLORVALUE*() const { return (CONST D3DCOLORVALUE*)&r; }

    // Lets a colour be used directly where a D3DCOLORVALUE is expected, such as the Diffuse field
    // of a D3DMATERIAL9. The reference is to this object's own storage.
    operator D3DCOLORVALUE&() { return *(D3DCOLORVALUE*)&r; }
    operator CONST D3DCOLORVALUE&() const { return *(CONST D3DCOLORVALUE*)&r; }

    // The arithmetic does not clamp, so channels may pass 1 or drop below 0 and keep that excess
    // through later steps. Clamping waits until the conversion to DWORD. Alpha is treated like the
    // other channels.
    D3DXCOLOR& operator+=(CONST D3DXCOLOR& c) { r += c.r; g += c.g; b += c.b; a += c.a; return *this; }
    D3DXCOLOR& operator-=(CONST D3DXCOLOR& c) { r -= c.r; g -= c.g; b -= c.b; a -= c.a; return *this; }
    D3DXCOLOR& operator*=(FLOAT f) { r *= f; g *= f; b *= f; a *= f; return *this; }
    D3DXCOLOR& operator/=(FLOAT f) {
        FLOAT inv = 1.0f / f;
        r *= inv; g *= inv; b *= inv; a *= inv;
        return *this;
    }

    D3DXCOLOR operator+() const { return *this; }
    // Flips the sign of all four channels, alpha included, which is not the photographic negative;
    // that is D3DXColorNegative.
    D3DXCOLOR operator-() const { return D3DXCOLOR(-r, -g, -b, -a); }

    D3DXCOLOR operator+(CONST D3DXCOLOR& c) const { return D3DXCOLOR(r + c.r, g + c.g, b + c.b, a + c.a); }
    D3DXCOLOR operator-(CONST D3DXCOLOR& c) const { return D3DXCOLOR(r - c.r, g - c.g, b - c.b, a - c.a); }
    D3DXCOLOR operator*(FLOAT f) const { return D3DXCOLOR(r * f, g * f, b * f, a * f); }
    D3DXCOLOR operator/(FLOAT f) const {
        FLOAT inv = 1.0f / f;
        return D3DXCOLOR(r * inv, g * inv, b * inv, a * inv);
    }

    friend D3DXCOLOR operator*(FLOAT f, CONST D3DXCOLOR& c) { return D3DXCOLOR(f * c.r, f * c.g, f * c.b, f * c.a); }

    BOOL operator==(CONST D3DXCOLOR& c) const { return r == c.r && g == c.g && b == c.b && a == c.a; }
    BOOL operator!=(CONST D3DXCOLOR& c) const { return r != c.r || g != c.g || b != c.b || a != c.a; }

    // The conversions above depend on these four floats staying adjacent and in this order.
    FLOAT r, g, b, a;

private:
    static DWORD channel(FLOAT f) {
        // The range tests come before the cast because a negative float has no valid conversion to
        // an unsigned type, and a value above 1 would spill into the neighbouring channel once
        // shifted. Adding 0.5 turns the cast's truncation into rounding: 0.5 becomes 128.0 and so
        // 128, while 0.2 becomes 51.5 and so 51.
        return f >= 1.0f ? 0xffu : f <= 0.0f ? 0x00u : (DWORD)(f * 255.0f + 0.5f);
    }
} D3DXCOLOR, *LPD3DXCOLOR;

// ---- Inline functions -----------------------------------------------------------------

inline FLOAT D3DXVec2Length(CONST D3DXVECTOR2* pV) { return sqrtf(pV->x * pV->x + pV->y * pV->y); }
// Skips the square root, which suits comparisons: to test for a length within 5, compare this with
// 25.
inline FLOAT D3DXVec2LengthSq(CONST D3DXVECTOR2* pV) { return pV->x * pV->x + pV->y * pV->y; }
inline FLOAT D3DXVec2Dot(CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y;
}
// The z of the 3-D cross product of the two vectors taken in the z = 0 plane.
inline FLOAT D3DXVec2CCW(CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pV2) {
    // Positive when pV2 lies counter-clockwise from pV1 with y pointing up: (1, 0) and (0, 1) give
    // 1, and swapping them gives -1. Parallel vectors give 0. Where y points down, as in pixel
    // coordinates, the visual sense is reversed. The magnitude is twice the area of the triangle
    // the two span.
    return pV1->x * pV2->y - pV1->y * pV2->x;
}
inline D3DXVECTOR2* D3DXVec2Add(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pV2) {
    // Each output component depends on the same component of the inputs alone, so pOut may be pV1
    // or pV2. The other componentwise functions below share this property.
    pOut->x = pV1->x + pV2->x;
    pOut->y = pV1->y + pV2->y;
    return pOut;
}
inline D3DXVECTOR2* D3DXVec2Subtract(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pV2) {
    pOut->x = pV1->x - pV2->x;
    pOut->y = pV1->y - pV2->y;
    return pOut;
}
inline D3DXVECTOR2* D3DXVec2Minimize(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pV2) {
    // Picks per component, so the result can be a vector that is neither input: (1, 5) and (3, 2)
    // give (1, 2). If a component is NaN on either side the comparison fails and pV2's value is
    // taken. Folding points into a running result this way yields the low corner of their bounding
    // box.
    pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
    pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
    return pOut;
}
inline D3DXVECTOR2* D3DXVec2Maximize(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pV2) {
    // The counterpart of D3DXVec2Minimize for the high corner: (1, 5) and (3, 2) give (3, 5). A
    // failed comparison again selects pV2.
    pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
    pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
    return pOut;
}
inline D3DXVECTOR2* D3DXVec2Scale(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV, FLOAT s) {
    pOut->x = pV->x * s;
    pOut->y = pV->y * s;
    return pOut;
}
inline D3DXVECTOR2* D3DXVec2Lerp(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pV2, FLOAT s) {
    // s is not clamped. Going from 2 to 10, s = 0.25 gives 4 and s = 1.5 runs on to 14. At s = 0 a
    // finite input gives exactly pV1, while at s = 1 rounding can leave the result slightly off
    // pV2.
    pOut->x = pV1->x + s * (pV2->x - pV1->x);
    pOut->y = pV1->y + s * (pV2->y - pV1->y);
    return pOut;
}

inline FLOAT D3DXVec3Length(CONST D3DXVECTOR3* pV) { return sqrtf(pV->x * pV->x + pV->y * pV->y + pV->z * pV->z); }
inline FLOAT D3DXVec3LengthSq(CONST D3DXVECTOR3* pV) { return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z; }
// For unit vectors this is the cosine of the angle between them: positive when they point into the
// same half-space, 0 when perpendicular. For other vectors it also carries the product of the
// lengths.
inline FLOAT D3DXVec3Dot(CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z;
}
// Safe when pOut is one of the inputs.
inline D3DXVECTOR3* D3DXVec3Cross(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2) {
    // All three components are computed into a local before anything is stored, because y and z
    // still read the inputs' x. The order of the operands sets the sign: (1, 0, 0) and (0, 1, 0)
    // give (0, 0, 1), and swapped they give (0, 0, -1). Parallel inputs give the zero vector.
    D3DXVECTOR3 v(pV1->y * pV2->z - pV1->z * pV2->y, pV1->z * pV2->x - pV1->x * pV2->z,
                  pV1->x * pV2->y - pV1->y * pV2->x);
    *pOut = v;
    return pOut;
}
inline D3DXVECTOR3* D3DXVec3Add(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2) {
    pOut->x = pV1->x + pV2->x;
    pOut->y = pV1->y + pV2->y;
    pOut->z = pV1->z + pV2->z;
    return pOut;
}
inline D3DXVECTOR3* D3DXVec3Subtract(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2) {
    pOut->x = pV1->x - pV2->x;
    pOut->y = pV1->y - pV2->y;
    pOut->z = pV1->z - pV2->z;
    return pOut;
}
inline D3DXVECTOR3* D3DXVec3Minimize(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2) {
    // To grow a bounding box, keep the low corner as both pOut and pV1 and pass each point as pV2.
    // Start from a real point or a very large value, since a corner starting at zero would hold
    // the box to the origin.
    pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
    pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
    pOut->z = pV1->z < pV2->z ? pV1->z : pV2->z;
    return pOut;
}
inline D3DXVECTOR3* D3DXVec3Maximize(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2) {
    pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
    pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
    pOut->z = pV1->z > pV2->z ? pV1->z : pV2->z;
    return pOut;
}
inline D3DXVECTOR3* D3DXVec3Scale(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV, FLOAT s) {
    pOut->x = pV->x * s;
    pOut->y = pV->y * s;
    pOut->z = pV->z * s;
    return pOut;
}
inline D3DXVECTOR3* D3DXVec3Lerp(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2, FLOAT s) {
    // Moves along the straight chord, so blending two unit directions gives a shorter vector in
    // between: (1, 0, 0) and (0, 1, 0) at s = 0.5 give (0.5, 0.5, 0), of length about 0.707.
    // Normalise the result if it must remain a direction.
    pOut->x = pV1->x + s * (pV2->x - pV1->x);
    pOut->y = pV1->y + s * (pV2->y - pV1->y);
    pOut->z = pV1->z + s * (pV2->z - pV1->z);
    return pOut;
}

inline FLOAT D3DXVec4Length(CONST D3DXVECTOR4* pV) {
    // Counts w like the other components, so a point stored with w = 1 does not give its distance
    // from the origin: (3, 4, 0, 1) has length √26, not 5.
    return sqrtf(pV->x * pV->x + pV->y * pV->y + pV->z * pV->z + pV->w * pV->w);
}
inline FLOAT D3DXVec4LengthSq(CONST D3DXVECTOR4* pV) {
    return pV->x * pV->x + pV->y * pV->y + pV->z * pV->z + pV->w * pV->w;
}
inline FLOAT D3DXVec4Dot(CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2) {
    return pV1->x * pV2->x + pV1->y * pV2->y + pV1->z * pV2->z + pV1->w * pV2->w;
}
inline D3DXVECTOR4* D3DXVec4Add(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2) {
    pOut->x = pV1->x + pV2->x;
    pOut->y = pV1->y + pV2->y;
    pOut->z = pV1->z + pV2->z;
    pOut->w = pV1->w + pV2->w;
    return pOut;
}
inline D3DXVECTOR4* D3DXVec4Subtract(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2) {
    pOut->x = pV1->x - pV2->x;
    pOut->y = pV1->y - pV2->y;
    pOut->z = pV1->z - pV2->z;
    pOut->w = pV1->w - pV2->w;
    return pOut;
}
inline D3DXVECTOR4* D3DXVec4Minimize(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2) {
    pOut->x = pV1->x < pV2->x ? pV1->x : pV2->x;
    pOut->y = pV1->y < pV2->y ? pV1->y : pV2->y;
    pOut->z = pV1->z < pV2->z ? pV1->z : pV2->z;
    pOut->w = pV1->w < pV2->w ? pV1->w : pV2->w;
    return pOut;
}
inline D3DXVECTOR4* D3DXVec4Maximize(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2) {
    pOut->x = pV1->x > pV2->x ? pV1->x : pV2->x;
    pOut->y = pV1->y > pV2->y ? pV1->y : pV2->y;
    pOut->z = pV1->z > pV2->z ? pV1->z : pV2->z;
    pOut->w = pV1->w > pV2->w ? pV1->w : pV2->w;
    return pOut;
}
inline D3DXVECTOR4* D3DXVec4Scale(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV, FLOAT s) {
    // w is scaled too, so for a nonzero s a homogeneous point divides back to where it was. To
    // scale a position, scale x, y and z and leave w.
    pOut->x = pV->x * s;
    pOut->y = pV->y * s;
    pOut->z = pV->z * s;
    pOut->w = pV->w * s;
    return pOut;
}
inline D3DXVECTOR4* D3DXVec4Lerp(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2, FLOAT s) {
    pOut->x = pV1->x + s * (pV2->x - pV1->x);
    pOut->y = pV1->y + s * (pV2->y - pV1->y);
    pOut->z = pV1->z + s * (pV2->z - pV1->z);
    pOut->w = pV1->w + s * (pV2->w - pV1->w);
    return pOut;
}

inline D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* pOut) {
    // Sets 1 where row and column agree, which is at i = 0, 5, 10 and 15, and 0 elsewhere. All
    // sixteen elements are written, so pOut may start uninitialised.
    for (int i = 0; i < 16; ++i) pOut->m[i / 4][i % 4] = i / 4 == i % 4 ? 1.0f : 0.0f;
    return pOut;
}
inline BOOL D3DXMatrixIsIdentity(CONST D3DXMATRIX* pM) {
    // An exact test that stops at the first mismatch; a negative zero off the diagonal still
    // passes. A product of a matrix with its computed inverse can fail it through rounding alone.
    for (int i = 0; i < 16; ++i)
        if (pM->m[i / 4][i % 4] != (i / 4 == i % 4 ? 1.0f : 0.0f)) return FALSE;
    return TRUE;
}

inline FLOAT D3DXQuaternionLength(CONST D3DXQUATERNION* pQ) {
    return sqrtf(pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z + pQ->w * pQ->w);
}
inline FLOAT D3DXQuaternionLengthSq(CONST D3DXQUATERNION* pQ) {
    return pQ->x * pQ->x + pQ->y * pQ->y + pQ->z * pQ->z + pQ->w * pQ->w;
}
inline FLOAT D3DXQuaternionDot(CONST D3DXQUATERNION* pQ1, CONST D3DXQUATERNION* pQ2) {
    // For two unit quaternions this is the cosine of half the angle between the rotations. A
    // negative value means that the pair lies on opposite halves of the sphere, and negating one
    // of them gives the shorter path for a blend.
    return pQ1->x * pQ2->x + pQ1->y * pQ2->y + pQ1->z * pQ2->z + pQ1->w * pQ2->w;
}
inline D3DXQUATERNION* D3DXQuaternionIdentity(D3DXQUATERNION* pOut) {
    pOut->x = pOut->y = pOut->z = 0.0f;
    pOut->w = 1.0f;
    return pOut;
}
inline BOOL D3DXQuaternionIsIdentity(CONST D3DXQUATERNION* pQ) {
    // Exact, and true for (0, 0, 0, 1) but not for (0, 0, 0, -1), though that too leaves vectors
    // unturned.
    return pQ->x == 0.0f && pQ->y == 0.0f && pQ->z == 0.0f && pQ->w == 1.0f;
}
inline D3DXQUATERNION* D3DXQuaternionConjugate(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ) {
    // Reversing the vector part reverses the axis, which undoes the rotation when pQ has length 1.
    // For any other nonzero length the inverse also needs a division by the squared length, as
    // D3DXQuaternionInverse provides.
    pOut->x = -pQ->x;
    pOut->y = -pQ->y;
    pOut->z = -pQ->z;
    pOut->w = pQ->w;
    return pOut;
}

inline FLOAT D3DXPlaneDot(CONST D3DXPLANE* pP, CONST D3DXVECTOR4* pV) {
    // The general form of the two functions below: with w = 1 it matches D3DXPlaneDotCoord, and
    // with w = 0 it matches D3DXPlaneDotNormal.
    return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d * pV->w;
}
// The plane's equation at a point (w = 1): its signed distance when the normal has length 1.
inline FLOAT D3DXPlaneDotCoord(CONST D3DXPLANE* pP, CONST D3DXVECTOR3* pV) {
    // For the plane (0, 0, 1, -5) and the point (0, 0, 7) the result is 7 - 5 = 2: two units out
    // on the side the normal faces. A negative result is behind the plane, and 0 is on it.
    return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z + pP->d;
}
inline FLOAT D3DXPlaneDotNormal(CONST D3DXPLANE* pP, CONST D3DXVECTOR3* pV) {
    // Leaves out d, because a direction has no position. The result is 0 when the direction runs
    // parallel to the plane, which is the case to rule out before dividing by it in a ray test.
    return pP->a * pV->x + pP->b * pV->y + pP->c * pV->z;
}
inline D3DXPLANE* D3DXPlaneScale(D3DXPLANE* pOut, CONST D3DXPLANE* pP, FLOAT s) {
    // d has to scale with the normal, or the plane would move. With s set to 1 over the normal's
    // length, this normalises the plane.
    pOut->a = pP->a * s;
    pOut->b = pP->b * s;
    pOut->c = pP->c * s;
    pOut->d = pP->d * s;
    return pOut;
}

// 1 - each colour channel; alpha is kept.
inline D3DXCOLOR* D3DXColorNegative(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC) {
    // No clamping takes place, so a channel of 1.5 becomes -0.5. Because alpha is copied
    // unchanged, an opaque colour stays opaque.
    pOut->r = 1.0f - pC->r;
    pOut->g = 1.0f - pC->g;
    pOut->b = 1.0f - pC->b;
    pOut->a = pC->a;
    return pOut;
}
inline D3DXCOLOR* D3DXColorAdd(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC1, CONST D3DXCOLOR* pC2) {
    pOut->r = pC1->r + pC2->r;
    pOut->g = pC1->g + pC2->g;
    pOut->b = pC1->b + pC2->b;
    pOut->a = pC1->a + pC2->a;
    return pOut;
}
inline D3DXCOLOR* D3DXColorSubtract(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC1, CONST D3DXCOLOR* pC2) {
    // Alpha is subtracted like the rest, so the difference of two opaque colours has alpha 0. Set
    // alpha afterwards if the result is to be drawn with blending.
    pOut->r = pC1->r - pC2->r;
    pOut->g = pC1->g - pC2->g;
    pOut->b = pC1->b - pC2->b;
    pOut->a = pC1->a - pC2->a;
    return pOut;
}
inline D3DXCOLOR* D3DXColorScale(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC, FLOAT s) {
    pOut->r = pC->r * s;
    pOut->g = pC->g * s;
    pOut->b = pC->b * s;
    pOut->a = pC->a * s;
    return pOut;
}
inline D3DXCOLOR* D3DXColorModulate(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC1, CONST D3DXCOLOR* pC2) {
    // Multiplies channel by channel, as when tinting a texel by a light. White with alpha 1 leaves
    // the other colour unchanged, and two alphas of 0.5 combine to 0.25.
    pOut->r = pC1->r * pC2->r;
    pOut->g = pC1->g * pC2->g;
    pOut->b = pC1->b * pC2->b;
    pOut->a = pC1->a * pC2->a;
    return pOut;
}
inline D3DXCOLOR* D3DXColorLerp(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC1, CONST D3DXCOLOR* pC2, FLOAT s) {
    pOut->r = pC1->r + s * (pC2->r - pC1->r);
    pOut->g = pC1->g + s * (pC2->g - pC1->g);
    pOut->b = pC1->b + s * (pC2->b - pC1->b);
    pOut->a = pC1->a + s * (pC2->a - pC1->a);
    return pOut;
}

// ---- Exported functions ---------------------------------------------------------------
// Each returns pOut, and each may be given an output that is also one of its inputs.

extern "C" {

D3DXVECTOR2* WINAPI D3DXVec2Normalize(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV);
// A cubic from pV1 at s = 0 to pV2 at s = 1, leaving along pT1 and arriving along pT2. Giving
// neighbouring segments the same tangent at their shared point makes the joined curve smooth.
D3DXVECTOR2* WINAPI D3DXVec2Hermite(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pT1,
                                    CONST D3DXVECTOR2* pV2, CONST D3DXVECTOR2* pT2, FLOAT s);
// The curve runs between the middle points, from pV1 at s = 0 to pV2 at s = 1; pV0 and pV3 just
// shape the tangents. To follow a path, advance all four points by one for each new segment.
D3DXVECTOR2* WINAPI D3DXVec2CatmullRom(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV0, CONST D3DXVECTOR2* pV1,
                                       CONST D3DXVECTOR2* pV2, CONST D3DXVECTOR2* pV3, FLOAT s);
// Computes pV1 + f (pV2 - pV1) + g (pV3 - pV1). The result lies inside the triangle when f and g
// are not negative and f + g is at most 1.
D3DXVECTOR2* WINAPI D3DXVec2BaryCentric(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV1, CONST D3DXVECTOR2* pV2,
                                        CONST D3DXVECTOR2* pV3, FLOAT f, FLOAT g);
// Takes the input as (x, y, 0, 1) and returns all four components without dividing by w. The Coord
// form divides by w and so suits projections, while the Normal form takes w as 0, so translation
// has no effect.
D3DXVECTOR4* WINAPI D3DXVec2Transform(D3DXVECTOR4* pOut, CONST D3DXVECTOR2* pV, CONST D3DXMATRIX* pM);
D3DXVECTOR2* WINAPI D3DXVec2TransformCoord(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV, CONST D3DXMATRIX* pM);
D3DXVECTOR2* WINAPI D3DXVec2TransformNormal(D3DXVECTOR2* pOut, CONST D3DXVECTOR2* pV, CONST D3DXMATRIX* pM);
// The array forms step through memory by the strides, in bytes, so that the vectors may sit
// inside larger vertex records.
D3DXVECTOR4* WINAPI D3DXVec2TransformArray(D3DXVECTOR4* pOut, UINT OutStride, CONST D3DXVECTOR2* pV, UINT VStride,
                                           CONST D3DXMATRIX* pM, UINT n);
// n counts vectors, while both strides count bytes. For tightly packed input, pass
// sizeof(D3DXVECTOR2) as the stride.
D3DXVECTOR2* WINAPI D3DXVec2TransformCoordArray(D3DXVECTOR2* pOut, UINT OutStride, CONST D3DXVECTOR2* pV,
                                                UINT VStride, CONST D3DXMATRIX* pM, UINT n);
D3DXVECTOR2* WINAPI D3DXVec2TransformNormalArray(D3DXVECTOR2* pOut, UINT OutStride, CONST D3DXVECTOR2* pV,
                                                 UINT VStride, CONST D3DXMATRIX* pM, UINT n);

D3DXVECTOR3* WINAPI D3DXVec3Normalize(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV);
D3DXVECTOR3* WINAPI D3DXVec3Hermite(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pT1,
                                    CONST D3DXVECTOR3* pV2, CONST D3DXVECTOR3* pT2, FLOAT s);
D3DXVECTOR3* WINAPI D3DXVec3CatmullRom(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV0, CONST D3DXVECTOR3* pV1,
                                       CONST D3DXVECTOR3* pV2, CONST D3DXVECTOR3* pV3, FLOAT s);
D3DXVECTOR3* WINAPI D3DXVec3BaryCentric(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2,
                                        CONST D3DXVECTOR3* pV3, FLOAT f, FLOAT g);
D3DXVECTOR4* WINAPI D3DXVec3Transform(D3DXVECTOR4* pOut, CONST D3DXVECTOR3* pV, CONST D3DXMATRIX* pM);
D3DXVECTOR3* WINAPI D3DXVec3TransformCoord(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV, CONST D3DXMATRIX* pM);
// Uses the upper 3 × 3 part of the matrix and does not renormalise. To carry surface normals
// through a non-uniform scale, pass the inverse transpose of the matrix that moves the points.
D3DXVECTOR3* WINAPI D3DXVec3TransformNormal(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV, CONST D3DXMATRIX* pM);
D3DXVECTOR4* WINAPI D3DXVec3TransformArray(D3DXVECTOR4* pOut, UINT OutStride, CONST D3DXVECTOR3* pV, UINT VStride,
                                           CONST D3DXMATRIX* pM, UINT n);
D3DXVECTOR3* WINAPI D3DXVec3TransformCoordArray(D3DXVECTOR3* pOut, UINT OutStride, CONST D3DXVECTOR3* pV,
                                                UINT VStride, CONST D3DXMATRIX* pM, UINT n);
D3DXVECTOR3* WINAPI D3DXVec3TransformNormalArray(D3DXVECTOR3* pOut, UINT OutStride, CONST D3DXVECTOR3* pV,
                                                 UINT VStride, CONST D3DXMATRIX* pM, UINT n);
// Object space to the viewport (x, y in pixels, z from MinZ to MaxZ) and back; a NULL matrix
// is the identity. Unproject returns NULL when world * view * projection has no inverse.
D3DXVECTOR3* WINAPI D3DXVec3Project(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV, CONST D3DVIEWPORT9* pViewport,
                                    CONST D3DXMATRIX* pProjection, CONST D3DXMATRIX* pView, CONST D3DXMATRIX* pWorld);
D3DXVECTOR3* WINAPI D3DXVec3Unproject(D3DXVECTOR3* pOut, CONST D3DXVECTOR3* pV, CONST D3DVIEWPORT9* pViewport,
                                      CONST D3DXMATRIX* pProjection, CONST D3DXMATRIX* pView,
                                      CONST D3DXMATRIX* pWorld);
D3DXVECTOR3* WINAPI D3DXVec3ProjectArray(D3DXVECTOR3* pOut, UINT OutStride, CONST D3DXVECTOR3* pV, UINT VStride,
                                         CONST D3DVIEWPORT9* pViewport, CONST D3DXMATRIX* pProjection,
                                         CONST D3DXMATRIX* pView, CONST D3DXMATRIX* pWorld, UINT n);
D3DXVECTOR3* WINAPI D3DXVec3UnprojectArray(D3DXVECTOR3* pOut, UINT OutStride, CONST D3DXVECTOR3* pV, UINT VStride,
                                           CONST D3DVIEWPORT9* pViewport, CONST D3DXMATRIX* pProjection,
                                           CONST D3DXMATRIX* pView, CONST D3DXMATRIX* pWorld, UINT n);

// In four dimensions it takes three vectors to fix a perpendicular, hence the third input. Inputs
// that are linearly dependent give the zero vector.
D3DXVECTOR4* WINAPI D3DXVec4Cross(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2,
                                  CONST D3DXVECTOR4* pV3);
D3DXVECTOR4* WINAPI D3DXVec4Normalize(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV);
D3DXVECTOR4* WINAPI D3DXVec4Hermite(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pT1,
                                    CONST D3DXVECTOR4* pV2, CONST D3DXVECTOR4* pT2, FLOAT s);
D3DXVECTOR4* WINAPI D3DXVec4CatmullRom(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV0, CONST D3DXVECTOR4* pV1,
                                       CONST D3DXVECTOR4* pV2, CONST D3DXVECTOR4* pV3, FLOAT s);
D3DXVECTOR4* WINAPI D3DXVec4BaryCentric(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV1, CONST D3DXVECTOR4* pV2,
                                        CONST D3DXVECTOR4* pV3, FLOAT f, FLOAT g);
D3DXVECTOR4* WINAPI D3DXVec4Transform(D3DXVECTOR4* pOut, CONST D3DXVECTOR4* pV, CONST D3DXMATRIX* pM);
D3DXVECTOR4* WINAPI D3DXVec4TransformArray(D3DXVECTOR4* pOut, UINT OutStride, CONST D3DXVECTOR4* pV, UINT VStride,
                                           CONST D3DXMATRIX* pM, UINT n);

FLOAT WINAPI D3DXMatrixDeterminant(CONST D3DXMATRIX* pM);
D3DXMATRIX* WINAPI D3DXMatrixTranspose(D3DXMATRIX* pOut, CONST D3DXMATRIX* pM);
// Gives the transpose of pM1 × pM2 in one call, handy for vertex shader constants when the shader
// expects one matrix column per register.
D3DXMATRIX* WINAPI D3DXMatrixMultiplyTranspose(D3DXMATRIX* pOut, CONST D3DXMATRIX* pM1, CONST D3DXMATRIX* pM2);
// NULL, with pOut untouched, when pM has no inverse. pDeterminant may be NULL.
D3DXMATRIX* WINAPI D3DXMatrixInverse(D3DXMATRIX* pOut, FLOAT* pDeterminant, CONST D3DXMATRIX* pM);
D3DXMATRIX* WINAPI D3DXMatrixScaling(D3DXMATRIX* pOut, FLOAT sx, FLOAT sy, FLOAT sz);
D3DXMATRIX* WINAPI D3DXMatrixTranslation(D3DXMATRIX* pOut, FLOAT x, FLOAT y, FLOAT z);
// Angles are in radians. In the row-vector convention a positive quarter turn about x takes +y to
// +z, about y takes +z to +x, and about z takes +x to +y.
D3DXMATRIX* WINAPI D3DXMatrixRotationX(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationY(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationZ(D3DXMATRIX* pOut, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationAxis(D3DXMATRIX* pOut, CONST D3DXVECTOR3* pV, FLOAT Angle);
D3DXMATRIX* WINAPI D3DXMatrixRotationQuaternion(D3DXMATRIX* pOut, CONST D3DXQUATERNION* pQ);
// The parameters are not in the order of application: roll about z comes first, then pitch about
// x, then yaw about y.
D3DXMATRIX* WINAPI D3DXMatrixRotationYawPitchRoll(D3DXMATRIX* pOut, FLOAT Yaw, FLOAT Pitch, FLOAT Roll);
// Builds a view matrix, from world space to camera space. In the RH form the camera looks along
// -z, in the LH form along +z, so it must be paired with a projection of the same handedness. pEye
// and pAt must differ, and pUp must not be parallel to the line of sight.
D3DXMATRIX* WINAPI D3DXMatrixLookAtRH(D3DXMATRIX* pOut, CONST D3DXVECTOR3* pEye, CONST D3DXVECTOR3* pAt,
                                      CONST D3DXVECTOR3* pUp);
D3DXMATRIX* WINAPI D3DXMatrixLookAtLH(D3DXMATRIX* pOut, CONST D3DXVECTOR3* pEye, CONST D3DXVECTOR3* pAt,
                                      CONST D3DXVECTOR3* pUp);
// w and h are the size of the view volume at the near plane, not in pixels. Depth maps to 0 at zn
// and 1 at zf, so zn must be positive and different from zf.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
// fovy is the full vertical angle in radians, and Aspect is width over height. Moving zn closer to
// 0 costs far more depth precision than moving zf away.
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovRH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveFovLH(D3DXMATRIX* pOut, FLOAT fovy, FLOAT Aspect, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                    FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixPerspectiveOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t,
                                                    FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoRH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoLH(D3DXMATRIX* pOut, FLOAT w, FLOAT h, FLOAT zn, FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterRH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf);
D3DXMATRIX* WINAPI D3DXMatrixOrthoOffCenterLH(D3DXMATRIX* pOut, FLOAT l, FLOAT r, FLOAT b, FLOAT t, FLOAT zn,
                                              FLOAT zf);
// Scale, rotation and translation of a matrix built from them; D3DERR_INVALIDCALL when a
// scale is zero.
HRESULT WINAPI D3DXMatrixDecompose(D3DXVECTOR3* pOutScale, D3DXQUATERNION* pOutRotation,
                                   D3DXVECTOR3* pOutTranslation, CONST D3DXMATRIX* pM);
// Scaling (oriented by pScalingRotation) about pScalingCenter, then rotation about
// pRotationCenter, then translation. Any argument but pOut may be NULL, for none.
D3DXMATRIX* WINAPI D3DXMatrixTransformation(D3DXMATRIX* pOut, CONST D3DXVECTOR3* pScalingCenter,
                                            CONST D3DXQUATERNION* pScalingRotation, CONST D3DXVECTOR3* pScaling,
                                            CONST D3DXVECTOR3* pRotationCenter, CONST D3DXQUATERNION* pRotation,
                                            CONST D3DXVECTOR3* pTranslation);
// The planar version takes its two rotations as angles in radians about z, where the 3-D version
// takes quaternions.
D3DXMATRIX* WINAPI D3DXMatrixTransformation2D(D3DXMATRIX* pOut, CONST D3DXVECTOR2* pScalingCenter,
                                              FLOAT ScalingRotation, CONST D3DXVECTOR2* pScaling,
                                              CONST D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                              CONST D3DXVECTOR2* pTranslation);
// Uniform scaling, then rotation about pRotationCenter, then translation.
D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation(D3DXMATRIX* pOut, FLOAT Scaling, CONST D3DXVECTOR3* pRotationCenter,
                                                  CONST D3DXQUATERNION* pRotation, CONST D3DXVECTOR3* pTranslation);
D3DXMATRIX* WINAPI D3DXMatrixAffineTransformation2D(D3DXMATRIX* pOut, FLOAT Scaling,
                                                    CONST D3DXVECTOR2* pRotationCenter, FLOAT Rotation,
                                                    CONST D3DXVECTOR2* pTranslation);
// Flattens geometry onto pPlane along the rays from pLight (a point when w = 1, a direction
// when w = 0).
D3DXMATRIX* WINAPI D3DXMatrixShadow(D3DXMATRIX* pOut, CONST D3DXVECTOR4* pLight, CONST D3DXPLANE* pPlane);
// A reflection reverses handedness, so triangles drawn through it change winding, and the cull
// mode has to be switched to match.
D3DXMATRIX* WINAPI D3DXMatrixReflect(D3DXMATRIX* pOut, CONST D3DXPLANE* pPlane);

void WINAPI D3DXQuaternionToAxisAngle(CONST D3DXQUATERNION* pQ, D3DXVECTOR3* pAxis, FLOAT* pAngle);
// Expects a pure rotation. Take scaling out of the matrix first, for example with
// D3DXMatrixDecompose, or the result does not represent its rotation.
D3DXQUATERNION* WINAPI D3DXQuaternionRotationMatrix(D3DXQUATERNION* pOut, CONST D3DXMATRIX* pM);
D3DXQUATERNION* WINAPI D3DXQuaternionRotationAxis(D3DXQUATERNION* pOut, CONST D3DXVECTOR3* pV, FLOAT Angle);
D3DXQUATERNION* WINAPI D3DXQuaternionRotationYawPitchRoll(D3DXQUATERNION* pOut, FLOAT Yaw, FLOAT Pitch,
                                                          FLOAT Roll);
D3DXQUATERNION* WINAPI D3DXQuaternionNormalize(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ);
D3DXQUATERNION* WINAPI D3DXQuaternionInverse(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ);
// Turns at a constant rate from pQ1 at t = 0 to pQ2 at t = 1, for unit inputs. A componentwise
// blend would change speed along the way.
D3DXQUATERNION* WINAPI D3DXQuaternionSlerp(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ1,
                                           CONST D3DXQUATERNION* pQ2, FLOAT t);
// Ln of a unit quaternion, and Exp of a pure one (w = 0): the inverse pair of each other.
D3DXQUATERNION* WINAPI D3DXQuaternionLn(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ);
D3DXQUATERNION* WINAPI D3DXQuaternionExp(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ);
// Expects pA, pB and pC from D3DXQuaternionSquadSetup, with pC standing in for the second key.
// Pass that output rather than the original Q2, since the setup may flip its sign to keep to the
// shorter path.
D3DXQUATERNION* WINAPI D3DXQuaternionSquad(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ1,
                                           CONST D3DXQUATERNION* pA, CONST D3DXQUATERNION* pB,
                                           CONST D3DXQUATERNION* pC, FLOAT t);
// The inner points A, B and C for D3DXQuaternionSquad between keys Q1 and Q2, with Q0 and Q3
// their neighbours.
void WINAPI D3DXQuaternionSquadSetup(D3DXQUATERNION* pAOut, D3DXQUATERNION* pBOut, D3DXQUATERNION* pCOut,
                                     CONST D3DXQUATERNION* pQ0, CONST D3DXQUATERNION* pQ1,
                                     CONST D3DXQUATERNION* pQ2, CONST D3DXQUATERNION* pQ3);
D3DXQUATERNION* WINAPI D3DXQuaternionBaryCentric(D3DXQUATERNION* pOut, CONST D3DXQUATERNION* pQ1,
                                                 CONST D3DXQUATERNION* pQ2, CONST D3DXQUATERNION* pQ3, FLOAT f,
                                                 FLOAT g);

// Divides all four coefficients by the length of the normal, after which D3DXPlaneDotCoord gives
// true distances. (0, 0, 2, -10) becomes (0, 0, 1, -5).
D3DXPLANE* WINAPI D3DXPlaneNormalize(D3DXPLANE* pOut, CONST D3DXPLANE* pP);
// NULL when the line through pV1 and pV2 is parallel to the plane.
D3DXVECTOR3* WINAPI D3DXPlaneIntersectLine(D3DXVECTOR3* pOut, CONST D3DXPLANE* pP, CONST D3DXVECTOR3* pV1,
                                           CONST D3DXVECTOR3* pV2);
// The normal is used as given, so the plane has a unit normal just when pNormal has length 1.
D3DXPLANE* WINAPI D3DXPlaneFromPointNormal(D3DXPLANE* pOut, CONST D3DXVECTOR3* pPoint, CONST D3DXVECTOR3* pNormal);
// The order of the points decides which way the normal faces; swapping two of them flips it.
// Points on one line determine no plane.
D3DXPLANE* WINAPI D3DXPlaneFromPoints(D3DXPLANE* pOut, CONST D3DXVECTOR3* pV1, CONST D3DXVECTOR3* pV2,
                                      CONST D3DXVECTOR3* pV3);
// pM is the inverse transpose of the matrix that moves the points.
D3DXPLANE* WINAPI D3DXPlaneTransform(D3DXPLANE* pOut, CONST D3DXPLANE* pP, CONST D3DXMATRIX* pM);
D3DXPLANE* WINAPI D3DXPlaneTransformArray(D3DXPLANE* pOut, UINT OutStride, CONST D3DXPLANE* pP, UINT PStride,
                                          CONST D3DXMATRIX* pM, UINT n);

// s = 0 gives a grey of the same luminance, s = 1 leaves the colour as it is, and larger values
// exaggerate it.
D3DXCOLOR* WINAPI D3DXColorAdjustSaturation(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC, FLOAT s);
D3DXCOLOR* WINAPI D3DXColorAdjustContrast(D3DXCOLOR* pOut, CONST D3DXCOLOR* pC, FLOAT c);

// The Fresnel reflectance of unpolarised light at a surface of the given refraction index.
FLOAT WINAPI D3DXFresnelTerm(FLOAT CosTheta, FLOAT RefractionIndex);

// ---- Spherical harmonics ---------------------------------------------------------------
// Order n has n² coefficients, that of Y(l, m) at l² + l + m; the basis is the real one with
// the Condon-Shortley phase (Y(1, -1) = -0.4886 y, Y(1, 0) = 0.4886 z, Y(1, 1) = -0.4886 x).

#define D3DXSH_MINORDER 2
// Buffers are sized by the square of the order, so this maximum means 36 floats per channel. At
// order 3 there are 9 coefficients, and Y(2, -1) sits at index 4 + 2 - 1 = 5.
#define D3DXSH_MAXORDER 6

// The basis functions at the direction pDir, which must have length 1.
FLOAT* WINAPI D3DXSHEvalDirection(FLOAT* pOut, UINT Order, CONST D3DXVECTOR3* pDir);
// Works on Order × Order floats in each array, so both inputs must have been made with at least
// this order.
FLOAT* WINAPI D3DXSHAdd(FLOAT* pOut, UINT Order, CONST FLOAT* pA, CONST FLOAT* pB);
FLOAT* WINAPI D3DXSHScale(FLOAT* pOut, UINT Order, CONST FLOAT* pIn, CONST FLOAT Scale);
// Because the basis is orthonormal, this sum of products equals the integral over the sphere of
// the two functions multiplied, which is how light is combined with a transfer function.
FLOAT WINAPI D3DXSHDot(UINT Order, CONST FLOAT* pA, CONST FLOAT* pB);
// The function turned by Angle about z: the coefficients of a direction become those of the
// direction as D3DXMatrixRotationZ(Angle) turns it.
FLOAT* WINAPI D3DXSHRotateZ(FLOAT* pOut, UINT Order, FLOAT Angle, CONST FLOAT* pIn);
// A directional light of the colour given (pGOut and pBOut may be NULL), scaled so that a
// diffuse surface of albedo 1 facing it sends out a radiance of that colour.
HRESULT WINAPI D3DXSHEvalDirectionalLight(UINT Order, CONST D3DXVECTOR3* pDir, FLOAT RIntensity, FLOAT GIntensity,
                                          FLOAT BIntensity, FLOAT* pROut, FLOAT* pGOut, FLOAT* pBOut);

}  // extern "C"

// ---- Matrix stacks -------------------------------------------------------------------
// A stack of matrices whose top is the current one; it starts with one identity matrix.
// The plain forms multiply on the right (about the world's origin: top = top × M), the
// Local forms on the left (about the object's own: top = M × top). Pop leaves the last
// matrix in place, so GetTop always has one to give.

DEFINE_GUID(IID_ID3DXMatrixStack, 0xc7885ba7, 0xf990, 0x4fe7, 0x92, 0x2d, 0x85, 0x15, 0xe4, 0x77, 0xdd, 0x85);

// A COM interface, so the order and signatures of these methods fix the virtual table. Inserting
// or reordering one would break callers already compiled against it.
struct ID3DXMatrixStack : public IUnknown {
    virtual HRESULT Pop() = 0;
    // Copies the current top, so work continues from the same transform, and a matching Pop brings
    // back the parent's matrix. Walking a hierarchy takes one Push before a child and one Pop
    // after it.
    virtual HRESULT Push() = 0;
    virtual HRESULT LoadIdentity() = 0;
    virtual HRESULT LoadMatrix(CONST D3DXMATRIX* pM) = 0;
    // The side matters. With a top that translates x by 5, Scale(2, 2, 2) sends the origin to 5
    // and then to 10, while ScaleLocal(2, 2, 2) scales first and leaves it at 5.
    virtual HRESULT MultMatrix(CONST D3DXMATRIX* pM) = 0;
    virtual HRESULT MultMatrixLocal(CONST D3DXMATRIX* pM) = 0;
    virtual HRESULT RotateAxis(CONST D3DXVECTOR3* pV, FLOAT Angle) = 0;
    virtual HRESULT RotateAxisLocal(CONST D3DXVECTOR3* pV, FLOAT Angle) = 0;
    virtual HRESULT RotateYawPitchRoll(FLOAT Yaw, FLOAT Pitch, FLOAT Roll) = 0;
    virtual HRESULT RotateYawPitchRollLocal(FLOAT Yaw, FLOAT Pitch, FLOAT Roll) = 0;
    virtual HRESULT Scale(FLOAT x, FLOAT y, FLOAT z) = 0;
    virtual HRESULT ScaleLocal(FLOAT x, FLOAT y, FLOAT z) = 0;
    virtual HRESULT Translate(FLOAT x, FLOAT y, FLOAT z) = 0;
    virtual HRESULT TranslateLocal(FLOAT x, FLOAT y, FLOAT z) = 0;
    // Returns a pointer to the stack's own matrix, which the caller must not free. Fetch it again
    // after a Push or Pop, as the current matrix may then be a different one.
    virtual D3DXMATRIX* GetTop() = 0;

protected:
    // Protected and non-virtual, so delete on an interface pointer does not compile. Callers give
    // up their reference with Release instead.
    ~ID3DXMatrixStack() = default;
};
typedef ID3DXMatrixStack* LPD3DXMATRIXSTACK;

// Flags is reserved: pass 0.
extern "C" HRESULT WINAPI D3DXCreateMatrixStack(DWORD Flags, LPD3DXMATRIXSTACK* ppStack);

// ---- End of matrix stacks ------------------------------------------------------------
