// The torus pass: the turning, bump-mapped torus, drawn with the room's pixel shader.
#pragma once

void RenderTorus();
