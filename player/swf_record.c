#include "swf_record.h"

#include <stdlib.h>
#include <string.h>
#include <zlib.h>

static uint32_t le32(const uint8_t* p) {
  return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

static void put32(uint8_t* p, uint32_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
  p[2] = (uint8_t)(v >> 16);
  p[3] = (uint8_t)(v >> 24);
}

/* The SWF header: signature and a length field that fits the bytes there
 * (uncompressed) or the largest movie unpacked (compressed). */
static int check_header(const uint8_t* swf, size_t size, uint32_t* declared) {
  if (size < 8 || (swf[0] != 'F' && swf[0] != 'C') || swf[1] != 'W' || swf[2] != 'S') return ORV_RECORD_NOT_SWF;
  *declared = le32(swf + 4);
  /* The smallest movie: the header, a stage rectangle, rate and count. */
  if (*declared < 8 + 1 + 4) return ORV_RECORD_BAD_LENGTH;
  if (swf[0] == 'F' && *declared > size) return ORV_RECORD_BAD_LENGTH;
  if (swf[0] == 'C' && *declared > ORV_MAX_MOVIE_SIZE) return ORV_RECORD_BAD_LENGTH;
  return ORV_RECORD_OK;
}

int orv_record_read(const uint8_t* data, size_t size, orv_record* out) {
  size_t n, start;
  const uint8_t* swf;
  uint32_t declared;
  int rc;
  memset(out, 0, sizeof *out);
  if (!data || size < 7) return ORV_RECORD_TOO_SHORT;
  n = data[4];
  if (n < 2 || 5 + n > size) return ORV_RECORD_BAD_CAPTION;
  if (data[5 + n - 2] != 0 || data[5 + n - 1] != 0) return ORV_RECORD_BAD_CAPTION;
  start = 5 + n;
  swf = data + start;
  rc = check_header(swf, size - start, &declared);
  if (rc != ORV_RECORD_OK) return rc;
  out->flags = le32(data);
  out->caption = data + 5;
  out->caption_size = n - 2;
  out->swf = swf;
  out->swf_size = size - start;
  return ORV_RECORD_OK;
}

const char* orv_record_error(int code) {
  switch (code) {
    case ORV_RECORD_OK: return "no error";
    case ORV_RECORD_TOO_SHORT: return "the movie record is too short";
    case ORV_RECORD_BAD_CAPTION: return "the caption of the movie record is damaged";
    case ORV_RECORD_NOT_SWF: return "the movie record holds no SWF movie";
    case ORV_RECORD_BAD_LENGTH: return "the length of the SWF movie does not fit";
    case ORV_RECORD_BAD_MOVIE: return "the SWF movie is damaged";
    case ORV_RECORD_NO_MEMORY: return "not enough memory for the movie";
    default: return "unknown error";
  }
}

/* Unsigned bits from a big-endian bit stream; false past `size`. */
static int read_bits(const uint8_t* p, size_t size, size_t* bit, unsigned count, uint32_t* value) {
  uint32_t v = 0;
  unsigned i;
  if (*bit + count > size * 8) return 0;
  for (i = 0; i < count; ++i, ++*bit) v = (v << 1) | ((p[*bit / 8] >> (7 - *bit % 8)) & 1u);
  *value = v;
  return 1;
}

static int32_t sign_extend(uint32_t v, unsigned bits) {
  if (bits == 0) return 0;
  if (bits < 32 && (v & (1u << (bits - 1)))) v |= ~((1u << bits) - 1u);
  return (int32_t)v;
}

static int inflate_movie(const uint8_t* swf, size_t size, uint32_t declared, uint8_t* out) {
  z_stream z;
  int rc;
  memset(&z, 0, sizeof z);
  if (inflateInit(&z) != Z_OK) return 0;
  z.next_in = (Bytef*)(swf + 8);
  z.avail_in = (uInt)(size - 8);
  z.next_out = out + 8;
  z.avail_out = (uInt)(declared - 8);
  rc = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  /* A stream that ends early leaves the movie short: refused. */
  return (rc == Z_STREAM_END || rc == Z_BUF_ERROR || rc == Z_OK) && z.avail_out == 0;
}

int orv_movie_prepare(const uint8_t* swf, size_t size, int stop_at_end, orv_movie* out) {
  uint32_t declared, nbits, v[4];
  size_t total, pos, bit, last_show = 0;
  int have_show = 0, i, rc;
  uint8_t* buf;
  memset(out, 0, sizeof *out);
  if (!swf) return ORV_RECORD_NOT_SWF;
  rc = check_header(swf, size, &declared);
  if (rc != ORV_RECORD_OK) return rc;
  /* An uncompressed movie is copied too: never more than the largest. */
  if (declared > ORV_MAX_MOVIE_SIZE) return ORV_RECORD_BAD_LENGTH;
  total = declared;
  /* Room for the stop action (a DoAction tag of 4 bytes). */
  buf = (uint8_t*)malloc(total + 4);
  if (!buf) return ORV_RECORD_NO_MEMORY;
  if (swf[0] == 'F') {
    memcpy(buf, swf, total);
  } else {
    memcpy(buf, swf, 8);
    if (!inflate_movie(swf, size, declared, buf)) {
      free(buf);
      return ORV_RECORD_BAD_MOVIE;
    }
  }
  buf[0] = 'F';
  /* The stage rectangle: 5 bits of field width, then four fields. */
  bit = 8 * 8;
  if (!read_bits(buf, total, &bit, 5, &nbits)) goto bad;
  for (i = 0; i < 4; ++i)
    if (!read_bits(buf, total, &bit, nbits, &v[i])) goto bad;
  {
    int64_t w = (int64_t)sign_extend(v[1], nbits) - sign_extend(v[0], nbits);
    int64_t h = (int64_t)sign_extend(v[3], nbits) - sign_extend(v[2], nbits);
    out->width = w > 0 && w / 20 < 100000 ? (unsigned)(w / 20) : 0;
    out->height = h > 0 && h / 20 < 100000 ? (unsigned)(h / 20) : 0;
  }
  pos = (bit + 7) / 8 + 4; /* frame rate and frame count */
  if (pos > total) goto bad;
  /* The tags of the main timeline, up to the end tag or the last whole one. */
  while (pos + 2 <= total) {
    uint32_t code = (uint32_t)(buf[pos] | (buf[pos + 1] << 8));
    size_t header = 2, length = code & 0x3F;
    code >>= 6;
    if (length == 0x3F) {
      if (pos + 6 > total) break;
      length = le32(buf + pos + 2);
      header = 6;
    }
    if (length > total - pos - header) break;
    if (code == 1) {
      last_show = pos;
      have_show = 1;
    }
    pos += header + length;
    if (code == 0) break;
  }
  if (stop_at_end && have_show) {
    static const uint8_t stop[4] = {0x02, 0x03, 0x07, 0x00}; /* DoAction: Stop, End */
    memmove(buf + last_show + 4, buf + last_show, total - last_show);
    memcpy(buf + last_show, stop, 4);
    total += 4;
  }
  put32(buf + 4, (uint32_t)total);
  out->data = buf;
  out->size = total;
  return ORV_RECORD_OK;
bad:
  free(buf);
  return ORV_RECORD_BAD_MOVIE;
}

void orv_movie_free(orv_movie* movie) {
  if (!movie) return;
  free(movie->data);
  memset(movie, 0, sizeof *movie);
}
