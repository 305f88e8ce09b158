// Whole METDAILY sessions on the virtual screen, on small CLIMBA files
// written into a temporary current directory.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <thread>

#include "climba_fixture.h"
#include "console/files.h"
#include "console/text.h"
#include "converter/metdaily.h"

namespace {

using climba_test::crlf;
using climba_test::Dialogue;
using climba_test::par_record;
using climba_test::par_terminator;
using climba_test::WorkDir;
using metdaily::S;

const char* const TMAX = "5.2,6.1,9.6,13.1,17.6,20.2,22.0,22.1,18.9,14.5,9.2,6.2";
const char* const TMIN = "-0.4,-0.6,1.6,3.4,7.3,10.2,12.5,12.0,9.7,6.6,2.9,0.9";
// Millimetres per month, converted to centimetres before they are shown: 67 here is 6.70 in
// ROW_PREC.
const char* const PREC = "67,48,65,49,62,72,78,72,72,76,79,75";
// Vapour pressure in mbar. METDAILY shows the relative humidity derived from it and the
// temperatures, so no row repeats these numbers.
const char* const VPA = "6.5,6.4,7.3,8.4,10.9,13.3,15.0,15.2,13.6,11.3,8.7,7.2";
const char* const WIND = "4.8,4.5,4.6,4.1,3.8,3.6,3.4,3.3,3.5,3.9,4.4,4.7";
// Percentages of the day length, not hours: January's 17 % of 8.029 hours gives the 1.36 in
// ROW_SUNH.
const char* const SUNH = "17,25,30,38,42,40,39,42,37,32,21,15";

// Station 7 (DE BILT) is in every file; station 8 (the same climate) is in
// every file but those named; station 6 (the same climate) is in every file
// but STATIONS; station 9 has a mean temperature of -239 C.
void climba_files(const std::set<std::string>& without8 = {}) {
  // Record 6 is left out here but present in the parameter files, so asking for it raises only the
  // STATIONS question. The closing record has its own name and odd coordinates, which lets a test
  // recognise them when they end up in a daily file's header.
  WorkDir::write("STATIONS", crlf({"1,\"NL-1\",53.2,6.6,4,\"GRONINGEN\"",
                                   "7,\"NL-7\",52.1,5.18,2,\"DE BILT\"",
                                   "8,\"NL-8\",52.1,5.18,2,\"COPY\"",
                                   "9,\"XX-9\",52.1,5.18,2,\"COLD\"",
                                   "-999,\"\",-9,-98,-97,\"END OF LIST\""}));
  // Six parameter files, which with STATIONS make the seven files that the directory counts in the
  // tests rely on. A file added here changes those counts.
  const std::pair<const char*, const char*> files[] = {{"PAR03", TMAX}, {"PAR04", TMIN},
                                                       {"PAR01", PREC}, {"PAR05", VPA},
                                                       {"PAR07", WIND}, {"PAR08", SUNH}};
  for (const auto& [file, months] : files) {
    // Record 1 holds only ones and stands before the stations in use, so a search that stopped at
    // the first record would show up in the values.
    std::vector<std::string> lines = {par_record("1", "1,1,1,1,1,1,1,1,1,1,1,1"),
                                      par_record("6", months), par_record("7", months)};
    // Without this line a search for station 8 runs on to the terminating record, which is what
    // brings up the "not in file" question.
    if (!without8.count(file)) lines.push_back(par_record("8", months));
    const bool temperature = std::string(file) == "PAR03" || std::string(file) == "PAR04";
    // Both temperature files get -239, so the mean is (-239 - 239) / 2 = -239. The other elements
    // keep ordinary values, which leaves the temperature as the only cause of the fault.
    lines.push_back(par_record("9", temperature ? "-239,-239,-239,-239,-239,-239,-239,-239,-239,-239,-239,-239"
                                                : months));
    // The threes are what a failed search leaves in the month table. They differ from the
    // station's own values, so a test can tell that the terminating record was kept.
    lines.push_back(par_record("-999", "3,3,3,3,3,3,3,3,3,3,3,3"));
    WorkDir::write(file, crlf(lines));
  }
}

// DE BILT's daily weather file as worked out by hand_calc.py.
std::string expected_file() {
  // Binary mode keeps the CR LF line ends for the comparison byte by byte. A file that cannot be
  // opened gives an empty string, not an error, so a caller has to check for that.
  std::ifstream in(TEST_SOURCE_DIR "/converter/expected_debilt.dat", std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each row is a label of 5 characters and twelve fields of 6, so 5 + 12 x 6 = 77 columns.
// Questions that follow a row without a line end start in column 78.
const std::string ROW_TMAX =
    "TMAX:  5.20  6.10  9.60 13.10 17.60 20.20 22.00 22.10 18.90 14.50  9.20  6.20";
const std::string ROW_TMIN =
    "TMIN: -0.40 -0.60  1.60  3.40  7.30 10.20 12.50 12.00  9.70  6.60  2.90  0.90";
const std::string ROW_PREC =
    "PREC:  6.70  4.80  6.50  4.90  6.20  7.20  7.80  7.20  7.20  7.60  7.90  7.50";
// VPA divided by the saturation pressure, cut down to two decimals and not rounded: February has
// 6.4 / 7.447 = 0.859, shown as 0.85.
const std::string ROW_RHA =
    "RHA :  0.89  0.85  0.80  0.76  0.75  0.76  0.76  0.78  0.83  0.88  0.92  0.91";
const std::string ROW_WIND =
    "WIND:  4.80  4.50  4.60  4.10  3.80  3.60  3.40  3.30  3.50  3.90  4.40  4.70";
const std::string ROW_SUNH =
    "SUNH:  1.36  2.38  3.47  5.18  6.51  6.59  6.25  6.05  4.59  3.29  1.78  1.13";

TEST(MetdailySession, WritesTheDailyFileByteForByte) {
  WorkDir dir;
  climba_files();
  // The answers are taken in the order of the questions: first the record number, then the name of
  // the daily file. They have to be in place before run() starts.
  Dialogue d({"7", "DEBILT88.DAT"});
  metdaily::run();
  EXPECT_EQ(d.screen.answers_left(), 0u);
  const std::string expected = expected_file();
  // Stops the test if the reference file could not be read, since the comparison below would then
  // be against nothing.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(dir.read("DEBILT88.DAT"), expected);
  const std::vector<std::string> files = dir.files();
  const std::set<std::string> left(files.begin(), files.end());
  EXPECT_EQ(left.count("DEBILT88.DAT"), 1u);
  // The count also shows that writing left no temporary file behind.
  EXPECT_EQ(left.size(), 8u);   // the seven CLIMBA files and the new one
}

// The weather loader reads the file item by item: a header of four items,
// then 365 lines of eight numbers, and nothing after them.
TEST(MetdailySession, FileReadsBackAsTheValuesHeld) {
  WorkDir dir;
  climba_files();
  Dialogue d({"7", "DEBILT88.DAT"});
  metdaily::run();
  con::InFile in("DEBILT88.DAT");
  EXPECT_EQ(in.read_text(), "DE BILT");
  EXPECT_EQ(in.read_number(), 52.1f);
  EXPECT_EQ(in.read_number(), 5.18f);
  EXPECT_EQ(in.read_number(), 2.0f);
  // The session works on the global State S, which still holds the computed days after run() has
  // returned.
  const auto& day = S.day;
  for (int j = 1; j <= 365; ++j) {
    SCOPED_TRACE(j);
    // ASSERT leaves the test at the first missing line, so a short file does not produce failures
    // for all the days after it.
    ASSERT_FALSE(in.eof());
    EXPECT_EQ(in.read_number(), j);
    // The file carries the value cut down while S keeps the full one, so the test repeats the cut.
    // floor goes towards minus infinity: -0.001 becomes -0.01, not 0.
    EXPECT_EQ(in.read_number(), std::floor(day.TMAX[j] * 100) / 100);
    EXPECT_EQ(in.read_number(), std::floor(day.TMIN[j] * 100) / 100);
    EXPECT_EQ(in.read_number(), std::floor(day.PREC[j] * 1000) / 1000);
    EXPECT_EQ(in.read_number(), std::floor(day.RHA[j] * 100) / 100);
    // Compared without a cut, unlike its neighbours: writing the file stores the shortened
    // evaporation back into S. The same holds for ET0.
    EXPECT_EQ(in.read_number(), day.E0[j]);
    EXPECT_EQ(in.read_number(), std::floor(day.SUNH[j] * 10) / 10);
    EXPECT_EQ(in.read_number(), day.ET0[j]);
    EXPECT_GE(day.E0[j], 0.01f);
    EXPECT_GE(day.ET0[j], 0.01f);
  }
  // The writer ends the file with a 0x1A byte, which has to count as the end of the file and not
  // as another item.
  EXPECT_TRUE(in.eof());
}

TEST(MetdailySession, ScreenAsTheUserSeesIt) {
  WorkDir dir;
  climba_files();
  Dialogue d({"7", "DEBILT88.DAT"});
  metdaily::run();
  const std::vector<std::string> expected = {
      "",
      "    ************************************************************************",
      "    **                                                                    **",
      "    **                         M E T D A I L Y                            **",
      "    **                                                                    **",
      "    ** Interpolates (sic!) monthly CLIMBA data to VERDA format.           **",
      "    **                                                                    **",
      "    ** NOTE that this file (METDAILY.EXE) and the CLIMBA files STATIONS,  **",
      "    ** PAR01, PAR02, PAR03, PAR04, PAR05, PAR07 and PAR08 must be in the  **",
      "    ** same directory.                              (May 1994)            **",
      "    ************************************************************************",
      "",
      "    SPECIFY THE RECORD NUMBER OF THE SITE: ? 7",
      "",
      "DE BILT, 52.1 , 5.18 , 2 ",
      ROW_TMAX,
      ROW_TMIN,
      ROW_PREC,
      ROW_RHA,
      ROW_WIND,
      ROW_SUNH,
      "",
      "",
      "   SPECIFY FILE TO STORE DAILY DATA (drv:name.ext): ? DEBILT88.DAT",
      "",
  };
  // The whole transcript is compared, typed answers included, so a changed blank or an extra empty
  // line anywhere in the dialogue fails here.
  EXPECT_EQ(d.lines(), expected);
  // On the 80-column screen every row of values stands on its own row.
  EXPECT_EQ(d.screen.row(15), ROW_TMAX);
  EXPECT_EQ(d.screen.row(20), ROW_SUNH);
  EXPECT_EQ(ROW_TMAX.size(), 77u);
}

TEST(MetdailySession, NAtTheStationQuestionEndsWithoutAFile) {
  for (const char* answer : {"N", "n"}) {
    WorkDir dir;
    climba_files();
    // Station 5 is in no file. The third answer is bait: it must still be waiting at the end,
    // which proves that the file name was not asked for.
    Dialogue d({"5", answer, "SHOULD NOT BE ASKED"});
    try {
      metdaily::run();
      ADD_FAILURE() << "no exit";
    } catch (const con::ProgramExit& e) {
      // Declining to continue is a normal end of the program, hence status 0 and ProgramExit
      // instead of a FileError.
      EXPECT_EQ(e.status, 0);
    }
    EXPECT_EQ(d.lines().back(), "");
    // The line end after the answer opens an empty last line, so the question is the last but one.
    EXPECT_EQ(d.lines()[d.lines().size() - 2],
              std::string("RECORD NUMBER NOT IN STATIONS FILE!  CONTINUE (Y/N)? ") + answer);
    EXPECT_EQ(d.screen.answers_left(), 1u);
    EXPECT_EQ(dir.files().size(), 7u);
  }
}

TEST(MetdailySession, NAtAParameterQuestionStopsRightAfterTheRow) {
  WorkDir dir;
  climba_files({"PAR05"});
  // Station 8 is found in STATIONS and in the files read before PAR05 (PAR03, PAR04 and PAR01), so
  // the first question about a missing record comes after the PREC row.
  Dialogue d({"8", "n", "SHOULD NOT BE ASKED"});
  EXPECT_THROW(metdaily::run(), con::ProgramExit);
  // The question begins right after the PREC row, in column 78.
  EXPECT_EQ(d.lines()[d.lines().size() - 2],
            ROW_PREC + "RECORD NUMBER NOT IN FILE PAR05 (VPA in mbar)!  CONTINUE (Y/N)? n");
  // The 77 columns of the row leave room for three characters on an 80-column screen. "REC" fills
  // columns 78 to 80.
  EXPECT_EQ(d.screen.at(17, 78, 3), "REC");
  EXPECT_EQ(dir.files().size(), 7u);
}

// After "continue" the failed element keeps the terminating record's values
// unshown and unconverted; what does not come from that file is computed.
TEST(MetdailySession, MissingVapourPressureStillHasTheTemperatures) {
  WorkDir dir;
  climba_files({"PAR05"});
  Dialogue d({"8", "y", "OUT.DAT"});
  metdaily::run();
  EXPECT_FALSE(d.saw("RHA :"));
  // The answer supplies the line end that the PREC row lacked, and the WIND row follows at once
  // because no RHA row is shown.
  EXPECT_TRUE(d.saw(ROW_PREC + "RECORD NUMBER NOT IN FILE PAR05 (VPA in mbar)!  CONTINUE (Y/N)? y\n" +
                    ROW_WIND + "\n"));
  const auto& t = S.month;
  EXPECT_EQ(t.VPA[1], 3);
  // (22.0 + 12.5) / 2 = 17.25. TMEAN and ES need only the two temperature files, so they must be
  // computed even though PAR05 has no record.
  EXPECT_EQ(t.TMEAN[7], 17.25f);
  EXPECT_FLOAT_EQ(t.ES[7], 19.712322f);
  for (int m = 1; m <= 12; ++m) {
    // RHA stays at its initial zero because the conversion is skipped. Penman then works with
    // completely dry air and must still give finite results.
    EXPECT_EQ(t.RHA[m], 0);
    EXPECT_TRUE(std::isfinite(t.E0[m]));
  }
  // Dry air: more evaporation than with the real humidity (0.374 in July).
  EXPECT_GT(t.E0[7], 0.374f);
  EXPECT_TRUE(dir.exists("OUT.DAT"));
}

TEST(MetdailySession, MissingSunshineStillHasTheDayLength) {
  WorkDir dir;
  climba_files({"PAR08"});
  // An empty answer, the second one here, counts as "continue" just like "y".
  Dialogue d({"8", "", "OUT.DAT"});
  metdaily::run();
  EXPECT_FALSE(d.saw("SUNH:"));
  // The line end after the last file leaves an empty line after the answer.
  EXPECT_TRUE(d.saw(ROW_WIND + "RECORD NUMBER NOT IN FILE PAR08 (SUNH in % of DL)!  CONTINUE (Y/N)? \n\n\n\n"
                               "   SPECIFY FILE"));
  const auto& t = S.month;
  // Day length depends on latitude and date alone, so it equals DE BILT's July value although
  // PAR08 has no record for the station.
  EXPECT_FLOAT_EQ(t.DL[7], 16.029034f);
  for (int m = 1; m <= 12; ++m) {
    EXPECT_EQ(t.SUNH[m], 3);   // the terminating record's percentages, unconverted
    EXPECT_TRUE(std::isfinite(t.E0[m]) && std::isfinite(t.ET0[m]));
  }
  const std::string bytes = dir.read("OUT.DAT");
  EXPECT_EQ(bytes.find("nan"), std::string::npos);
  // The first 26 bytes are the header line (20 with its CR LF) and the start of day 1. TMAX on 1
  // January is 17/31 of the way from 6.2 to 5.2, which is 5.6516, cut to 5.65.
  EXPECT_EQ(bytes.substr(0, 26), "\"COPY\",52.1,5.18,2\r\n1,5.65");
}

TEST(MetdailySession, MissingStationKeepsTheTerminatingRecord) {
  WorkDir dir;
  climba_files();
  Dialogue d({"6", "Y", "OUT.DAT"});
  metdaily::run();
  EXPECT_TRUE(d.saw("? 6\n\nRECORD NUMBER NOT IN STATIONS FILE!  CONTINUE (Y/N)? Y\n" + ROW_TMAX));
  // The header carries the terminating record; the days are computed for
  // its latitude and altitude.
  const std::string bytes = dir.read("OUT.DAT");
  // Name, latitude, longitude and altitude all come from the terminating record; nothing of the
  // number typed by the user reaches the file.
  EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1), "\"END OF LIST\",-9,-98,-97\r\n");
  EXPECT_EQ(S.LAT, -9);
}

TEST(MetdailySession, ImpossibleMonthStopsBeforeTheFile) {
  WorkDir dir;
  climba_files();
  // An existing output file makes it visible whether the fault came before anything was written:
  // its content must survive.
  dir.write("OUT.DAT", "earlier");
  Dialogue d({"9", "OUT.DAT"});
  try {
    metdaily::run();
    ADD_FAILURE() << "no fatal error";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "RHA of month 1 cannot be computed (TMEAN -239)");
    EXPECT_EQ(e.file, "record 9");
  }
  // The file name is still unread, so the fault came before the second question.
  EXPECT_EQ(d.screen.answers_left(), 1u);
  EXPECT_EQ(dir.read("OUT.DAT"), "earlier");
}

