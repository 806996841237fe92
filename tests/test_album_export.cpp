// The album export in-process: records in, progress, messages and the
// output file out.
#include <gtest/gtest.h>

#include "host/album_export.h"
#include "host/album_fields.h"
#include "host/host_functions.h"
#include "support/harness.h"

using dorvil_test::exportAlbums;
using dorvil_test::record;

namespace {

const char kListTemplate[] =
    "@foreach a (${albums}) {${a.artist}|${a.album}|${a.genre}|@size(${a.tracks})"
    "@foreach t (${a.tracks}) {/${t.title}=${t.trackpath}};\n}";

}  // namespace

TEST(AlbumExport, RecordsBecomeAlbums) {
  auto result =
      exportAlbums(kListTemplate, {
                                      record({"A", "B", "Rock", "1999", "p.m3u", "c.jpg", "T1", "P1", "T2"}),
                                      "A\xA7\xA7"
                                      "B",
                                      record({"A", " ", "B"}),
                                      "\xA7"
                                      "Lead",
                                  });
  EXPECT_EQ(result.output,
            "A|B|Rock|1/T1=P1;\n"
            "A|B||0;\n"
            "A||B|0;\n"
            "Lead|||0;\n");
  EXPECT_TRUE(result.messages.empty());
  EXPECT_EQ(result.progress,
            (std::vector<std::array<int32_t, 3>>{{1, 0, 3}, {1, 1, 3}, {1, 2, 3}, {1, 3, 3}}));
}

TEST(AlbumExport, FieldsPresentAsTheRecordHasThem) {
  auto result = exportAlbums("@foreach a (${albums}) {@keys(k, ${a})@foreach (${k}) {${.} }}",
                             {record({"A", "B", "C"}), record({"A", "B", "C", "D", "E", "F"})});
  EXPECT_EQ(result.output,
            "album artist genre tracks album artist coverpath genre playlistpath tracks year ");
}

TEST(AlbumExport, NoAlbums) {
  auto result = exportAlbums("[@isarray(${albums})]", {});
  EXPECT_EQ(result.output, "[0]");
  EXPECT_TRUE(result.progress.empty());
}

TEST(AlbumExport, MessagesReachTheHostAndOutputIsStillWritten) {
  auto result = exportAlbums("a\r\n@else\r\nb @next", {});
  EXPECT_EQ(result.output, "a\r\n\r\nb ");
  EXPECT_EQ(result.messages, (std::vector<std::string>{
                                 "KIV : Parsing [Syntax error at line 2 near <else> '@else']",
                                 "KIV : Parsing [Syntax error at line 3 near <next> '@next']",
                             }));
}

TEST(AlbumExport, LongMessagesArePassedWhole) {
  std::string name(2000, 'n');
  auto result = exportAlbums("@" + name + "()", {});
  ASSERT_EQ(result.messages.size(), 1u);
  EXPECT_EQ(result.messages[0], "KIV : Parsing [Undefined macro: @" + name + " at line 1]");
}

TEST(AlbumExport, HostFunctionsAreRegistered) {
  auto result = exportAlbums(
      "@htmlescape('a<b', ' & \"')|@xmlescape('\xE9')|@filename('C:\\\\M\\\\01.mp3')|"
      "@filepath('C:\\\\M\\\\01.mp3')|@replace('a.b', '.', '..')",
      {});
  EXPECT_EQ(result.output, "a&lt;b &amp; &quot;|&#233;|01.mp3|C:\\M|a..b");
  EXPECT_TRUE(result.messages.empty());
}

TEST(AlbumExport, ProgressFromTheTemplate) {
  auto result = exportAlbums("@progress('3.9', '-2.7')@progress('abc')", {});
  EXPECT_EQ(result.progress, (std::vector<std::array<int32_t, 3>>{{2, 3, -2}, {2, 0, 0}}));
}

