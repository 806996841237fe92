/* A host written in C: loads the shared library at run time, finds its
 * exports by name, and checks renders end to end through them alone: the
 * five of the record interface, the switch for macro messages, then albums
 * handed over field by field. The
 * path of the library is the first argument. Exits 0 when every check holds. */
#define _POSIX_C_SOURCE 200809L

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dorvil.h"

#if defined(_WIN32)
/* The few POSIX calls this host makes, over the Windows loader and C
 * runtime, so the same checks run against dorvil.dll. */
#include <direct.h>
#include <windows.h>

#define RTLD_NOW 0
#define RTLD_LOCAL 0
static void* dlopen(const char* path, int mode) {
  (void)mode;
  return (void*)LoadLibraryA(path);
}
static void* dlsym(void* library, const char* name) {
  return (void*)GetProcAddress((HMODULE)library, name);
}
static int dlclose(void* library) {
  return FreeLibrary((HMODULE)library) ? 0 : -1;
}
static const char* dlerror(void) {
  static char text[64];
  snprintf(text, sizeof text, "Windows error %lu", (unsigned long)GetLastError());
  return text;
}
/* _mktemp_s picks a name that is free now; _mkdir fails if another process
 * took it meanwhile, so the directory is still ours alone. */
static char* mkdtemp(char* pattern) {
  if (_mktemp_s(pattern, strlen(pattern) + 1) != 0 || _mkdir(pattern) != 0) return NULL;
  return pattern;
}
#define rmdir _rmdir
#else
#include <dlfcn.h>
#include <unistd.h>
#endif

#ifndef DORVIL_VERSION
#error "DORVIL_VERSION must name the library's version"
#endif

typedef void(DORVIL_CALL* AddAlbumFn)(const char*);
typedef void(DORVIL_CALL* ClearAlbumsFn)(void);
typedef void(DORVIL_CALL* SetProgressFn)(ProgressCallBackFunc);
typedef void(DORVIL_CALL* SetCommentFn)(CommentCallBackFunc);
typedef void(DORVIL_CALL* ProcessTemplateFn)(const char*, const char*);
typedef void(DORVIL_CALL* SetMacroMessagesFn)(int32_t);
typedef int32_t(DORVIL_CALL* AddAlbumFieldsFn)(const char*, const char*, const char*, const char*,
                                               const char*, const char*);
typedef int32_t(DORVIL_CALL* AddTrackFn)(const char*, const char*);
typedef int32_t(DORVIL_CALL* SetFieldFn)(const char*, const char*);

static AddAlbumFn add_album;
static ClearAlbumsFn clear_albums;
static SetProgressFn set_progress;
static SetCommentFn set_comment;
static ProcessTemplateFn process_template;
static SetMacroMessagesFn set_macro_messages;
static AddAlbumFieldsFn add_album_fields;
static AddTrackFn add_track;
static SetFieldFn set_album_field;
static SetFieldFn set_track_field;

static int failures;

#define CHECK(condition)                                                            \
  do {                                                                              \
    if (!(condition)) {                                                             \
      fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      ++failures;                                                                   \
    }                                                                               \
  } while (0)

/* What the callbacks saw. Messages are copied: their text lives only during
 * the call. */
enum { kMaxCalls = 16 };
static int32_t progress_calls[kMaxCalls][3];
static int progress_count;
static char* messages[kMaxCalls];
static int message_count;

static void DORVIL_CALL on_progress(int32_t kind, int32_t first, int32_t second) {
  if (progress_count < kMaxCalls) {
    progress_calls[progress_count][0] = kind;
    progress_calls[progress_count][1] = first;
    progress_calls[progress_count][2] = second;
  }
  ++progress_count;
}

static void DORVIL_CALL on_comment(const char* message) {
  if (message_count < kMaxCalls) {
    size_t size = strlen(message) + 1;
    messages[message_count] = malloc(size);
    if (messages[message_count]) memcpy(messages[message_count], message, size);
  }
  ++message_count;
}

