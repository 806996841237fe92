/* A host of the dorvil library, small enough to copy: it hands over three
 * albums, registers both callbacks, and renders one template into one file.
 *
 *   album_host TEMPLATE OUTPUT             (linked with the library)
 *   album_host TEMPLATE OUTPUT LIBRARY     (built with ALBUM_HOST_LOADS_LIBRARY:
 *                                           loads LIBRARY at run time, with
 *                                           dlopen, or LoadLibrary on Windows)
 *
 * Exits 0 when the page was rendered without messages, 1 when the template
 * reported messages, 2 when the library could not be loaded. */
#include <stdint.h>
#include <stdio.h>

#include "dorvil.h"

#if defined(ALBUM_HOST_LOADS_LIBRARY)
#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif
#endif

/* Fields are separated by the byte 0xA7; an empty field is one space. */
static const char* const kAlbums[] = {
    "Lea Marchetti\xA7"
    "Caf\xE9 Lumi\xE8re\xA7Jazz\xA7"
    "2004\xA7"
    "C:\\Music\\Playlists\\Cafe.m3u\xA7"
    "C:\\Music\\Lea Marchetti\\cover.jpg\xA7"
    "Minuit\xA7"
    "C:\\Music\\Lea Marchetti\\01 - Minuit.mp3\xA7"
    "Le Th\xE9\xA7"
    "C:\\Music\\Lea Marchetti\\02 - Le The.mp3",
    "Salt & Pepper Orchestra\xA7"
    "Brass <Live>\xA7 \xA7"
    "1999\xA7 \xA7 \xA7"
    "Say \"When\"\xA7"
    "D:\\Live\\Say When.flac",
    "Nobody\xA7No Tracks\xA7Silence\xA7 \xA7 \xA7 ",
};

static int message_count;

/* Both callbacks are called from inside processTemplate, on its thread. */
static void DORVIL_CALL on_progress(int32_t kind, int32_t first, int32_t second) {
  if (kind == 1) fprintf(stderr, "preparing album %d of %d\n", (int)first + 1, (int)second + 1);
  if (kind == 2) fprintf(stderr, "template progress %d/%d\n", (int)first, (int)second);
}

static void DORVIL_CALL on_comment(const char* message) {
  /* The text lives only during the call: copy it to keep it. */
  fprintf(stderr, "%s\n", message);
  ++message_count;
}

#if defined(ALBUM_HOST_LOADS_LIBRARY)
/* The five exports, found by their plain names. */
static void(DORVIL_CALL* addAlbumFn)(const char*);
static void(DORVIL_CALL* setProgressFn)(ProgressCallBackFunc);
static void(DORVIL_CALL* setCommentFn)(CommentCallBackFunc);
static void(DORVIL_CALL* processTemplateFn)(const char*, const char*);
static void(DORVIL_CALL* clearAlbumsFn)(void);

#if defined(_WIN32)
#define FIND(library, name) ((void*)GetProcAddress((HMODULE)(library), name))
#else
#define FIND(library, name) dlsym(library, name)
#endif

static int load_library(const char* path) {
#if defined(_WIN32)
  void* library = (void*)LoadLibraryA(path);
#else
  void* library = dlopen(path, RTLD_NOW | RTLD_LOCAL);
#endif
  if (!library) return 0;
  /* A cast through void* is how C turns what the loader found into a
   * function pointer. */
  *(void**)&addAlbumFn = FIND(library, "addAlbum");
  *(void**)&clearAlbumsFn = FIND(library, "clearAlbums");
  *(void**)&setProgressFn = FIND(library, "setProgressCallBackFunc");
  *(void**)&setCommentFn = FIND(library, "setCommentCallBackFunc");
  *(void**)&processTemplateFn = FIND(library, "processTemplate");
  return addAlbumFn && clearAlbumsFn && setProgressFn && setCommentFn && processTemplateFn;
}
#else
#define addAlbumFn addAlbum
#define clearAlbumsFn clearAlbums
#define setProgressFn setProgressCallBackFunc
#define setCommentFn setCommentCallBackFunc
#define processTemplateFn processTemplate
#endif

int main(int argc, char** argv) {
  size_t i;
#if defined(ALBUM_HOST_LOADS_LIBRARY)
  if (argc != 4) {
    fprintf(stderr, "usage: album_host TEMPLATE OUTPUT LIBRARY\n");
    return 2;
  }
  if (!load_library(argv[3])) {
    fprintf(stderr, "album_host: cannot load the library or its exports from %s\n", argv[3]);
    return 2;
  }
#else
  if (argc != 3) {
    fprintf(stderr, "usage: album_host TEMPLATE OUTPUT\n");
    return 2;
  }
#endif
  clearAlbumsFn();
  for (i = 0; i < sizeof kAlbums / sizeof kAlbums[0]; ++i) addAlbumFn(kAlbums[i]);
  setProgressFn(on_progress);
  setCommentFn(on_comment);
  processTemplateFn(argv[1], argv[2]);
  /* The callbacks must not outlive what they point at. */
  setProgressFn(NULL);
  setCommentFn(NULL);
  clearAlbumsFn();
  return message_count == 0 ? 0 : 1;
}
