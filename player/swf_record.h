/* The movie record a converted program carries as its resource "SWF" 110,
 * and the movie as the player serves it. Plain C, so that the Windows
 * player and the native tests share one reader.
 *
 * Record (little-endian): UI32 option flags, UI8 n = caption bytes + 2, the
 * caption (UTF-8, not terminated), two zero bytes, then the whole SWF file. */
#ifndef ORV_SWF_RECORD_H
#define ORV_SWF_RECORD_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum {
  ORV_FLAG_FULL_SCREEN = 1u << 0,
  ORV_FLAG_SHOW_MENU = 1u << 1,
  ORV_FLAG_PLAY = 1u << 2,
  ORV_FLAG_LOOP = 1u << 3,
  ORV_FLAG_HUNDRED_PERCENT = 1u << 4
};

enum {
  ORV_RECORD_OK = 0,
  ORV_RECORD_TOO_SHORT,
  ORV_RECORD_BAD_CAPTION,
  ORV_RECORD_NOT_SWF,
  ORV_RECORD_BAD_LENGTH,
  ORV_RECORD_BAD_MOVIE,
  ORV_RECORD_NO_MEMORY
};

typedef struct orv_record {
  uint32_t flags;
  const uint8_t* caption; /* points into the record */
  size_t caption_size;
  const uint8_t* swf; /* points into the record */
  size_t swf_size;
} orv_record;

/* Checks and splits a record: at least 7 bytes, 2 <= n, 5 + n within the
 * record, the two zero bytes after the caption, an SWF signature ("FWS" or
 * "CWS") and a length field that fits. */
int orv_record_read(const uint8_t* data, size_t size, orv_record* out);

/* A line of text for a result code. */
const char* orv_record_error(int code);

/* The largest movie the player unpacks. */
#define ORV_MAX_MOVIE_SIZE (512u * 1024u * 1024u)

typedef struct orv_movie {
  uint8_t* data; /* malloc'd uncompressed SWF ("FWS") */
  size_t size;
  unsigned width, height; /* stage size in pixels */
} orv_movie;

/* The movie as the player serves it: uncompressed and, when `stop_at_end`
 * is set, with a stop action in the last frame of the main timeline, so a
 * movie that is not to loop stays on its last frame. */
int orv_movie_prepare(const uint8_t* swf, size_t size, int stop_at_end, orv_movie* out);
void orv_movie_free(orv_movie* movie);

#ifdef __cplusplus
}
#endif

#endif
