/* A PNG is a signature and chunks (length, type, data, CRC). The pixels go
   in one IDAT chunk as a zlib stream of stored (uncompressed) blocks, each
   row led by filter byte 0: larger files, but no compressor needed. */
#include "png_writer.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static unsigned long crcTable[256];

static void MakeCrcTable(void) {
  unsigned long n;
  for (n = 0; n < 256; ++n) {
    unsigned long c = n;
    int k;
    for (k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
    crcTable[n] = c;
  }
}

static unsigned long Crc(unsigned long crc, const unsigned char* bytes, size_t count) {
  size_t i;
  for (i = 0; i < count; ++i) crc = crcTable[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

static void PutBig32(unsigned char* out, unsigned long value) {
  out[0] = (unsigned char)(value >> 24);
  out[1] = (unsigned char)(value >> 16);
  out[2] = (unsigned char)(value >> 8);
  out[3] = (unsigned char)value;
}

static BOOL WriteChunk(FILE* file, const char* type, const unsigned char* data, size_t length) {
  unsigned char header[8];
  unsigned char trailer[4];
  unsigned long crc;
  PutBig32(header, (unsigned long)length);
  memcpy(header + 4, type, 4);
  crc = Crc(0xFFFFFFFFUL, header + 4, 4);
  crc = Crc(crc, data, length) ^ 0xFFFFFFFFUL;
  PutBig32(trailer, crc);
  return fwrite(header, 1, 8, file) == 8 && fwrite(data, 1, length, file) == length &&
         fwrite(trailer, 1, 4, file) == 4;
}

/* The zlib stream of raw: header, stored blocks of at most 65535 bytes,
   Adler-32 of raw. */
static unsigned char* Zlib(const unsigned char* raw, size_t size, size_t* length) {
  size_t blocks = size / 65535 + 1;
  unsigned char* out = malloc(2 + blocks * 5 + size + 4);
  unsigned char* p = out;
  unsigned long a = 1, b = 0;
  size_t done = 0, i;
  if (out == NULL) return NULL;
  *p++ = 0x78;
  *p++ = 0x01;
  do {
    size_t count = size - done > 65535 ? 65535 : size - done;
    *p++ = (unsigned char)(done + count == size ? 1 : 0);
    *p++ = (unsigned char)count;
    *p++ = (unsigned char)(count >> 8);
    *p++ = (unsigned char)~count;
    *p++ = (unsigned char)(~count >> 8);
    memcpy(p, raw + done, count);
    p += count;
    done += count;
  } while (done < size);
  for (i = 0; i < size; ++i) {
    a = (a + raw[i]) % 65521;
    b = (b + a) % 65521;
  }
  PutBig32(p, (b << 16) | a);
  p += 4;
  *length = (size_t)(p - out);
  return out;
}

/* The screen's pixels inside rect, as rows of RGB bytes each led by 0. */
static unsigned char* CapturePixels(RECT rect, int width, int height) {
  HDC screen = GetDC(NULL);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
  BITMAPINFO info;
  unsigned char* bgra = malloc((size_t)width * height * 4);
  unsigned char* rows = malloc((size_t)(width * 3 + 1) * height);
  BOOL ok = bgra != NULL && rows != NULL && bitmap != NULL;
  int x, y;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    SelectObject(memory, old);
    memset(&info, 0, sizeof info);
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height; /* top row first */
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    ok = ok && GetDIBits(memory, bitmap, 0, height, bgra, &info, DIB_RGB_COLORS) == height;
  }
  for (y = 0; ok && y < height; ++y) {
    unsigned char* row = rows + (size_t)y * (width * 3 + 1);
    *row++ = 0;
    for (x = 0; x < width; ++x) {
      const unsigned char* pixel = bgra + ((size_t)y * width + x) * 4;
      *row++ = pixel[2];
      *row++ = pixel[1];
      *row++ = pixel[0];
    }
  }
  if (bitmap != NULL) DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(NULL, screen);
  free(bgra);
  if (!ok) {
    free(rows);
    return NULL;
  }
  return rows;
}

BOOL WriteScreenPng(RECT rect, const char* path) {
  static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  int width = rect.right - rect.left;
  int height = rect.bottom - rect.top;
  unsigned char header[13];
  unsigned char* rows;
  unsigned char* stream;
  size_t length = 0;
  FILE* file;
  BOOL ok;
  if (width <= 0 || height <= 0) return FALSE;
  MakeCrcTable();
  rows = CapturePixels(rect, width, height);
  if (rows == NULL) return FALSE;
  stream = Zlib(rows, (size_t)(width * 3 + 1) * height, &length);
  free(rows);
  if (stream == NULL) return FALSE;
  PutBig32(header, (unsigned long)width);
  PutBig32(header + 4, (unsigned long)height);
  header[8] = 8;  /* bits per channel */
  header[9] = 2;  /* RGB */
  header[10] = 0; /* deflate */
  header[11] = 0; /* adaptive filtering */
  header[12] = 0; /* no interlace */
  file = fopen(path, "wb");
  ok = file != NULL && fwrite(signature, 1, 8, file) == 8 && WriteChunk(file, "IHDR", header, 13) &&
       WriteChunk(file, "IDAT", stream, length) && WriteChunk(file, "IEND", NULL, 0);
  if (file != NULL && fclose(file) != 0) ok = FALSE;
  free(stream);
  return ok;
}
