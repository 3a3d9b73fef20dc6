// The generic-text mappings of the C run-time: with _UNICODE each _t name is the wchar_t
// function of the same job, without it the char function.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#ifdef _UNICODE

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
#define _ttoi(s) ((int)wcstol((s), NULL, 10))
#define _tstof(s) wcstod((s), NULL)

#else

typedef char _TCHAR;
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
#define _sntprintf snprintf
#define _vstprintf vsprintf
#define _tprintf printf
#define _ftprintf fprintf
#define _tfopen fopen
#define _ttoi atoi
#define _tstof atof

#endif

#define _T(x) __T(x)
#define _TEXT(x) __T(x)