static void forget_calls(void) {
  int i;
  for (i = 0; i < message_count && i < kMaxCalls; ++i) free(messages[i]);
  message_count = 0;
  progress_count = 0;
}

static int progress_is(int index, int32_t kind, int32_t first, int32_t second) {
  return index < progress_count && progress_calls[index][0] == kind && progress_calls[index][1] == first &&
         progress_calls[index][2] == second;
}

static int message_is(int index, const char* expected) {
  return index < message_count && messages[index] && strcmp(messages[index], expected) == 0;
}

static int write_file(const char* path, const char* text) {
  FILE* file = fopen(path, "wb");
  if (!file) return 0;
  fputs(text, file);
  return fclose(file) == 0;
}

/* The whole file, or NULL when it cannot be read; the caller frees it. */
static char* read_file(const char* path) {
  FILE* file = fopen(path, "rb");
  char* text = NULL;
  size_t size = 0;
  char chunk[4096];
  size_t count;
  if (!file) return NULL;
  text = malloc(1);
  while (text && (count = fread(chunk, 1, sizeof chunk, file)) > 0) {
    char* larger = realloc(text, size + count + 1);
    if (!larger) {
      free(text);
      text = NULL;
      break;
    }
    text = larger;
    memcpy(text + size, chunk, count);
    size += count;
  }
  if (text) text[size] = '\0';
  fclose(file);
  return text;
}

static int file_is(const char* path, const char* expected) {
  char* text = read_file(path);
  int same = text && strcmp(text, expected) == 0;
  if (!same)
    fprintf(stderr, "'%s' holds:\n%s\n--- expected:\n%s\n", path, text ? text : "(unreadable)", expected);
  free(text);
  return same;
}

static int load_exports(void* library) {
  add_album = (AddAlbumFn)dlsym(library, "addAlbum");
  clear_albums = (ClearAlbumsFn)dlsym(library, "clearAlbums");
  set_progress = (SetProgressFn)dlsym(library, "setProgressCallBackFunc");
  set_comment = (SetCommentFn)dlsym(library, "setCommentCallBackFunc");
  process_template = (ProcessTemplateFn)dlsym(library, "processTemplate");
  set_macro_messages = (SetMacroMessagesFn)dlsym(library, "dorvilSetMacroMessages");
  add_album_fields = (AddAlbumFieldsFn)dlsym(library, "dorvilAddAlbumFields");
  add_track = (AddTrackFn)dlsym(library, "dorvilAddTrack");
  set_album_field = (SetFieldFn)dlsym(library, "dorvilSetAlbumField");
  set_track_field = (SetFieldFn)dlsym(library, "dorvilSetTrackField");
  return add_album && clear_albums && set_progress && set_comment && process_template && set_macro_messages &&
         add_album_fields && add_track && set_album_field && set_track_field;
}

static const char kTemplate[] =
    "v=${VERSION}\n"
    "@foreach a (${albums}) {[${a.artist}|${a.album}|${a.genre}|${a.year}|${a.playlistpath}|${a.coverpath}]"
    "<@foreach t (${a.tracks}) {${t.title}=${t.trackpath};}>\n}"
    "@else\n"
    "@progress(5, 7)end\n";

/* The second record loses its empty field; the third its leading separator
 * and its unpaired last field. */
static const char kRenderedAlbums[] = "v=" DORVIL_VERSION
                                      "\n"
                                      "[Artist||Rock|1999|pl.m3u|cover.jpg]<T1=p1.mp3;T2=p2.mp3;>\n"
                                      "[A|B||||]<>\n"
                                      "[Solo|S|G|Y|P|C]<>\n"
                                      "\n"
                                      "end\n";

static const char kStrayElse[] = "KIV : Parsing [Syntax error at line 3 near <else> '@else']";

static void add_copied_album(const char* record) {
  /* The library must keep its own copy: this one is gone after the call. */
  size_t size = strlen(record) + 1;
  char* copy = malloc(size);
  if (!copy) return;
  memcpy(copy, record, size);
  add_album(copy);
  memset(copy, 'x', size - 1);
  free(copy);
}

