// The same header as <windows.h>, for programs that spell it with a capital, as the
// Windows SDK's file system does not mind.
#pragma once

#include "windows.h"
