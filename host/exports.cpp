// The functions the host calls. Nothing may cross back into the host
// as an exception: every body catches everything.
#include "dorvil.h"
#include "host/album_export.h"
#include "host/host_functions.h"

extern "C" {

DORVIL_API void DORVIL_CALL addAlbum(const char* record) {
  // A null record is no album; there is nothing to add.
  if (!record) return;
  try {
    KIV::albumList().emplace_back(record);
  } catch (...) {
  }
}

DORVIL_API void DORVIL_CALL clearAlbums(void) {
  KIV::clearAlbumList();
}

DORVIL_API void DORVIL_CALL setProgressCallBackFunc(ProgressCallBackFunc callback) {
  KIV::progressSlot() = callback;
}

DORVIL_API void DORVIL_CALL setCommentCallBackFunc(CommentCallBackFunc callback) {
  KIV::commentSlot() = callback;
}

DORVIL_API void DORVIL_CALL dorvilSetMacroMessages(int32_t on) {
  KIV::macroMessagesSlot() = on != 0;
}

DORVIL_API void DORVIL_CALL processTemplate(const char* templatePath, const char* outputPath) {
  try {
    KIV::exportAlbums(templatePath, outputPath);
  } catch (...) {
  }
}

}  // extern "C"