TEST(AlbumExport, MissingTemplateLeavesAnEmptyOutput) {
  dorvil_test::ScratchDirectory scratch;
  std::string output = scratch.write("out.txt", "old content");
  KIV::exportAlbums((scratch.path() + "/missing.kiv").c_str(), output.c_str());
  EXPECT_EQ(dorvil_test::readFile(output), "");
  KIV::exportAlbums(nullptr, output.c_str());
  EXPECT_EQ(dorvil_test::readFile(output), "");
  KIV::exportAlbums((scratch.path() + "/missing.kiv").c_str(), nullptr);
}

TEST(AlbumExport, ValueMisuseIsReportedAndTheRenderGoesOn) {
  // A non-scalar right operand outside a function call abandons its
  // statement; the message reaches the host and the rest renders.
  auto result = exportAlbums("before @set(r, 1 + ${albums}) after", {record({"A"})});
  EXPECT_EQ(result.output, "before  after");
  EXPECT_EQ(result.messages, (std::vector<std::string>{"KIV : Parsing [Object is not a scalar at line 1]"}));
}

TEST(AlbumExport, ValuesThatHoldThemselvesAreReclaimed) {
  // The leak check of the sanitizer build fails this test if the cycles
  // survive the export.
  auto result = exportAlbums(
      "@set(h.a, 1)@set(h.k, 0)@set(h.k, ${h})@set(g.k, 0)@push(g.k, ${g})"
      "@foreach a (${albums}) {@set(a.self, 0)@set(a.self, "
      "${a})}${h.k.k.a}@size(${g.k})${a.self.self.artist}",
      {record({"A", "B"})});
  EXPECT_EQ(result.output, "11A");
  EXPECT_TRUE(result.messages.empty());
}

namespace {

// A host that changes the album list from inside its progress callback:
// the albums already built read their texts inside the records, which must
// stay alive and in place until the export ends.
int progressCalls = 0;
void clearOnSecondAlbum(int32_t kind, int32_t, int32_t) {
  if (kind == 1 && ++progressCalls == 2) KIV::clearAlbumList();
}
void addManyShortRecords(int32_t kind, int32_t, int32_t) {
  if (kind != 1 || ++progressCalls != 2) return;
  for (int i = 0; i < 100; ++i) KIV::albumList().emplace_back("x\xA7y");  // the list moves
}

std::string exportWithProgress(KIV::ProgressCallBackFunc progress, const std::vector<std::string>& records) {
  dorvil_test::ScratchDirectory scratch;
  const std::string templatePath = scratch.write("t.kiv", "@foreach a (${albums}) {${a.artist}/${a.album};}");
  const std::string outputPath = scratch.path() + "/out.txt";
  KIV::albumList() = records;
  progressCalls = 0;
  KIV::progressSlot() = progress;
  KIV::exportAlbums(templatePath.c_str(), outputPath.c_str());
  KIV::progressSlot() = nullptr;
  KIV::albumList().clear();
  return dorvil_test::readFile(outputPath);
}

std::vector<std::string>* writeFailureMessages = nullptr;

void captureWriteFailureMessage(const char* message) {
  writeFailureMessages->push_back(message);
}

// Renders `templateText` into `outputPath` and returns the messages.
std::vector<std::string> messagesOfExportTo(const dorvil_test::ScratchDirectory& scratch,
                                            const std::string& templateText, const std::string& outputPath) {
  const std::string templatePath = scratch.write("template.kiv", templateText);
  std::vector<std::string> messages;
  writeFailureMessages = &messages;
  KIV::commentSlot() = captureWriteFailureMessage;
  KIV::exportAlbums(templatePath.c_str(), outputPath.c_str());
  KIV::commentSlot() = nullptr;
  writeFailureMessages = nullptr;
  return messages;
}

}  // namespace

