// D3DX's spherical harmonics: the basis at a direction, sums, scales, dot products and turns
// about z of coefficient vectors.
//
// The basis is the real one with the Condon-Shortley phase. The associated Legendre values
// come from the usual recurrences in double precision; only the results are single.
#include <d3dx9.h>

#include <cmath>
#include <vector>

#include "journal.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

UINT coefficients(UINT order) { return order * order; }

// P(l, m) at z for every 0 <= m <= l < order, with (1 - z²)^(m/2) taken as `sine`^m and the
// (-1)^m phase included; the value for (l, m) is at l * order + m.
std::vector<double> legendre(UINT order, double z, double sine) {
    std::vector<double> p(size_t(order) * order, 0.0);
    double diagonal = 1.0;  // P(m, m)
    for (UINT m = 0; m < order; ++m) {
        p[size_t(m) * order + m] = diagonal;
        if (m + 1 < order) p[size_t(m + 1) * order + m] = z * (2.0 * m + 1.0) * diagonal;
        for (UINT l = m + 2; l < order; ++l)
            p[size_t(l) * order + m] = ((2.0 * l - 1.0) * z * p[size_t(l - 1) * order + m] -
                                        (l + m - 1.0) * p[size_t(l - 2) * order + m]) /
                                       double(l - m);
        diagonal *= -(2.0 * m + 1.0) * sine;
    }
    return p;
}

// sqrt((2l + 1) / 4π × (l - m)! / (l + m)!)
double normalisation(UINT l, UINT m) {
    double ratio = 1.0;
    for (UINT k = l - m + 1; k <= l + m; ++k) ratio /= double(k);
    return std::sqrt((2.0 * l + 1.0) / (4.0 * kPi) * ratio);
}

}  // namespace

extern "C" FLOAT* WINAPI D3DXSHEvalDirection(FLOAT* pOut, UINT Order, CONST D3DXVECTOR3* pDir) {
    journal::Call call("D3DXSHEvalDirection");
    call.arg(Order);
    if (!pOut || !pDir) return NULL;
    const double x = pDir->x, y = pDir->y, z = pDir->z;
    const double sine = std::sqrt(x * x + y * y);
    const double phi = std::atan2(y, x);
    const std::vector<double> p = legendre(Order, z, sine);
    for (UINT l = 0; l < Order; ++l) {
        pOut[l * l + l] = FLOAT(normalisation(l, 0) * p[size_t(l) * Order]);
        for (UINT m = 1; m <= l; ++m) {
            const double k = std::sqrt(2.0) * normalisation(l, m) * p[size_t(l) * Order + m];
            pOut[l * l + l + m] = FLOAT(k * std::cos(m * phi));
            pOut[l * l + l - m] = FLOAT(k * std::sin(m * phi));
        }
    }
    return pOut;
}

extern "C" FLOAT* WINAPI D3DXSHAdd(FLOAT* pOut, UINT Order, CONST FLOAT* pA, CONST FLOAT* pB) {
    journal::Call call("D3DXSHAdd");
    call.arg(Order);
    if (!pOut || !pA || !pB) return NULL;
    for (UINT i = 0; i < coefficients(Order); ++i) pOut[i] = pA[i] + pB[i];
    return pOut;
}

extern "C" FLOAT* WINAPI D3DXSHScale(FLOAT* pOut, UINT Order, CONST FLOAT* pIn, CONST FLOAT Scale) {
    journal::Call call("D3DXSHScale");
    call.arg(Order).arg(Scale);
    if (!pOut || !pIn) return NULL;
    for (UINT i = 0; i < coefficients(Order); ++i) pOut[i] = pIn[i] * Scale;
    return pOut;
}

extern "C" FLOAT WINAPI D3DXSHDot(UINT Order, CONST FLOAT* pA, CONST FLOAT* pB) {
    journal::Call call("D3DXSHDot");
    call.arg(Order);
    if (!pA || !pB) return 0.0f;
    FLOAT sum = 0.0f;
    for (UINT i = 0; i < coefficients(Order); ++i) sum += pA[i] * pB[i];
    return sum;
}

// Band by band, the cos(mφ) and sin(mφ) terms of each m turn into each other; m = 0 stays.
extern "C" FLOAT* WINAPI D3DXSHRotateZ(FLOAT* pOut, UINT Order, FLOAT Angle, CONST FLOAT* pIn) {
    journal::Call call("D3DXSHRotateZ");
    call.arg(Order).arg(Angle);
    if (!pOut || !pIn) return NULL;
    std::vector<FLOAT> in(pIn, pIn + coefficients(Order));  // pOut may be pIn
    for (UINT l = 0; l < Order; ++l) {
        const UINT centre = l * l + l;
        pOut[centre] = in[centre];
        for (UINT m = 1; m <= l; ++m) {
            const FLOAT c = cosf(FLOAT(m) * Angle), s = sinf(FLOAT(m) * Angle);
            const FLOAT cosine_term = in[centre + m], sine_term = in[centre - m];
            pOut[centre + m] = c * cosine_term - s * sine_term;
            pOut[centre - m] = s * cosine_term + c * sine_term;
        }
    }
    return pOut;
}

// The light's coefficients are its colour times the basis at its direction, scaled so that a
// diffuse surface of albedo 1 facing the light sends out a radiance of the colour: with the
// clamped cosine's band weights A(l) (π, 2π/3, π/4, 0, -π/24, 0), the exit radiance is
// k Σ A(l) (2l + 1) / 4π², and k makes that 1.
extern "C" HRESULT WINAPI D3DXSHEvalDirectionalLight(UINT Order, CONST D3DXVECTOR3* pDir, FLOAT RIntensity,
                                                     FLOAT GIntensity, FLOAT BIntensity, FLOAT* pROut,
                                                     FLOAT* pGOut, FLOAT* pBOut) {
    journal::Call call("D3DXSHEvalDirectionalLight");
    call.arg(Order).arg(RIntensity).arg(GIntensity).arg(BIntensity);
    if (HRESULT fault; journal::inject("D3DXSHEvalDirectionalLight", &fault)) return call.ret(fault);
    if (!pDir || !pROut || Order == 0 || Order > D3DXSH_MAXORDER) return call.ret(D3DERR_INVALIDCALL);
    static const double kBandWeight[D3DXSH_MAXORDER] = {kPi, 2.0 * kPi / 3.0, kPi / 4.0, 0.0, -kPi / 24.0, 0.0};
    double sum = 0.0;
    for (UINT l = 0; l < Order; ++l) sum += kBandWeight[l] * (2.0 * l + 1.0);
    const double k = 4.0 * kPi * kPi / sum;
    FLOAT basis[D3DXSH_MAXORDER * D3DXSH_MAXORDER];
    {
        journal::Quiet quiet;
        D3DXSHEvalDirection(basis, Order, pDir);
    }
    FLOAT* outs[3] = {pROut, pGOut, pBOut};
    const FLOAT intensities[3] = {RIntensity, GIntensity, BIntensity};
    for (int c = 0; c < 3; ++c) {
        if (!outs[c]) continue;
        for (UINT i = 0; i < coefficients(Order); ++i) outs[c][i] = FLOAT(k * intensities[c] * basis[i]);
    }
    return call.ret(D3D_OK);
}