TEST(MetdailySession, RefusedRecordNumberIsAskedAgain) {
  WorkDir dir;
  climba_files();
  Dialogue d({"seven", "7", "OUT.DAT"});
  metdaily::run();
  // The refused text uses up one scripted answer, and the question is then repeated in full.
  EXPECT_TRUE(d.saw("SITE: ? seven\nRedo from start\n    SPECIFY THE RECORD NUMBER OF THE SITE: ? 7\n"));
  EXPECT_EQ(dir.read("OUT.DAT"), expected_file());
}

TEST(MetdailySession, MissingParameterFileIsFatal) {
  WorkDir dir;
  climba_files();
  // A missing file is treated differently from a missing record: there is no question, the session
  // ends with a FileError.
  std::remove("PAR07");
  Dialogue d({"7", "OUT.DAT"});
  try {
    metdaily::run();
    ADD_FAILURE() << "no fatal error";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "File not found");
    EXPECT_EQ(e.file, "PAR07");
  }
  EXPECT_FALSE(dir.exists("OUT.DAT"));
}

// ---- The same computations without the dialogue -----------------------------------

struct YearCase {
  float RECNO;
  std::set<std::string> without8;        // files of the fixture without station 8
  std::vector<std::string> answers;      // METDAILY's, "continue" where asked
  // Names of the files without the record, in the order in which they are read.
  std::vector<std::string> missing;
};

