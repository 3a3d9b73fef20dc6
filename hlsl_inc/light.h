/*
 * Multiplies the included constant by SCALE, which the including shader must supply.
 */
#include "detail.h"
float4 light() { return detail() * SCALE; }
