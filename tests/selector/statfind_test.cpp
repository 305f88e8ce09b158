// STATFIND: the coordinate box and whole sessions on the virtual screen, on
// a station list written into a temporary current directory.

#include "selector/statfind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../converter/climba_fixture.h"
#include "console/files.h"

namespace {

using climba_test::crlf;
using climba_test::Dialogue;
using climba_test::WorkDir;
using statfind::S;

// One station position with the verdict expected of `inside`. `where` is printed on failure,
// because the bare comparison of two bools would not tell which edge went wrong.
struct BoxCase {
  float LAT, LON;
  bool inside;
  const char* where;
};

TEST(Box, ClosedAtTheMinimumOpenAtTheMaximum) {
  // The values stand in the order LATMIN, LATMAX, LONMIN, LONMAX. The edge case uses the same
  // literal 52.1f, so both sides hold the identical float and the comparison at LATMAX is one of
  // true equality.
  statfind::Box box{50, 52.1f, -5, 6};
  const BoxCase cases[] = {
      {50, -5, true, "on both minima"},   {51, 0, true, "inside"},
      {52.1f, 0, false, "on LATMAX"},     {51, 6, false, "on LONMAX"},
      {49.99f, 0, false, "below LATMIN"}, {51, -5.01f, false, "west of LONMIN"},
      {52.09f, 5.99f, true, "just inside both maxima"}};
  for (const BoxCase& c : cases) {
    climba::Station s;
    s.LAT = c.LAT;
    s.LON = c.LON;
    EXPECT_EQ(statfind::inside(box, s), c.inside) << c.where;
  }
  // With both latitudes at 50 a station at 50 passes the closed minimum but fails the open
  // maximum. Its longitude 0 lies well within -5 ... 6, so latitude alone decides.
  box.LATMAX = box.LATMIN;
  climba::Station on_min;
  on_min.LAT = 50;
  on_min.LON = 0;
  EXPECT_FALSE(statfind::inside(box, on_min)) << "equal minimum and maximum hold nothing";
}

// `records` stations: a few near the box 50 ... 52.1 N, 5 ... 6 E, the rest
// far away, the last one inside; with 4000 of them, record 4000 lies inside
// too (beyond the 3262 records of the shipped list). After them comes the
// terminating record, then a station inside the box and a truncated record,
// neither of which may be read.
std::string station_list(int records, bool terminated = true) {
  std::vector<std::string> lines;
  for (int k = 1; k <= records; ++k) {
    const std::string r = std::to_string(k);
    // Tested before the switch, so the last record is the inside one whatever its number: a list
    // of exactly 4000 would end in LAST and have no FAR ON. Its longitude 5.999 lies just below
    // the open maximum of 6.
    if (k == records) {
      lines.push_back(r + ",\"LAST\",52,5.999,1200.5,\"LAST\"");
      continue;
    }
    // Record 1 sits on both minima and belongs to the selection; 2 and 3 sit on a maximum and do
    // not; 5 is just south of the box. Record 4 is inside and has commas within its quotes, which
    // would shift the columns of a reader that splits at every comma.
    switch (k) {
      case 1: lines.push_back("1,\"ON MIN\",50,5,10,\"ONE\""); break;
      case 2: lines.push_back("2,\"ON LATMAX\",52.1,5.5,10,\"TWO\""); break;
      case 3: lines.push_back("3,\"ON LONMAX\",51,6,10,\"THREE\""); break;
      case 4: lines.push_back("4,\"A,B\",51.25,5.5,-2,\"FOUR, INSIDE\""); break;
      case 5: lines.push_back("5,\"SOUTH\",49.99,5.5,10,\"FIVE\""); break;
      case 4000: lines.push_back("4000,\"FAR ON\",51,5.5,0,\"FOUR THOUSAND\""); break;
      default: lines.push_back(r + ",\"FAR\",-10.5,100.25," + r + ",\"FAR " + r + "\"");
    }
  }
  // Without the terminating record the file ends right after LAST, so a reader looking for -999
  // runs into the end of the file.
  if (terminated)
    lines.insert(lines.end(), {"-999,\"END\",0,0,0,\"END OF LIST\"",
                               "9999,\"NOT READ\",51,5.5,0,\"NOT READ\"", "9998,\"CUT\",51"});
  return crlf(lines);
}

// The selection expected for the box 50 ... 52.1, 5 ... 6: the chosen lines exactly as they stand
// in the list and in its order. Any change of number format or quoting therefore fails the
// comparison.
std::string selected(int records) {
  std::vector<std::string> lines = {"1,\"ON MIN\",50,5,10,\"ONE\"",
                                    "4,\"A,B\",51.25,5.5,-2,\"FOUR, INSIDE\""};
  // Strictly above 4000, since in a list of 4000 that place is taken by LAST.
  if (records > 4000) lines.push_back("4000,\"FAR ON\",51,5.5,0,\"FOUR THOUSAND\"");
  lines.push_back(std::to_string(records) + ",\"LAST\",52,5.999,1200.5,\"LAST\"");
  return crlf(lines);
}

const std::string SELECTED = selected(3262);

TEST(StatfindSession, SelectsTheBoxFromEveryRecordBeforeTheTerminatingOne) {
  WorkDir dir;
  dir.write("STATIONS", station_list(3262));
  // The old content must vanish entirely: the whole file is compared below, so text appended to it
  // or left over from it would show.
  dir.write("STATFIND.DAT", "an earlier selection");
  Dialogue d({"50,52.1", "5,6"});
  statfind::run();
  EXPECT_EQ(dir.read("STATFIND.DAT"), SELECTED);
  const std::vector<std::string> banner = {
      "**********************************************************************",
      "**                                                                  **",
      "**                          STATFIND                                **",
      "**                                                                  **",
      "** Selects weather stations within specified coordinates. Latitudes **",
      "** on the southern hemisphere and longitudes west of Greenwich must **",
      "** be preceded by a minus (-) sign.                                 **",
      "**                                                                  **",
      "** NOTE THAT this program (STATFIND.EXE) and CLIMBA file 'STATIONS' **",
      "** must be in the same directory.                        (May 1994) **",
      "**********************************************************************",
  };
  for (int r = 1; r <= 11; ++r) EXPECT_EQ(d.screen.row(r), banner[r - 1]);
  for (int r = 12; r <= 14; ++r) EXPECT_EQ(d.screen.row(r), "");
  EXPECT_EQ(d.screen.row(15), "      GIVE MINIMUM AND MAXIMUM LATITUDES IN DEGREES: ? 50,52.1");
  EXPECT_EQ(d.screen.row(16), "      GIVE MINIMUM AND MAXIMUM LONGITUDES IN DEGREES: ? 5,6");
  EXPECT_EQ(d.screen.row(20), "      Number of stations checked:  3262");
  EXPECT_EQ(d.screen.row(21), "      Number of stations in area:  3");
  EXPECT_EQ(d.screen.row(22), "      SELECTED STATIONS ARE STORED IN FILE STATFIND.DAT");
  // K has also counted the record that ended the loop, 3262 + 1, while the number on the screen
  // leaves it out.
  EXPECT_EQ(S.K, 3263);   // the terminating record
  EXPECT_EQ(S.NSEL, 3);
  // Just the list and the selection: no working file may stay behind under another name.
  EXPECT_EQ(dir.files().size(), 2u);
}

TEST(StatfindSession, AnyNumberOfRecordsUpToTheTerminatingOne) {
  // One list shorter and one longer than 3262. The longer one also reaches record 4000, which
  // raises the selection from 3 to 4.
  for (int records : {100, 5000}) {
    SCOPED_TRACE(records);
    WorkDir dir;
    dir.write("STATIONS", station_list(records));
    Dialogue d({"50,52.1", "5,6"});
    statfind::run();
    EXPECT_EQ(dir.read("STATFIND.DAT"), selected(records));
    EXPECT_EQ(d.screen.row(20), "      Number of stations checked:  " + std::to_string(records));
    EXPECT_EQ(d.screen.row(21), std::string("      Number of stations in area:  ") + (records > 4000 ? "4" : "3"));
  }
}

TEST(StatfindSession, CountsShownAfterEveryRecord) {
  WorkDir dir;
  dir.write("STATIONS", station_list(3262));
  Dialogue d({"50,52.1", "5,6"});
  statfind::run();
  // The screen rows keep just the final counts, so the intermediate ones are looked up in the
  // transcript. Record 1 is selected and record 2 lies on LATMAX, hence the second pair reads 2
  // checked, 1 in area.
  const std::string& t = d.screen.transcript();
  EXPECT_NE(t.find("Number of stations checked:  1 \nNumber of stations in area:  1 \n"
                   "Number of stations checked:  2 \nNumber of stations in area:  1 \n"),
            std::string::npos);
  EXPECT_NE(t.find("Number of stations checked:  3262 \nNumber of stations in area:  3 \n"),
            std::string::npos);
}

TEST(StatfindSession, MinimumAboveMaximumIsAskedAgainInPlace) {
  WorkDir dir;
  dir.write("STATIONS", station_list(3262));
  // 60,50 and 7,5 are each refused and followed by a valid pair for the same question. Rows 15 and
  // 16 then show the valid pairs alone, which proves that the retry overwrites its own row and
  // moves nothing down.
  Dialogue d({"60,50", "50,52.1", "7,5", "5,6"});
  statfind::run();
  EXPECT_EQ(d.screen.answers_left(), 0u);
  EXPECT_EQ(d.screen.row(15), "      GIVE MINIMUM AND MAXIMUM LATITUDES IN DEGREES: ? 50,52.1");
  EXPECT_EQ(d.screen.row(16), "      GIVE MINIMUM AND MAXIMUM LONGITUDES IN DEGREES: ? 5,6");
  EXPECT_EQ(dir.read("STATFIND.DAT"), SELECTED);
}

TEST(StatfindSession, OnlyACommaSeparatesTheTwoNumbers) {
  WorkDir dir;
  dir.write("STATIONS", station_list(3262));
  // The first three answers lack a comma and bring one "Redo from start" each; the fourth is
  // accepted, and the fifth answers the longitudes.
  Dialogue d({"50 52.1", "50;52.1", "50", "50,52.1", "5,6"});
  statfind::run();
  const std::string& t = d.screen.transcript();
  std::size_t redo = 0;
  // The search resumes one character after the last hit, so each message is counted once.
  for (std::size_t p = t.find("Redo from start"); p != std::string::npos;
       p = t.find("Redo from start", p + 1))
    ++redo;
  EXPECT_EQ(redo, 3u);
  EXPECT_EQ(dir.read("STATFIND.DAT"), SELECTED);
}

TEST(StatfindSession, EqualMinimumAndMaximumSelectNothing) {
  WorkDir dir;
  dir.write("STATIONS", station_list(3262));
  // Equal limits are accepted where reversed ones are asked again, yet the half-open box holds
  // nothing, not even record 1 at exactly 50, 5.
  Dialogue d({"50,50", "5,5"});
  statfind::run();
  EXPECT_EQ(d.screen.row(20), "      Number of stations checked:  3262");
  EXPECT_EQ(d.screen.row(21), "      Number of stations in area:  0");
  // An empty selection still writes its file, so existence is checked apart from the content.
  EXPECT_TRUE(dir.exists("STATFIND.DAT"));
  EXPECT_EQ(dir.read("STATFIND.DAT"), "");
}

// Runs a session and turns a file error into "fault: file" for one comparison. A run that ends
// normally gives "no error", which matches no expected text. The parameter is unused; it ties the
// call to a dialogue that is alive, as the session takes its answers from there.
std::string fault_of_run(Dialogue&) {
  try {
    statfind::run();
  } catch (const con::FileError& e) {
    return e.fault + ": " + e.file;
  }
  return "no error";
}

TEST(StatfindSession, ListWithoutTerminatingRecordIsFatalAndLeavesTheEarlierSelection) {
  WorkDir dir;
  dir.write("STATIONS", station_list(3261, false));   // no terminating record
  dir.write("STATFIND.DAT", "an earlier selection");
  Dialogue d({"50,52.1", "5,6"});
  EXPECT_EQ(fault_of_run(d), "Input past end of file: STATIONS");
  EXPECT_EQ(d.screen.row(20), "      Number of stations checked:  3261");
  // Stations inside the box had already been found when the input ran out, but the earlier
  // selection must survive: a new one may replace it only after the terminating record has been
  // reached.
  EXPECT_EQ(dir.read("STATFIND.DAT"), "an earlier selection");
  EXPECT_EQ(dir.files().size(), 2u);
}

TEST(StatfindSession, MissingStationList) {
  WorkDir dir;
  Dialogue d({"50,52.1", "5,6"});
  EXPECT_EQ(fault_of_run(d), "File not found: STATIONS");
  // The failed run must not leave an empty STATFIND.DAT behind.
  EXPECT_TRUE(dir.files().empty());
}

}  // namespace