static void check_render_with_callbacks(const char* template_path, const char* output_path) {
  add_copied_album(
      "Artist\xA7 \xA7Rock\xA7"
      "1999\xA7pl.m3u\xA7"
      "cover.jpg\xA7T1\xA7p1.mp3\xA7T2\xA7p2.mp3");
  add_copied_album(
      "A\xA7\xA7"
      "B");
  add_copied_album(
      "\xA7Solo\xA7S\xA7G\xA7Y\xA7P\xA7"
      "C\xA7Lonely");
  set_progress(on_progress);
  set_comment(on_comment);
  process_template(template_path, output_path);

  CHECK(progress_count == 4);
  CHECK(progress_is(0, 1, 0, 2));
  CHECK(progress_is(1, 1, 1, 2));
  CHECK(progress_is(2, 1, 2, 2));
  CHECK(progress_is(3, 2, 5, 7));
  CHECK(message_count == 1);
  CHECK(message_is(0, kStrayElse));
  CHECK(file_is(output_path, kRenderedAlbums));
  forget_calls();
}

/* The album list outlives a render; switched-off callbacks are not called. */
static void check_without_callbacks(const char* template_path, const char* output_path) {
  set_progress(NULL);
  set_comment(NULL);
  process_template(template_path, output_path);
  CHECK(progress_count == 0);
  CHECK(message_count == 0);
  CHECK(file_is(output_path, kRenderedAlbums));
}

static void check_after_clear(const char* template_path, const char* output_path) {
  clear_albums();
  set_progress(on_progress);
  set_comment(on_comment);
  process_template(template_path, output_path);
  CHECK(progress_count == 1);
  CHECK(progress_is(0, 2, 5, 7));
  CHECK(message_count == 1);
  CHECK(message_is(0, kStrayElse));
  CHECK(file_is(output_path, "v=" DORVIL_VERSION "\n\nend\n"));
  forget_calls();
}

/* The library stays silent about a template it cannot open and leaves an
 * empty output, truncating what was there. */
static void check_missing_template(const char* directory, const char* output_path) {
  char missing[4096];
  snprintf(missing, sizeof missing, "%s/missing.tpl", directory);
  CHECK(write_file(output_path, "old content"));
  process_template(missing, output_path);
  CHECK(progress_count == 0);
  CHECK(message_count == 0);
  CHECK(file_is(output_path, ""));
  forget_calls();
}

/* A page that cannot be written is reported after the template's messages. */
static void check_unwritable_output(const char* template_path) {
  set_progress(NULL);
  set_comment(on_comment);
  process_template(template_path, "/dev/full");
  CHECK(message_count == 2);
  CHECK(message_is(0, kStrayElse));
  CHECK(
      message_is(1, "KIV : Parsing [Error: cannot write output file '/dev/full': No space left on device]"));
  forget_calls();
}

/* Every key of an album and of its tracks, extra ones included; a missing
 * key reads as the empty text. */
static const char kFieldsTemplate[] =
    "@foreach a (${albums}) {[${a.artist}|${a.album}|${a.genre}|${a.year}|${a.playlistpath}|${a.coverpath}|"
    "${a.folder}]<@foreach t (${a.tracks}) {${t.title}=${t.trackpath}:${t.artist}/${t.tracknumber}/"
    "${t.discnumber}/${t.duration};}>@keys(k, ${a})@foreach (${k}) {,${.}};\n}"
    "@progress(1, 2)@foreach a (${albums}) {@size(${a.tracks})${a.artist} }\n";

/* Fields pass whole: the byte 0xA7, a single space and an empty field stay
 * what they are, in order with the records around them. */