TEST(AlbumExport, AlbumListChangedFromACallbackDuringTheExport) {
  const std::string longArtist = "An artist whose name is longer than a short string";
  // Cleared while the second album is prepared: the first one was built and
  // still reads its record; the rest are gone.
  EXPECT_EQ(exportWithProgress(clearOnSecondAlbum, {record({longArtist, "First album, long enough"}),
                                                    record({"B", "Second"}), record({"C", "Third"})}),
            longArtist + "/First album, long enough;");
  // Records added from the callback move the list (a short record's text
  // moves with it) and are exported too.
  const std::string added = exportWithProgress(addManyShortRecords, {"a\xA7"
                                                                     "b",
                                                                     record({longArtist, "c"})});
  EXPECT_EQ(added.substr(0, 4 + longArtist.size() + 3), "a/b;" + longArtist + "/c;");
  EXPECT_EQ(added.size(), 4 + longArtist.size() + 3 + 100 * 4);
}

TEST(AlbumExport, ChangingAnAlbumFieldLeavesTheRecordAlone) {
  const std::vector<std::string> records = {record({"Artist with a long name here", "Album"})};
  auto first = exportAlbums(
      "@foreach a (${albums}) {@set(a.artist, \"X\")}@foreach a (${albums}) {${a.artist}}", records);
  EXPECT_EQ(first.output, "X");
  EXPECT_TRUE(first.messages.empty());
  auto second = exportAlbums("${albums[0].artist}", records);
  EXPECT_EQ(second.output, "Artist with a long name here");
  EXPECT_EQ(records[0], record({"Artist with a long name here", "Album"}));
}

// An album handed over field by field (the fields of a record), each track
// with an artist of its own.
std::string fieldsAlbumOf(const std::vector<std::string>& fields) {
  const char* const albumFields[6] = {fields[0].c_str(), fields[1].c_str(), fields[2].c_str(),
                                      fields[3].c_str(), fields[4].c_str(), fields[5].c_str()};
  std::string album = KIV::fieldsAlbum(albumFields);
  for (std::size_t i = 6; i + 1 < fields.size(); i += 2) {
    album += KIV::fieldEntry(KIV::AlbumField::TrackTitle, fields[i].c_str()) +
             KIV::fieldEntry(KIV::AlbumField::TrackPath, fields[i + 1].c_str()) +
             KIV::fieldEntry(KIV::AlbumField::TrackArtist, "Guest Artist Name");
  }
  return album;
}

