#pragma once

// Thin C-string functions. All pointers must be non-null.

unsigned long OS_strlen(const char* text);
char* OS_strcpy(char* to, const char* from);
// Compare bytes as signed values (OS_stricmp with ASCII case folding); return exactly -1, 0 or 1.
int OS_strcmp(const char* a, const char* b);
int OS_stricmp(const char* a, const char* b);
// printf-style formatting writing at most `size` bytes, terminator included.
int OS_SPrintf(char* buffer, unsigned long size, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
// Debug output hook; silent on this platform.
void OS_PutString(const char* text);

// Joins two paths into `out` with single '/' separators, dropping empty components (so the result never
// starts or ends with a separator); "/" and "\" both separate. A result that does not fit in `size`
// bytes leaves `out` empty.
void CombineFilePathsSized(const char* first, const char* second, char* out, unsigned long size);