// A station's daily year from the data set read once is what METDAILY
// computes and writes, byte for byte, with "continue" for every missing
// record, and nothing is shown.
TEST(DailyYear, AsMetdailyWritesItWithoutTheScreen) {
  const YearCase cases[] = {
      {7, {}, {"7", "OUT.DAT"}, {}},
      {8, {"PAR05"}, {"8", "y", "OUT.DAT"}, {"PAR05"}},
      {8, {"PAR01", "PAR08"}, {"8", "", "", "OUT.DAT"}, {"PAR01", "PAR08"}},
      {6, {}, {"6", "Y", "OUT.DAT"}, {"STATIONS"}},
  };
  for (const YearCase& c : cases) {
    SCOPED_TRACE(c.RECNO);
    WorkDir dir;
    climba_files(c.without8);
    {
      // The inner block ends this dialogue before the quiet one begins, so the transcript checked
      // below can hold nothing from the METDAILY run.
      Dialogue d(c.answers);
      metdaily::run();
    }
    Dialogue quiet;
    const climba::DataSet data = climba::read_data_set();
    metdaily::Year y = metdaily::daily_year(data, c.RECNO);
    EXPECT_EQ(y.missing, c.missing);
    EXPECT_EQ(metdaily::daily_file_text(y.S, "OUT.DAT"), dir.read("OUT.DAT"));
    EXPECT_EQ(quiet.screen.transcript(), "");
  }
}