static void check_fields_albums(const char* template_path, const char* output_path) {
  clear_albums();
  set_progress(NULL);
  set_comment(on_comment);
  add_album("R\xA7 \xA7G");
  CHECK(add_album_fields("Fran\xC3\xA7ois \xC2\xA7", " ", "", NULL, "pl.m3u", "c.jpg") == DORVIL_OK);
  CHECK(set_album_field("folder", "C:\\Music\\F") == DORVIL_OK);
  CHECK(set_track_field("artist", "X") == DORVIL_NO_TRACK);
  CHECK(add_track("One", "1.mp3") == DORVIL_OK);
  CHECK(set_track_field("artist", "Mira Holt feat. Dax Rell") == DORVIL_OK);
  CHECK(set_track_field("tracknumber", "1") == DORVIL_OK);
  CHECK(set_track_field("discnumber", "2") == DORVIL_OK);
  CHECK(set_track_field("duration", "215") == DORVIL_OK);
  CHECK(set_track_field("duration", "216") == DORVIL_OK);
  CHECK(add_track(NULL, "2.mp3") == DORVIL_OK);
  CHECK(set_track_field("title", "no") == DORVIL_UNKNOWN_FIELD);
  CHECK(set_track_field(NULL, "no") == DORVIL_UNKNOWN_FIELD);
  CHECK(set_album_field("tracks", "no") == DORVIL_UNKNOWN_FIELD);
  CHECK(add_album_fields(NULL, NULL, NULL, NULL, NULL, NULL) == DORVIL_OK);
  process_template(template_path, output_path);
  CHECK(message_count == 0);
  CHECK(file_is(output_path,
                "[R||G||||]<>,album,artist,genre,tracks;\n"
                "[Fran\xC3\xA7ois \xC2\xA7| |||pl.m3u|c.jpg|C:\\Music\\F]<One=1.mp3:Mira Holt feat. Dax "
                "Rell/1/2/216;=2.mp3:///;>,album,artist,coverpath,folder,genre,playlistpath,tracks,year;\n"
                "[||||||]<>,album,artist,coverpath,genre,playlistpath,tracks,year;\n"
                "0R 2Fran\xC3\xA7ois \xC2\xA7 0 "));
  forget_calls();

  /* Only an album from dorvilAddAlbumFields takes tracks and fields. */
  add_album("S\xA7T");
  CHECK(add_track("x", "y") == DORVIL_NO_ALBUM);
  CHECK(set_album_field("folder", "f") == DORVIL_NO_ALBUM);
  CHECK(set_track_field("artist", "a") == DORVIL_NO_ALBUM);
  clear_albums();
  CHECK(add_track("x", "y") == DORVIL_NO_ALBUM);
}

/* A track added from a callback while a render runs: the albums that render
 * has made keep reading the texts they were made from (no access to freed
 * memory, which valgrind and the sanitizers would see); the next render
 * sees the track. */
static void DORVIL_CALL add_track_on_progress(int32_t kind, int32_t first, int32_t second) {
  (void)first;
  (void)second;
  if (kind == 2) add_track("Late", "late.mp3");
}

static void check_album_grown_during_render(const char* template_path, const char* output_path) {
  int i;
  char title[32];
  clear_albums();
  CHECK(add_album_fields("An artist long enough to live outside the string", "Album", "", "", "", "") == 0);
  for (i = 0; i < 3; ++i) {
    snprintf(title, sizeof title, "Track %d of a long album", i);
    CHECK(add_track(title, "t.mp3") == DORVIL_OK);
  }
  set_progress(add_track_on_progress);
  set_comment(on_comment);
  process_template(template_path, output_path);
  set_progress(NULL);
  CHECK(message_count == 0);
  CHECK(file_is(
      output_path,
      "[An artist long enough to live outside the string|Album|||||]<Track 0 of a long album=t.mp3:///;"
      "Track 1 of a long album=t.mp3:///;Track 2 of a long album=t.mp3:///;>,album,artist,coverpath,"
      "genre,playlistpath,tracks,year;\n3An artist long enough to live outside the string "));
  process_template(template_path, output_path);
  CHECK(file_is(
      output_path,
      "[An artist long enough to live outside the string|Album|||||]<Track 0 of a long album=t.mp3:///;"
      "Track 1 of a long album=t.mp3:///;Track 2 of a long album=t.mp3:///;Late=late.mp3:///;>,album,"
      "artist,coverpath,genre,playlistpath,tracks,year;\n4An artist long enough to live outside the "
      "string "));
  clear_albums();
  forget_calls();
}

