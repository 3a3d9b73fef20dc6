#include "light.h"
float4 main() : COLOR { return light(); }