// Albums are made when a loop reaches them and given back when it has left
// them behind unchanged. Whatever a template changed in an album, through a
// loop variable, a kept copy or a macro parameter, must still be there when
// the album is looked at again; changes to a copy's own list must not. The
// same holds for albums made from records and from fields.
TEST(AlbumExport, AlbumsMadeOnDemandKeepEveryChange) {
  // Fields longer than a short string, so that albums read their records.
  const std::vector<std::vector<std::string>> albums = {
      {"First Artist Name", "First Album Title", "Rock", "1999", "C:\\m\\a.m3u", "C:\\m\\a.jpg",
       "Opening Track", "C:\\m\\a1.mp3", "Second Track", "C:\\m\\a2.mp3"},
      {"Second Artist Name", "Second Album", "Jazz", "2001", "C:\\m\\b.m3u", "C:\\m\\b.jpg",
       "Only Track Here", "C:\\m\\b1.mp3"},
      {"Third Artist Name", "Third Album", "Pop", "2003", " ", " ", "Alpha Song", "C:\\m\\c1.mp3",
       "Beta Song", "C:\\m\\c2.mp3"},
  };
  std::vector<std::string> records;
  std::vector<std::string> fieldsAlbums;
  for (const auto& album : albums) {
    records.push_back(record(album));
    fieldsAlbums.push_back(fieldsAlbumOf(album));
  }
  struct Row {
    const char* text;
    const char* output;
  };
  const Row rows[] = {
      {"@foreach a (${albums}) {@set(a.artist, 'Z')}@foreach a (${albums}) {${a.artist};}", "Z;Z;Z;"},
      {"@foreach a (${albums}) {@set(a.extra, 'x')@unset(a.genre)}@foreach a (${albums}) "
       "{[${a.extra}${a.genre}]}",
       "[][][]"},
      {"@foreach a (${albums}) {@foreach t (${a.tracks}) {@set(t.title, 'T')}}"
       "@foreach a (${albums}) {@foreach t (${a.tracks}) {${t.title}}}",
       "TTTTT"},
      {"@foreach a (${albums}) {@push(a.tracks, 'x')}@foreach a (${albums}) {@size(${a.tracks})}", "323"},
      {"@foreach a (${albums}) {@set(a.tracks[0], 'gone')}@foreach a (${albums}) "
       "{${a.tracks[0]}${a.tracks[1].title};}",
       "goneSecond Track;gone;goneBeta Song;"},
      {"@foreach a (${albums}) {@set(albums[0].year, 'Y')}${albums[0].year} @foreach a (${albums}) "
       "{${a.year};}",
       "Y Y;2001;2003;"},
      {"@set(keep, ${albums[1]})@foreach a (${albums}) {}@set(keep.artist, 'K')@foreach a (${albums}) "
       "{${a.artist};}",
       "First Artist Name;K;Third Artist Name;"},
      {"@foreach a (${albums}) {@set(t, ${a.tracks[0]})}@set(t.title, 'L')"
       "@foreach a (${albums}) {@foreach t (${a.tracks}) {${t.title},}}",
       "Opening Track,Second Track,Only Track Here,L,Beta Song,"},
      {"@macro(m, x) {@set(x.title, 'M')}@foreach a (${albums}) {@foreach t (${a.tracks}) {@m(${t})@last}}"
       "@foreach a (${albums}) {${a.tracks[0].title};}",
       "M;M;M;"},
      {"@foreach a (${albums}) {@foreach b (${albums}) {@set(b.year, ${a.year})}}@foreach a (${albums}) "
       "{${a.year};}",
       "1999;1999;1999;"},
      {"@foreach a (${albums}) {@set(a.artist, ${a.artist})}@foreach a (${albums}) {${a.artist};}",
       "First Artist Name;Second Artist Name;Third Artist Name;"},
      {"@foreach a (${albums}) {@pop(d, a.tracks)}@foreach a (${albums}) {@size(${a.tracks})}", "101"},
      {"@foreach a (${albums}) {@keys(a.k, a)@setif(a.genre, 'G')}@foreach a (${albums}) "
       "{@size(${a.k})${a.genre};}",
       "0Rock;0Jazz;0Pop;"},
      {"@foreach a (${albums}) {@foreach a.year (1, 2) {}}@foreach a (${albums}) {${a.year};}", "2;2;2;"},
      {"@macro(m, y) {@set(y, 'M')}@foreach a (${albums}) {@m(${a.year})@set(v, ${a.tracks})@push(v, 1)}"
       "@foreach a (${albums}) {${a.year}@size(${a.tracks});}",
       "19992;20011;20032;"},
  };
  for (const auto& list : {records, fieldsAlbums}) {
    for (const Row& row : rows) {
      SCOPED_TRACE(row.text);
      auto result = exportAlbums(row.text, list);
      EXPECT_EQ(result.output, row.output);
      EXPECT_TRUE(result.messages.empty());
    }
  }
  // A track's own artist changes in place like its title; left alone,
  // albums from fields read as they were handed over, however often a loop
  // gives them back.
  EXPECT_EQ(exportAlbums("@foreach a (${albums}) {@foreach t (${a.tracks}) {@set(t.artist, 'G')}}"
                         "@foreach a (${albums}) {@foreach t (${a.tracks}) {${t.artist}}}",
                         fieldsAlbums)
                .output,
            "GGGGG");
  EXPECT_EQ(exportAlbums(
                "@foreach a (${albums}) {}@foreach a (${albums}) {@foreach t (${a.tracks}) {${t.artist}/}}",
                fieldsAlbums)
                .output,
            "Guest Artist Name/Guest Artist Name/Guest Artist Name/Guest Artist Name/Guest Artist Name/");
}

