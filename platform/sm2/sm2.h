// Shader Model 2.0 bytecode: everything that knows the Direct3D 9 shader token format.
// Include this for all of it, or the one header of the stage you need.
#pragma once

#include "sm2_asm.h"
#include "sm2_builder.h"
#include "sm2_ctab.h"
#include "sm2_interp.h"
#include "sm2_opcodes.h"
#include "sm2_program.h"
