/* diff_host LIB TEMPLATE OUTPUT [ALBUMS_FILE]
 *
 * Loads one build of the library the way the host application does (dlopen,
 * the five exports looked up by name), hands it the albums, renders TEMPLATE
 * into OUTPUT and writes a transcript of every callback on standard output,
 * so that check.sh can compare two builds byte for byte.
 *
 * ALBUMS_FILE holds one record per line, fields already separated by the
 * byte 0xA7. Only the LF is removed: a CR before it belongs to the record, as
 * it would for a host that hands the record over as it is. Empty lines are
 * skipped.
 *
 * Transcript lines:
 *   progress KIND FIRST SECOND
 *   message BYTES TEXT        (TEXT exactly as received; BYTES keeps a text
 *                              that holds a line break unambiguous)
 *   done                      (processTemplate returned)
 * A template can report progress for ever, so beyond kTranscriptCap bytes
 * lines are only counted, and the count is appended to "done".
 *
 * Exit status: 0 rendered, 2 the library, one of its exports or the albums
 * file could not be used. */
#define _POSIX_C_SOURCE 200809L

#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <time.h>
#include <unistd.h>

#include "dorvil.h"

/* @rand seeds itself from the clock and the process id. Defined here and
 * exported from the executable (-rdynamic), these two interpose on the C
 * library's for the loaded library, so both builds draw the same numbers. */
time_t time(time_t* result) {
  const time_t fixed = 1000000000;
  if (result) *result = fixed;
  return fixed;
}

pid_t getpid(void) {
  return 4242;
}

enum { kTranscriptCap = 64 << 20 };
static size_t transcript_bytes;
static unsigned long lines_dropped;

static void emit(const char* text, size_t length) {
  if (transcript_bytes + length > (size_t)kTranscriptCap) {
    ++lines_dropped;
    return;
  }
  transcript_bytes += length;
  fwrite(text, 1, length, stdout);
}

static void on_progress(int32_t kind, int32_t first, int32_t second) {
  char line[64];
  int length = snprintf(line, sizeof line, "progress %ld %ld %ld\n", (long)kind, (long)first, (long)second);
  emit(line, (size_t)length);
}

static void on_comment(const char* message) {
  const size_t size = strlen(message);
  char head[48];
  int length = snprintf(head, sizeof head, "message %zu ", size);
  if (transcript_bytes + (size_t)length + size + 1 > (size_t)kTranscriptCap) {
    ++lines_dropped;
    return;
  }
  emit(head, (size_t)length);
  emit(message, size);
  emit("\n", 1);
}

/* Looks up one export; a missing one ends the run. */
static void* export_of(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (!symbol) {
    fprintf(stderr, "diff_host: no export %s: %s\n", name, dlerror());
    exit(2);
  }
  return symbol;
}

int main(int argc, char** argv) {
  if (argc < 4 || argc > 5) {
    fprintf(stderr, "usage: diff_host LIB TEMPLATE OUTPUT [ALBUMS_FILE]\n");
    return 2;
  }
  void* library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "diff_host: cannot load %s: %s\n", argv[1], dlerror());
    return 2;
  }
  /* Object pointers to function pointers, the way POSIX allows for dlsym. */
  void (*add_album)(const char*);
  void (*clear_albums)(void);
  void (*set_progress)(ProgressCallBackFunc);
  void (*set_comment)(CommentCallBackFunc);
  void (*process_template)(const char*, const char*);
  *(void**)&add_album = export_of(library, "addAlbum");
  *(void**)&clear_albums = export_of(library, "clearAlbums");
  *(void**)&set_progress = export_of(library, "setProgressCallBackFunc");
  *(void**)&set_comment = export_of(library, "setCommentCallBackFunc");
  *(void**)&process_template = export_of(library, "processTemplate");

  /* Line buffered: a render that crashes or is stopped still leaves what it
   * reported until then. */
  setvbuf(stdout, NULL, _IOLBF, 1 << 16);

  if (argc == 5) {
    FILE* albums = fopen(argv[4], "rb");
    if (!albums) {
      fprintf(stderr, "diff_host: cannot read %s\n", argv[4]);
      return 2;
    }
    char* line = NULL;
    size_t capacity = 0;
    ssize_t length;
    while ((length = getline(&line, &capacity, albums)) != -1) {
      if (length > 0 && line[length - 1] == '\n') line[--length] = '\0';
      if (length > 0) add_album(line);
    }
    free(line);
    fclose(albums);
  }

  set_progress(on_progress);
  set_comment(on_comment);
  process_template(argv[2], argv[3]);
  set_progress(NULL);
  set_comment(NULL);
  clear_albums();

  if (lines_dropped) {
    printf("done, %lu lines beyond the transcript cap\n", lines_dropped);
  } else {
    printf("done\n");
  }
  fflush(stdout);
  dlclose(library);
  return 0;
}
