/* The screen is copied into a bitmap with GDI, and GDI+ encodes it: its PNG
   encoder is found by MIME type among the installed encoders rather than
   by a class id written here. */
#include "png_writer.h"

#include <gdiplus.h>
#include <stdlib.h>
#include <string.h>

static BOOL PngEncoder(CLSID* encoder) {
  UINT count = 0, size = 0, i;
  ImageCodecInfo* codecs;
  BOOL found = FALSE;
  if (GdipGetImageEncodersSize(&count, &size) != Ok || size == 0) return FALSE;
  codecs = malloc(size);
  if (codecs == NULL) return FALSE;
  if (GdipGetImageEncoders(count, size, codecs) == Ok) {
    for (i = 0; i < count && !found; ++i) {
      if (lstrcmpiW(codecs[i].MimeType, L"image/png") == 0) {
        *encoder = codecs[i].Clsid;
        found = TRUE;
      }
    }
  }
  free(codecs);
  return found;
}

static HBITMAP CaptureScreen(RECT rect) {
  HDC screen = GetDC(NULL);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, rect.right - rect.left, rect.bottom - rect.top);
  if (bitmap != NULL) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    BOOL copied = BitBlt(memory, 0, 0, rect.right - rect.left, rect.bottom - rect.top, screen, rect.left,
                         rect.top, SRCCOPY);
    SelectObject(memory, old);
    if (!copied) {
      DeleteObject(bitmap);
      bitmap = NULL;
    }
  }
  DeleteDC(memory);
  ReleaseDC(NULL, screen);
  return bitmap;
}

BOOL WriteScreenPng(RECT rect, const char* path) {
  GdiplusStartupInput input;
  ULONG_PTR token = 0;
  GpBitmap* image = NULL;
  HBITMAP bitmap;
  CLSID encoder;
  WCHAR widePath[MAX_PATH];
  BOOL ok;
  if (rect.right <= rect.left || rect.bottom <= rect.top) return FALSE;
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, widePath, MAX_PATH) == 0) return FALSE;
  memset(&input, 0, sizeof input);
  input.GdiplusVersion = 1;
  if (GdiplusStartup(&token, &input, NULL) != Ok) return FALSE;
  bitmap = CaptureScreen(rect);
  ok = bitmap != NULL && PngEncoder(&encoder) && GdipCreateBitmapFromHBITMAP(bitmap, NULL, &image) == Ok &&
       GdipSaveImageToFile((GpImage*)image, widePath, &encoder, NULL) == Ok;
  if (image != NULL) GdipDisposeImage((GpImage*)image);
  if (bitmap != NULL) DeleteObject(bitmap);
  GdiplusShutdown(token);
  return ok;
}
