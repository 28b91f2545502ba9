/*
 * Example frame hook: paints a filled box on every picture.
 *
 *     vhook=/path/to/libbox_hook.so [-c RRGGBB] [-x X] [-y Y] [-w WIDTH] [-h HEIGHT] [-log FILE]
 *
 * The box is WIDTH x HEIGHT pixels at X,Y (default 32 x 32 at 8,8) in colour RRGGBB (hex, default ff0000),
 * clipped to the picture. With -log, the arguments and every picture's time are appended to FILE, one line
 * each, which shows what the hook was given. Planar YUV pictures (any chroma subsampling, limited or full
 * range), gray, and packed RGB24/BGR24 are painted; other formats pass unchanged.
 *
 * Built like any hook (the tests build it the same way):
 *     cc -shared -fPIC -O2 -Iinclude $(pkg-config --cflags libavutil) examples/hooks/box_hook.c -o libbox_hook.so
 */
#include <libavutil/pixfmt.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vornel/frame_hook.h"

typedef struct {
  int x, y, w, h;
  int r, g, b;
  FILE *log;
} BoxContext;

static int parse_int(const char *text, int *out) {
  char *end = NULL;
  long v = strtol(text, &end, 10);
  if (!*text || *end) return -1;
  *out = (int)v;
  return 0;
}

int Configure(void **ctxp, int argc, char *argv[]) {
  BoxContext *c = calloc(1, sizeof *c);
  if (!c) return 1;
  c->x = 8, c->y = 8, c->w = 32, c->h = 32;
  c->r = 255;
  const char *log_name = NULL;
  for (int i = 1; i < argc; ++i) {
    const char *opt = argv[i];
    const char *val = i + 1 < argc ? argv[i + 1] : NULL;
    int bad = !val;
    if (!bad && strcmp(opt, "-c") == 0) {
      unsigned rgb;
      char tail;
      bad = strlen(val) != 6 || sscanf(val, "%6x%c", &rgb, &tail) != 1;
      c->r = (rgb >> 16) & 255, c->g = (rgb >> 8) & 255, c->b = rgb & 255;
    } else if (!bad && strcmp(opt, "-x") == 0) {
      bad = parse_int(val, &c->x);
    } else if (!bad && strcmp(opt, "-y") == 0) {
      bad = parse_int(val, &c->y);
    } else if (!bad && strcmp(opt, "-w") == 0) {
      bad = parse_int(val, &c->w) || c->w < 0;
    } else if (!bad && strcmp(opt, "-h") == 0) {
      bad = parse_int(val, &c->h) || c->h < 0;
    } else if (!bad && strcmp(opt, "-log") == 0) {
      log_name = val;
    } else {
      bad = 1;
    }
    if (bad) {
      fprintf(stderr, "box_hook: bad argument '%s'\n", opt);
      free(c);
      return 1;
    }
    ++i;
  }
  if (log_name) {
    c->log = fopen(log_name, "a");
    if (!c->log) {
      free(c);
      return 1;
    }
    fprintf(c->log, "configure");
    for (int i = 0; i < argc; ++i) fprintf(c->log, " %s", argv[i]);
    fprintf(c->log, "\n");
    fflush(c->log);
  }
  *ctxp = c;
  return 0;
}

static unsigned char clamp_byte(int v) { return (unsigned char)(v < 0 ? 0 : v > 255 ? 255 : v); }

/* BT.601: limited range for the yuv formats, full range for the yuvj ("JPEG") ones. */
static void to_yuv(const BoxContext *c, int full, unsigned char yuv[3]) {
  if (full) {
    yuv[0] = clamp_byte((int)(0.299 * c->r + 0.587 * c->g + 0.114 * c->b + 0.5));
    yuv[1] = clamp_byte((int)(128 - 0.168736 * c->r - 0.331264 * c->g + 0.5 * c->b + 0.5));
    yuv[2] = clamp_byte((int)(128 + 0.5 * c->r - 0.418688 * c->g - 0.081312 * c->b + 0.5));
  } else {
    yuv[0] = clamp_byte((int)(16 + (65.738 * c->r + 129.057 * c->g + 25.064 * c->b) / 256 + 0.5));
    yuv[1] = clamp_byte((int)(128 + (-37.945 * c->r - 74.494 * c->g + 112.439 * c->b) / 256 + 0.5));
    yuv[2] = clamp_byte((int)(128 + (112.439 * c->r - 94.154 * c->g - 18.285 * c->b) / 256 + 0.5));
  }
}