// A loop makes each album where the one it gave back last lay, rewriting
// its values; albums of every shape in turn (fewer album fields, more and
// fewer tracks, a title without its path, fields written as one space) must
// read exactly as made afresh, on a second loop too.
TEST(AlbumExport, AlbumsMadeInTurnReadAsTheirRecords) {
  const std::vector<std::vector<std::string>> albums = {
      {"Artist One", "Album One", "Rock", "1999", "C:\\p1.m3u", "C:\\c1.jpg", "Song A", "C:\\a.mp3", "Song B",
       "C:\\b.mp3", "Song C", "C:\\c.mp3"},
      {"Artist Two", "Album Two", "Jazz", "2001", "C:\\p2.m3u", "C:\\c2.jpg", "Song D", "C:\\d.mp3",
       "Leftover Title"},
      {"Artist Three", "Album Three", "Pop", "2003", "C:\\p3.m3u", "C:\\c3.jpg"},
      {"Artist Four", " ", "Folk", " ", "C:\\p4.m3u", " ", "Song E", " ", " ", "C:\\f.mp3"},
      {"Artist Six", "Album Six", "Soul", "2006", "C:\\p6.m3u", "C:\\c6.jpg", "S1", "P1", "S2", "P2", "S3",
       "P3", "S4", "P4"},
      {"Artist Five", "Album Five", "Blues"},
      {"Artist Seven", "Album Seven", "Funk", "2007"},
      {"Artist Eight", "Album Eight", "Punk", "2008", "C:\\p8.m3u", "C:\\c8.jpg", "Song G", "C:\\g.mp3",
       "Song H", "C:\\h.mp3"},
  };
  std::vector<std::string> records;
  for (const auto& album : albums) records.push_back(record(album));
  const std::string loop =
      "@foreach a (${albums}) {@keys(k, ${a})@foreach (${k}) {${.},}|${a.artist}|${a.album}|${a.genre}|"
      "${a.year}|${a.playlistpath}|${a.coverpath}|@foreach t (${a.tracks}) {${t.title}=${t.trackpath};}/}";
  const std::string once =
      "album,artist,coverpath,genre,playlistpath,tracks,year,|Artist One|Album One|Rock|1999|C:\\p1.m3u|"
      "C:\\c1.jpg|Song A=C:\\a.mp3;Song B=C:\\b.mp3;Song C=C:\\c.mp3;/"
      "album,artist,coverpath,genre,playlistpath,tracks,year,|Artist Two|Album Two|Jazz|2001|C:\\p2.m3u|"
      "C:\\c2.jpg|Song D=C:\\d.mp3;/"
      "album,artist,coverpath,genre,playlistpath,tracks,year,|Artist Three|Album Three|Pop|2003|C:\\p3.m3u|"
      "C:\\c3.jpg|/"
      "album,artist,coverpath,genre,playlistpath,tracks,year,|Artist Four||Folk||C:\\p4.m3u||Song E=;"
      "=C:\\f.mp3;/"
      "album,artist,coverpath,genre,playlistpath,tracks,year,|Artist Six|Album Six|Soul|2006|C:\\p6.m3u|"
      "C:\\c6.jpg|S1=P1;S2=P2;S3=P3;S4=P4;/"
      "album,artist,genre,tracks,|Artist Five|Album Five|Blues||||/"
      "album,artist,genre,tracks,year,|Artist Seven|Album Seven|Funk|2007|||/"
      "album,artist,coverpath,genre,playlistpath,tracks,year,|Artist Eight|Album Eight|Punk|2008|C:\\p8.m3u|"
      "C:\\c8.jpg|Song G=C:\\g.mp3;Song H=C:\\h.mp3;/";
  auto result = exportAlbums(loop + loop, records);
  EXPECT_EQ(result.output, once + once);
  EXPECT_TRUE(result.messages.empty());

  // Albums that all have tracks are each made in the one given back two
  // passes before: fields of one space over texts and texts over them.
  records = {
      record({"Artist X1", "Album X1", "Rock", "1991", "C:\\x1.m3u", "C:\\x1.jpg", "T1", "P1", "T2", "P2"}),
      record({"Artist X2", "Album X2", "Jazz", "1992", "C:\\x2.m3u", "C:\\x2.jpg", "T3", "P3"}),
      record({"Artist X3", " ", "Pop", " ", "C:\\x3.m3u", " ", " ", "P4", "T5", " "}),
      record({"Artist X4", "Album X4", "Funk", "1994", "C:\\x4.m3u", "C:\\x4.jpg", "T6", "P6", "T7", "P7",
              "T8", "P8"}),
      record({"Artist X5", " ", "Soul", "1995", " ", "C:\\x5.jpg", "T9", " "}),
      record(
          {"Artist X6", "Album X6", "Punk", "1996", "C:\\x6.m3u", "C:\\x6.jpg", "T10", "P10", "T11", "P11"}),
  };
  result = exportAlbums(
      "@foreach a (${albums}) {${a.artist}|${a.album}|${a.year}|${a.playlistpath}|${a.coverpath}|"
      "@foreach t (${a.tracks}) {${t.title}=${t.trackpath};}/}",
      records);
  EXPECT_EQ(result.output,
            "Artist X1|Album X1|1991|C:\\x1.m3u|C:\\x1.jpg|T1=P1;T2=P2;/"
            "Artist X2|Album X2|1992|C:\\x2.m3u|C:\\x2.jpg|T3=P3;/"
            "Artist X3|||C:\\x3.m3u||=P4;T5=;/"
            "Artist X4|Album X4|1994|C:\\x4.m3u|C:\\x4.jpg|T6=P6;T7=P7;T8=P8;/"
            "Artist X5||1995||C:\\x5.jpg|T9=;/"
            "Artist X6|Album X6|1996|C:\\x6.m3u|C:\\x6.jpg|T10=P10;T11=P11;/");
  EXPECT_TRUE(result.messages.empty());
}

