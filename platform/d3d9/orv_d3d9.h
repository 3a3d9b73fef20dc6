// What the layer's own tests may ask the Direct3D 9 runtime beyond the API itself.
#pragma once

namespace d3d9 {

// Direct3D objects, devices and device objects alive now. After a program has released
// everything it made, this is 0.
unsigned live_objects();

}  // namespace d3d9