/* Fills columns [x0, x1) of rows [y0, y1) of one plane with a value per pixel of 'step' bytes. */
static void fill(uint8_t *plane, int linesize, int x0, int x1, int y0, int y1, const unsigned char *value,
                 int step) {
  for (int y = y0; y < y1; ++y) {
    uint8_t *row = plane + (ptrdiff_t)y * linesize;
    for (int x = x0; x < x1; ++x) memcpy(row + (ptrdiff_t)x * step, value, (size_t)step);
  }
}

void Process(void *ctx, Picture *pict, int pix_fmt, int width, int height, int64_t pts) {
  BoxContext *c = ctx;
  if (c->log) {
    fprintf(c->log, "process %lld %dx%d %d\n", (long long)pts, width, height, pix_fmt);
    fflush(c->log);
  }
  const int x0 = c->x < 0 ? 0 : c->x, y0 = c->y < 0 ? 0 : c->y;
  const int x1 = c->x + c->w > width ? width : c->x + c->w;
  const int y1 = c->y + c->h > height ? height : c->y + c->h;
  if (x0 >= x1 || y0 >= y1) return;

  int sx = -1, sy = -1, full = 0; /* chroma shifts; -1: not planar YUV */
  switch (pix_fmt) {
    case AV_PIX_FMT_YUVJ420P: full = 1; /* fall through */
    case AV_PIX_FMT_YUV420P: sx = 1, sy = 1; break;
    case AV_PIX_FMT_YUVJ422P: full = 1; /* fall through */
    case AV_PIX_FMT_YUV422P: sx = 1, sy = 0; break;
    case AV_PIX_FMT_YUVJ444P: full = 1; /* fall through */
    case AV_PIX_FMT_YUV444P: sx = 0, sy = 0; break;
    case AV_PIX_FMT_YUV411P: sx = 2, sy = 0; break;
    case AV_PIX_FMT_YUV410P: sx = 2, sy = 2; break;
    case AV_PIX_FMT_YUV440P: sx = 0, sy = 1; break;
    case AV_PIX_FMT_RGB24:
    case AV_PIX_FMT_BGR24: {
      const unsigned char rgb[3] = {(unsigned char)c->r, (unsigned char)c->g, (unsigned char)c->b};
      const unsigned char bgr[3] = {rgb[2], rgb[1], rgb[0]};
      fill(pict->data[0], pict->linesize[0], x0, x1, y0, y1, pix_fmt == AV_PIX_FMT_RGB24 ? rgb : bgr, 3);
      return;
    }
    case AV_PIX_FMT_GRAY8: {
      unsigned char yuv[3];
      to_yuv(c, 1, yuv);
      fill(pict->data[0], pict->linesize[0], x0, x1, y0, y1, yuv, 1);
      return;
    }
    default:
      return;
  }
  unsigned char yuv[3];
  to_yuv(c, full, yuv);
  fill(pict->data[0], pict->linesize[0], x0, x1, y0, y1, &yuv[0], 1);
  /* Every chroma sample that covers part of the box. */
  const int cx0 = x0 >> sx, cx1 = (x1 + (1 << sx) - 1) >> sx;
  const int cy0 = y0 >> sy, cy1 = (y1 + (1 << sy) - 1) >> sy;
  fill(pict->data[1], pict->linesize[1], cx0, cx1, cy0, cy1, &yuv[1], 1);
  fill(pict->data[2], pict->linesize[2], cx0, cx1, cy0, cy1, &yuv[2], 1);
}

void Release(void *ctx) {
  BoxContext *c = ctx;
  if (!c) return;
  if (c->log) {
    fprintf(c->log, "release\n");
    fclose(c->log);
  }
  free(c);
}
