// <windows.h> without NOMINMAX, as a program written for Windows includes it: min and max
// are macros that take any two values of one kind. This file is compiled without the
// NOMINMAX that the rest of the build defines; it only has to compile. As with the GNU C++
// library on Windows, the first C++ standard header after <windows.h> takes the macros
// away again (<d3dx9.h> includes <math.h>), so only headers that include none come here.
#include <windows.h>
#include <d3d9.h>

static_assert(max(2, 3) == 3 && min(2, 3) == 2);
static_assert(max(-1.5, -2.5) == -1.5 && min(-1.5, -2.5) == -2.5);
static_assert(max('a', 'b') == 'b');
// Each argument is read as often as the comparison needs it, as the macros on Windows do.
static_assert([] {
    int calls = 0;
    auto next = [&calls] { return ++calls; };
    int largest = max(next(), 0);
    return largest == 2 && calls == 2;
}());
