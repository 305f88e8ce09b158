// METDAILY and STATFIND in a real 80 x 25 terminal, on small CLIMBA files in
// the terminal's current directory.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/support.h"
#include "tests/terminal/terminal.h"

namespace {

using terminal_test::Screen;
using terminal_test::Terminal;
using testing_support::crlf;
using testing_support::TempDir;

// Runs two of the built programs in a real terminal and checks both their screens and the files
// they write. A test first writes its input files into the fixture's temporary directory, then
// starts the program with that directory as its working directory. It answers each question only
// once its text is on the screen, and compares the screen row by row. The output file is read
// after the exit status has arrived, when the program has finished writing.
const std::string METDAILY = std::string(BINARY_DIR) + "/converter/metdaily";
const std::string STATFIND = std::string(BINARY_DIR) + "/selector/statfind";

class ClimbaTerminal : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so t is not used while it is still
  // null.
  void SetUp() override {
    if (!terminal_test::have_tmux()) GTEST_SKIP() << "tmux is not installed";
  }
  // Call it after the input files are written, because the program starts as soon as the Terminal
  // is made. started() tells only that tmux opened the session, not that the program runs well.
  void start(const std::string& program) {
    ASSERT_TRUE(std::filesystem::exists(program)) << program;
    t = std::make_unique<Terminal>(dir.path(), program);
    ASSERT_TRUE(t->started());
  }
  // Members are destroyed in reverse order, so it must stay declared before t: the tmux server's
  // socket lies in this directory and is needed to end the server.
  TempDir dir;
  std::unique_ptr<Terminal> t;  // ended before the directory goes
};

// A parameter record: number, three ignored numbers, the twelve months, an
// ignored number and a closing text.
std::string par(const std::string& rno, const std::string& months) {
  // The months come as one string with its own commas: par("7", "17,25,...,15") gives
  // 7,0,0,0,17,25,...,15,0,"x".
  return rno + ",0,0,0," + months + ",0,\"x\"";
}

// Monthly means of a station in the Dutch midlands.
void midlands_station(const TempDir& dir) {
  dir.write("STATIONS", crlf({"3,\"NL-3\",53.2,6.6,4,\"GRONINGEN\"",
                              "7,\"NL-7\",52.1,5.18,2,\"DE BILT\"", "-999,\"\",0,0,0,\"END\""}) +
                            "\x1a");
  const std::pair<const char*, const char*> files[] = {
      {"PAR03", "5.2,6.1,9.6,13.1,17.6,20.2,22.0,22.1,18.9,14.5,9.2,6.2"},
      {"PAR04", "-0.4,-0.6,1.6,3.4,7.3,10.2,12.5,12.0,9.7,6.6,2.9,0.9"},
      {"PAR01", "67,48,65,49,62,72,78,72,72,76,79,75"},
      {"PAR05", "6.5,6.4,7.3,8.4,10.9,13.3,15.0,15.2,13.6,11.3,8.7,7.2"},
      {"PAR07", "4.8,4.5,4.6,4.1,3.8,3.6,3.4,3.3,3.5,3.9,4.4,4.7"},
      {"PAR08", "17,25,30,38,42,40,39,42,37,32,21,15"}};
  // The files hold records for station 7 alone, then the closing -999, so 7 is the site to ask for
  // although STATIONS also lists 3.
  for (const auto& [file, months] : files)
    dir.write(file, crlf({par("7", months), par("-999", "0,0,0,0,0,0,0,0,0,0,0,0")}));
}

