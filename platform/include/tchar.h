// The generic-text mappings of the C run-time: with _UNICODE each _t name is the wchar_t
// function of the same job, without it the char function.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <msvc_crt.h>

#ifdef _UNICODE

// Code written once with the _t names and _T literals compiles for either character width, the
// choice being made wholly by the preprocessor. Most mappings replace just the name, so the
// arguments, and the choice among overloads such as the array forms of the secure functions, pass
// through untouched. _UNICODE must have the same setting in all sources that share _TCHAR data,
// since the type changes with it.
typedef wchar_t _TCHAR;
typedef wchar_t _TSCHAR;
typedef wchar_t _TUCHAR;

#define __T(x) L##x
#define _tWinMain wWinMain
#define _tcslen wcslen
#define _tcscpy wcscpy
#define _tcsncpy wcsncpy
#define _tcscat wcscat
#define _tcscmp wcscmp
#define _tcsncmp wcsncmp
#define _tcschr wcschr
#define _tcsrchr wcsrchr
#define _tcsstr wcsstr
#define _tprintf wprintf
#define _ftprintf fwprintf
// The long from wcstol is cut to int, and text without leading digits gives 0. As a macro with a
// parameter it works only as a call, not as a function pointer.
#define _ttoi(s) ((int)wcstol((s), NULL, 10))
#define _tstof(s) wcstod((s), NULL)
#define _ttol _wtol
#define _tcscpy_s wcscpy_s
#define _tcsncpy_s wcsncpy_s
#define _tcscat_s wcscat_s
#define _tcsncat_s wcsncat_s
#define _tcsicmp _wcsicmp
#define _tcsnicmp _wcsnicmp
#define _tcsdup _wcsdup
#define _tcslwr _wcslwr
#define _tcsupr _wcsupr
#define _tcstok_s wcstok_s
#define _stprintf_s swprintf_s
#define _vstprintf_s vswprintf_s
#define _sntprintf _snwprintf
#define _vsntprintf _vsnwprintf
#define _tfopen _wfopen
#define _tfopen_s _wfopen_s

#else

typedef char _TCHAR;
// In this branch the three character types are distinct to the compiler, while with _UNICODE they
// are all wchar_t, so overloads that differ only in them would clash there.
typedef signed char _TSCHAR;
typedef unsigned char _TUCHAR;

#define __T(x) x
#define _tWinMain WinMain
#define _tcslen strlen
#define _tcscpy strcpy
#define _tcsncpy strncpy
#define _tcscat strcat
#define _tcscmp strcmp
#define _tcsncmp strncmp
#define _tcschr strchr
#define _tcsrchr strrchr
#define _tcsstr strstr
#define _stprintf sprintf
#define _sntprintf _snprintf
#define _vstprintf vsprintf
#define _tprintf printf
#define _ftprintf fprintf
#define _tfopen fopen
#define _ttoi atoi
#define _ttol atol
#define _tstof atof
#define _tcscpy_s strcpy_s
#define _tcsncpy_s strncpy_s
#define _tcscat_s strcat_s
#define _tcsncat_s strncat_s
#define _tcsicmp _stricmp
#define _tcsnicmp _strnicmp
#define _tcsdup _strdup
#define _tcslwr _strlwr
#define _tcsupr _strupr
#define _tcstok_s strtok_s
#define _stprintf_s sprintf_s
#define _vstprintf_s vsprintf_s
#define _sntprintf_s _snprintf_s
#define _vsntprintf _vsnprintf
#define _vsntprintf_s _vsnprintf_s
#define _stscanf_s sscanf_s
#define _stscanf sscanf
#define _tfopen_s fopen_s
#define _itot _itoa
#define _itot_s _itoa_s

#endif

// The extra step lets a macro argument expand before __T pastes the L: with NAME defined as "a",
// _T(NAME) becomes L"a", whereas __T(NAME) would give LNAME.
#define _T(x) __T(x)
#define _TEXT(x) __T(x)
