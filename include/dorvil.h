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

#ifdef __cplusplus
}
#endif

#endif /* DORVIL_H */