TEST(DailyYear, FaultsAreThrown) {
  WorkDir dir;
  climba_files();
  // Here the directory is passed explicitly; the test above uses the default, the current
  // directory.
  const climba::DataSet data = climba::read_data_set(std::filesystem::current_path().string());
  try {
    metdaily::daily_year(data, 9);
    ADD_FAILURE() << "no fault";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "RHA of month 1 cannot be computed (TMEAN -239)");
    EXPECT_EQ(e.file, "record 9");
  }
  // The data set in memory is not affected by this; only the new read below misses the file.
  std::remove("PAR07");
  try {
    climba::read_data_set("./");
    ADD_FAILURE() << "no fault";
  } catch (const con::FileError& e) {
    // The fault names the file with its directory. "./" already ends in a slash, and no second one
    // is added.
    EXPECT_EQ(e.fault + ": " + e.file, "File not found: ./PAR07");
  }
}

// The shipped data set, read once from its own directory, against METDAILY
// run there; then the same stations on eight threads at once.
TEST(DailyYear, ShippedDataSetOnManyThreads) {
  const std::vector<float> stations = {1, 2, 3, 4, 5};
  std::vector<std::string> written;
  {
    WorkDir dir;
    for (const auto& f : std::filesystem::directory_iterator(DATA_DIR "/climba"))
      std::filesystem::copy_file(f.path(), f.path().filename());
    for (float rec : stations) {
      // number_form turns the number into the text a user would type.
      Dialogue d({con::number_form(rec), "OUT.DAT"});
      metdaily::run();
      written.push_back(dir.read("OUT.DAT"));
    }
  }
  const climba::DataSet data = climba::read_data_set(DATA_DIR "/climba");
  // One vector per thread, all created before the threads start. No thread touches another's
  // results, so no lock is needed and the references stay valid.
  std::vector<std::vector<std::string>> got(8);
  std::vector<std::thread> threads;
  for (auto& g : got)
    threads.emplace_back([&data, &stations, &g] {
      for (int round = 0; round < 20; ++round)
        for (float rec : stations) {
          metdaily::Year y = metdaily::daily_year(data, rec);
          // Texts are kept from the first round only, so each vector ends with five entries to
          // match written. The other rounds lengthen the time the threads overlap on the shared
          // data.
          if (round == 0) g.push_back(metdaily::daily_file_text(y.S, "OUT.DAT"));
        }
    });
  // All threads must have finished before their vectors are read.
  for (auto& t : threads) t.join();
  for (const auto& g : got) EXPECT_EQ(g, written);
}

}  // namespace