// An output that cannot be opened, or whose writes fail, is reported once,
// after the template's own messages, with the system's reason.
TEST(AlbumExport, OutputThatCannotBeWrittenIsReported) {
  dorvil_test::ScratchDirectory scratch;
  struct Row {
    std::string output;
    std::string reason;
  };
#ifdef _WIN32
  // The Windows C runtime words a directory opened as a file so.
  const char* const directoryReason = "Permission denied";
#else
  const char* const directoryReason = "Is a directory";
#endif
  const std::vector<Row> rows = {
      {"/dev/full", "No space left on device"},
      {scratch.path() + "/missing/out.txt", "No such file or directory"},
      {scratch.path(), directoryReason},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE("output: " + row.output);
    EXPECT_EQ(messagesOfExportTo(scratch, "page @else", row.output),
              (std::vector<std::string>{
                  "KIV : Parsing [Syntax error at line 1 near <else> '@else']",
                  "KIV : Parsing [Error: cannot write output file '" + row.output + "': " + row.reason + "]",
              }));
  }
  // A page larger than the file's buffer fails in a write, not only in the
  // final flush.
  EXPECT_EQ(messagesOfExportTo(scratch, dorvil_test::repeat("0123456789", 100000), "/dev/full"),
            (std::vector<std::string>{
                "KIV : Parsing [Error: cannot write output file '/dev/full': No space left on device]"}));
  // Nothing to write is no failure, and a good output gets no message.
  EXPECT_TRUE(messagesOfExportTo(scratch, "", "/dev/full").empty());
  EXPECT_TRUE(messagesOfExportTo(scratch, "page", scratch.path() + "/out.txt").empty());
  EXPECT_EQ(dorvil_test::readFile(scratch.path() + "/out.txt"), "page");
}
