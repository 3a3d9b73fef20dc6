// The generic-text mappings of the C run-time, on their narrow side (no _UNICODE): each
// _t name is the char function of the same job.
#pragma once

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

typedef char _TCHAR;
typedef signed char _TSCHAR;
typedef unsigned char _TUCHAR;

#define _T(x) x
#define _TEXT(x) x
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