/* Messages of macro bodies reach a host that asked for them, after the
 * template's own, and no other: not before it asks, nor after it stops. */
static const char kMacroTemplate[] =
    "@macro(row, a) {<td>@htmlescpe(${a})</td>\n"
    "@if (1 {x}}\n"
    "@row(one)\n"
    "@else\n"
    "@row(two)";
static const char kMacroPage[] = "<td></td>\nx\n\n<td></td>\nx";
static const char kMacroElse[] = "KIV : Parsing [Syntax error at line 4 near <else> '@else']";

static void check_macro_messages(const char* template_path, const char* output_path) {
  int round;
  CHECK(write_file(template_path, kMacroTemplate));
  set_progress(NULL);
  set_comment(on_comment);
  for (round = 0; round < 3; ++round) {
    set_macro_messages(round == 1 ? 1 : 0);
    process_template(template_path, output_path);
    CHECK(file_is(output_path, kMacroPage));
    CHECK(message_is(0, kMacroElse));
    if (round == 1) {
      CHECK(message_count == 5);
      CHECK(message_is(1, "KIV : Parsing [In macro @row called at line 3: Undefined macro: @htmlescpe at line 1]"));
      CHECK(message_is(2, "KIV : Parsing [In macro @row called at line 3: Syntax error, expected comma or close parenthesis at line 2 near <openbrace> '{']"));
      CHECK(message_is(3, "KIV : Parsing [In macro @row called at line 5: Undefined macro: @htmlescpe at line 1]"));
      CHECK(message_is(4, "KIV : Parsing [In macro @row called at line 5: Syntax error, expected comma or close parenthesis at line 2 near <openbrace> '{']"));
    } else {
      CHECK(message_count == 1);
    }
    forget_calls();
  }
}

int main(int argc, char** argv) {
#if defined(_WIN32)
  char directory[MAX_PATH + 32];
  DWORD length = GetTempPathA(MAX_PATH, directory);
  if (length == 0 || length > MAX_PATH) return 1;
  strcpy(directory + length, "dorvil_c_host_XXXXXX");
#else
  char directory[] = "/tmp/dorvil_c_host_XXXXXX";
#endif
  char template_path[4096];
  char output_path[4096];
  void* library;

  if (argc != 2) {
    fprintf(stderr, "usage: c_host PATH_OF_LIBDORVIL\n");
    return 2;
  }
  library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    fprintf(stderr, "c_host: %s\n", dlerror());
    return 1;
  }
  if (!load_exports(library)) {
    fprintf(stderr, "c_host: an export is missing: %s\n", dlerror());
    dlclose(library);
    return 1;
  }
  if (!mkdtemp(directory)) {
    perror("c_host: mkdtemp");
    dlclose(library);
    return 1;
  }
  snprintf(template_path, sizeof template_path, "%s/albums.tpl", directory);
  snprintf(output_path, sizeof output_path, "%s/albums.out", directory);
  CHECK(write_file(template_path, kTemplate));

  check_render_with_callbacks(template_path, output_path);
  check_without_callbacks(template_path, output_path);
  check_after_clear(template_path, output_path);
  check_missing_template(directory, output_path);
  check_unwritable_output(template_path);
  check_macro_messages(template_path, output_path);
  CHECK(write_file(template_path, kFieldsTemplate));
  check_fields_albums(template_path, output_path);
  check_album_grown_during_render(template_path, output_path);

  set_progress(NULL);
  set_comment(NULL);
  dlclose(library);
  remove(template_path);
  remove(output_path);
  rmdir(directory);
  if (failures) fprintf(stderr, "c_host: %d check(s) failed\n", failures);
  return failures ? 1 : 0;
}
