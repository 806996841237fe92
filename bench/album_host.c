/* album_host: plays the music application against a libdorvil.so loaded
 * with dlopen. templates.sh builds it only when the album-page benchmark's
 * own host (bench/peers/dorvil_host.c in the shared folder) is not there,
 * and it behaves the same, so figures stay comparable with that benchmark.
 *
 * Usage: album_host LIBRARY TEMPLATE RECORDS OUTPUT
 *
 * Reads RECORDS line by line (line end removed, empty lines skipped),
 * calls addAlbum for each, with a counting progress callback and a message
 * callback that prints to standard error, then processTemplate.
 * Exit status: 0, or 3 when the library reported a message, 1 on a load or
 * I/O failure, 2 on bad usage. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

typedef void (*ProgressFn)(int32_t, int32_t, int32_t);
typedef void (*CommentFn)(const char*);

static long progress_calls;
static long comment_calls;

static void on_progress(int32_t kind, int32_t first, int32_t second) {
  (void)kind;
  (void)first;
  (void)second;
  ++progress_calls;
}

static void on_comment(const char* message) {
  ++comment_calls;
  fprintf(stderr, "dorvil: %s\n", message);
}

static void* need(void* lib, const char* name) {
  void* symbol = dlsym(lib, name);
  if (!symbol) {
    fprintf(stderr, "album_host: symbol %s not found\n", name);
    exit(1);
  }
  return symbol;
}

int main(int argc, char** argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s LIBRARY TEMPLATE RECORDS OUTPUT\n", argv[0]);
    return 2;
  }
  void* lib = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    fprintf(stderr, "album_host: %s\n", dlerror());
    return 1;
  }
  void (*addAlbum)(const char*);
  void (*clearAlbums)(void);
  void (*setProgress)(ProgressFn);
  void (*setComment)(CommentFn);
  void (*processTemplate)(const char*, const char*);
  /* Object pointers to function pointers: allowed by POSIX for dlsym. */
  *(void**)&addAlbum = need(lib, "addAlbum");
  *(void**)&clearAlbums = need(lib, "clearAlbums");
  *(void**)&setProgress = need(lib, "setProgressCallBackFunc");
  *(void**)&setComment = need(lib, "setCommentCallBackFunc");
  *(void**)&processTemplate = need(lib, "processTemplate");

  FILE* in = fopen(argv[3], "rb");
  if (!in) {
    perror(argv[3]);
    return 1;
  }
  clearAlbums();
  setProgress(on_progress);
  setComment(on_comment);
  char* line = NULL;
  size_t capacity = 0;
  ssize_t length;
  while ((length = getline(&line, &capacity, in)) >= 0) {
    while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) line[--length] = '\0';
    if (length > 0) addAlbum(line);
  }
  free(line);
  fclose(in);
  processTemplate(argv[2], argv[4]);
  return comment_calls ? 3 : 0;
}
