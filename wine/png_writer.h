/* Screenshots as PNG files, encoded by GDI+. */
#ifndef TVX_PNG_WRITER_H
#define TVX_PNG_WRITER_H

#include <windows.h>

/* Writes what the screen shows inside rect to a PNG file; FALSE on failure. */
BOOL WriteScreenPng(RECT rect, const char* path);

#endif
