/* dorvil: exports a music collection's album list through a text template.
 *
 * The host hands over one record per album (fields separated by the byte
 * 0xA7: artist, album, genre, year, playlist path, cover path, then pairs of
 * track title and track path; a single space stands for an empty field),
 * optionally registers a progress and a message callback, and asks for one
 * template file to be rendered into one output file. Call the functions from
 * one thread at a time; the callbacks are called on that thread, from inside
 * processTemplate. */
#ifndef DORVIL_H
#define DORVIL_H

#include <stdint.h>

/* The functions and both callbacks use the C calling convention,
 * cdecl, on every platform. On 32-bit Windows that must be said: a host
 * compiled with stdcall as its default would otherwise call them, or hand
 * callbacks over, with the wrong convention and corrupt its stack. The DLL
 * exports the plain names (addAlbum, not _addAlbum or addAlbum@4). */
#if defined(_WIN32)
#define DORVIL_CALL __cdecl
#if defined(DORVIL_BUILDING_LIBRARY)
#define DORVIL_API __declspec(dllexport)
#else
#define DORVIL_API __declspec(dllimport)
#endif
#else
#define DORVIL_CALL
#define DORVIL_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* kind 1: (album index, index of the last album) while albums are prepared;
 * kind 2: two numbers sent by a template through @progress(a, b). */
typedef void(DORVIL_CALL* ProgressCallBackFunc)(int32_t kind, int32_t first, int32_t second);
/* One message, "KIV : Parsing [...]"; the text is valid only during the call. */
typedef void(DORVIL_CALL* CommentCallBackFunc)(const char* message);

/* Appends a copy of the record to the album list. */
DORVIL_API void DORVIL_CALL addAlbum(const char* record);
/* Empties the album list. */
DORVIL_API void DORVIL_CALL clearAlbums(void);
/* Replaces the progress callback; NULL switches progress reports off. */
DORVIL_API void DORVIL_CALL setProgressCallBackFunc(ProgressCallBackFunc callback);
/* Replaces the message callback; NULL switches messages off. */
DORVIL_API void DORVIL_CALL setCommentCallBackFunc(CommentCallBackFunc callback);
/* Renders the template over the album list into the output file (created or
 * truncated, written in binary mode, also when messages were reported). */
DORVIL_API void DORVIL_CALL processTemplate(const char* templatePath, const char* outputPath);
/* Messages recorded inside a macro body are not sent (on == 0, the default).
 * With on != 0, later renders send them too, after the template's own, each
 * as "KIV : Parsing [In macro @name called at line N: message]": N is the
 * line where the call ended, the message's own line that of the macro's
 * body in the file it was defined in. For tools that help template authors;
 * a page built from macros may send many. */
DORVIL_API void DORVIL_CALL dorvilSetMacroMessages(int32_t on);

/* Albums with their fields already separated.
 *
 * Beside records, a host may hand over an album field by field: a field is
 * any zero-terminated bytes, taken whole (the byte 0xA7, an empty field and
 * a single space stay what they are), and NULL is the empty field. Such an
 * album is added to the same album list, in order with the records, and a
 * template sees it as it sees a record's album ("artist", "album", "genre",
 * "year", "playlistpath", "coverpath", "tracks" with "title" and
 * "trackpath"), all six fields always present, and in addition the extra
 * fields that were given:
 *   album:  "folder"      the folder that holds the album
 *   track:  "artist"      the track's own artist (a compilation's performer)
 *           "tracknumber" its number on the disc
 *           "discnumber"  the number of its disc
 *           "duration"    its length in whole seconds
 * A field set twice keeps the later value. The functions return DORVIL_OK,
 * or one of the codes below and change nothing. */
#define DORVIL_OK 0
#define DORVIL_NO_ALBUM 1      /* the album list does not end with an album from dorvilAddAlbumFields */
#define DORVIL_NO_TRACK 2      /* that album has no track yet */
#define DORVIL_UNKNOWN_FIELD 3 /* the name is NULL or names no extra field */
#define DORVIL_NO_MEMORY 4

/* Appends an album with its six fields and no tracks to the album list. */
DORVIL_API int32_t DORVIL_CALL dorvilAddAlbumFields(const char* artist, const char* album, const char* genre,
                                                    const char* year, const char* playlistPath,
                                                    const char* coverPath);
/* Appends a track to the album added last. */
DORVIL_API int32_t DORVIL_CALL dorvilAddTrack(const char* title, const char* trackPath);
/* Sets an extra field of the album added last ("folder"). */
DORVIL_API int32_t DORVIL_CALL dorvilSetAlbumField(const char* name, const char* value);
/* Sets an extra field of that album's last track ("artist", "tracknumber",
 * "discnumber", "duration"). */
DORVIL_API int32_t DORVIL_CALL dorvilSetTrackField(const char* name, const char* value);

#ifdef __cplusplus
}
#endif

#endif /* DORVIL_H */