TEST_F(ClimbaTerminal, MetdailyScreenHasItsRowsAndWritesTheFile) {
  midlands_station(dir);
  start(METDAILY);
  ASSERT_TRUE(t->ask("SPECIFY THE RECORD NUMBER OF THE SITE: ?", "7"));
  // This question stands below everything else checked here, so once it shows, the rows above it
  // are complete.
  ASSERT_TRUE(t->wait_for("SPECIFY FILE TO STORE DAILY DATA (drv:name.ext): ?"));
  const Screen s = t->last();
  // Both are 76 columns wide: 4 blanks and 72 stars, or 4 blanks, 68 blanks and two pairs of
  // stars.
  const std::string stars = "    " + std::string(72, '*');
  const std::string frame = "    **" + std::string(68, ' ') + "**";
  EXPECT_EQ(s.row(1), stars);
  EXPECT_EQ(s.row(2), frame);
  EXPECT_EQ(s.row(3),
            "    **                         M E T D A I L Y                            **");
  EXPECT_EQ(s.row(4), frame);
  EXPECT_EQ(s.row(5),
            "    ** Interpolates (sic!) monthly CLIMBA data to VERDA format.           **");
  EXPECT_EQ(s.row(6), frame);
  EXPECT_EQ(s.row(7),
            "    ** NOTE that this file (METDAILY.EXE) and the CLIMBA files STATIONS,  **");
  EXPECT_EQ(s.row(8),
            "    ** PAR01, PAR02, PAR03, PAR04, PAR05, PAR07 and PAR08 must be in the  **");
  EXPECT_EQ(s.row(9),
            "    ** same directory.                              (May 1994)            **");
  EXPECT_EQ(s.row(10), stars);
  EXPECT_EQ(s.row(11), "");
  // The 7 is the typed answer, echoed behind the question.
  EXPECT_EQ(s.row(12), "    SPECIFY THE RECORD NUMBER OF THE SITE: ? 7");
  EXPECT_EQ(s.row(13), "");
  EXPECT_EQ(s.row(14), "DE BILT, 52.1 , 5.18 , 2");
  // The monthly rows as stored, by "###.##": temperatures and wind.
  EXPECT_EQ(s.row(15),
            "TMAX:  5.20  6.10  9.60 13.10 17.60 20.20 22.00 22.10 18.90 14.50  9.20  6.20");
  EXPECT_EQ(s.row(16),
            "TMIN: -0.40 -0.60  1.60  3.40  7.30 10.20 12.50 12.00  9.70  6.60  2.90  0.90");
  EXPECT_EQ(s.at(17, 1, 5), "PREC:");
  EXPECT_EQ(s.at(18, 1, 5), "RHA :");
  EXPECT_EQ(s.row(19),
            "WIND:  4.80  4.50  4.60  4.10  3.80  3.60  3.40  3.30  3.50  3.90  4.40  4.70");
  EXPECT_EQ(s.at(20, 1, 5), "SUNH:");
  // A label of 5 characters and twelve values of 6 make 5 + 12 x 6 = 77. For PREC, RHA and SUNH
  // only the label and this width are checked, not the values.
  for (int r = 15; r <= 20; ++r) EXPECT_EQ(s.row(r).size(), 77u) << s.dump();
  EXPECT_EQ(s.row(21), "");
  EXPECT_EQ(s.row(22), "");
  EXPECT_EQ(s.row(23), "   SPECIFY FILE TO STORE DAILY DATA (drv:name.ext): ?");

  t->answer("DEBILT88.DAT");
  // Waits for the program to end. If it does not end in time the result is empty, which is not
  // equal to 0, so the test fails.
  EXPECT_EQ(t->exit_status(), 0);
  const std::string file = dir.read("DEBILT88.DAT");
  EXPECT_EQ(file.substr(0, file.find("\r\n")), "\"DE BILT\",52.1,5.18,2");
  std::size_t lines = 0;
  // Counts line ends, stepping over both characters of each CR LF.
  for (std::size_t p = file.find("\r\n"); p != std::string::npos; p = file.find("\r\n", p + 2))
    ++lines;
  EXPECT_EQ(lines, 366u);  // the header and 365 days
  // The last day's line must have its CR LF too, before the closing 0x1a byte.
  EXPECT_EQ(file.substr(file.size() - 3), "\r\n\x1a");
}

// 3262 stations, station i at latitude i mod 10 and longitude i mod 2, and
// the terminating record inside every box below, where it must not count.
void numbered_stations(const TempDir& dir) {
  std::vector<std::string> lines;
  // Station 12 becomes 12,"L12",2,0,10,"STATION 12". Latitude and longitude have the same parity,
  // so even latitudes go with longitude 0 and odd ones with 1.
  for (int i = 1; i <= 3262; ++i)
    lines.push_back(std::to_string(i) + ",\"L" + std::to_string(i) + "\"," +
                    std::to_string(i % 10) + "," + std::to_string(i % 2) + ",10,\"STATION " +
                    std::to_string(i) + "\"");
  // If it were counted, the totals would be 3263 and 654 instead of 3262 and 653.
  lines.push_back("-999,\"\",3,0,0,\"END\"");
  dir.write("STATIONS", crlf(lines) + "\x1a");
}

TEST_F(ClimbaTerminal, StatfindScreenHasItsRowsAtColumnSeven) {
  numbered_stations(dir);
  start(STATFIND);
  ASSERT_TRUE(t->ask("GIVE MINIMUM AND MAXIMUM LATITUDES IN DEGREES: ?", "2,5"));
  // Station 3, at latitude 3, drops out because its longitude 1 equals the upper limit, while
  // values equal to the lower limits, latitude 2 and longitude 0, count.
  ASSERT_TRUE(t->ask("GIVE MINIMUM AND MAXIMUM LONGITUDES IN DEGREES: ?", "0,1"));
  // The program may have ended by now; its screen can still be read because the shell around it
  // keeps the session open.
  ASSERT_TRUE(t->wait_for("SELECTED STATIONS ARE STORED IN FILE STATFIND.DAT"));
  const Screen s = t->last();
  const std::string stars(70, '*');
  EXPECT_EQ(s.row(1), stars);
  EXPECT_EQ(s.row(3), "**                          STATFIND                                **");
  EXPECT_EQ(s.row(9), "** NOTE THAT this program (STATFIND.EXE) and CLIMBA file 'STATIONS' **");
  EXPECT_EQ(s.row(10), "** must be in the same directory.                        (May 1994) **");
  EXPECT_EQ(s.row(11), stars);
  EXPECT_EQ(s.row(15), "      GIVE MINIMUM AND MAXIMUM LATITUDES IN DEGREES: ? 2,5");
  EXPECT_EQ(s.row(16), "      GIVE MINIMUM AND MAXIMUM LONGITUDES IN DEGREES: ? 0,1");
  // Inside: latitudes 2, 3 and 4 with longitude 0, so i ending in 2 or 4:
  // 327 numbers from 2 to 3262 and 326 from 4 to 3254.
  EXPECT_EQ(s.row(20), "      Number of stations checked:  3262");
  EXPECT_EQ(s.row(21), "      Number of stations in area:  653");
  EXPECT_EQ(s.row(22), "      SELECTED STATIONS ARE STORED IN FILE STATFIND.DAT");
  EXPECT_EQ(t->exit_status(), 0);
  const std::string selected = dir.read("STATFIND.DAT");
  // Station 1 lies below the minimum latitude, so station 2 comes first, its record the same as in
  // STATIONS. The + 2 takes the CR LF into the comparison.
  EXPECT_EQ(selected.substr(0, selected.find("\r\n") + 2), "2,\"L2\",2,0,10,\"STATION 2\"\r\n");
}

}  // namespace
