// Lookup of a station by record number in the CLIMBA files.

#include "converter/climba.h"

#include <gtest/gtest.h>

#include "climba_fixture.h"
#include "console/files.h"
#include "converter/metdaily.h"

namespace {

using climba_test::crlf;
using climba_test::Dialogue;
using climba_test::par_record;
using climba_test::par_terminator;
using climba_test::WorkDir;

// The record that ends a search: reaching it gives "not found" and leaves its values, with the
// name END, in the caller's Station.
const std::string TERMINATOR = "-999,\"\",0,0,0,\"END\"";

// One search for RECNO in a STATIONS file with the given content. SNAME tells which record the
// search stopped on, also when nothing was found.
struct LookupCase {
  const char* what;
  std::string stations;
  float RECNO;
  bool found;
  const char* SNAME;   // of the record last read
};

// Both tests of this suite run over the same cases, one searching the file and one the records in
// memory, so a change to one search that the other does not follow shows up here.
class StationLookup : public ::testing::TestWithParam<LookupCase> {};

TEST_P(StationLookup, LeavesTheRecordLastRead) {
  const LookupCase& c = GetParam();
  WorkDir dir;
  dir.write("STATIONS", c.stations);
  climba::Station st;
  EXPECT_EQ(climba::lookup_station(c.RECNO, st), c.found) << c.what;
  EXPECT_EQ(st.SNAME, c.SNAME) << c.what;
}

// Without a terminator the last record counts as found whatever its number: 9 in a file of 1 and 2
// gives TWO. The byte 26 case has the same result because the matching record 9 behind that byte
// is not seen. -999 does match the terminator's number, yet the answer is still false. Numbers are
// compared with their fractions, so 12.5 passes over 12 and 13.
INSTANTIATE_TEST_SUITE_P(
    Cases, StationLookup,
    ::testing::Values(
        LookupCase{"first record", crlf({"3,\"L\",1,2,3,\"THREE\"", "4,\"L\",1,2,3,\"FOUR\"", TERMINATOR}),
                   3, true, "THREE"},
        // The only record matches: no test for the end of the file is made.
        LookupCase{"single record without terminator", crlf({"3,\"L\",1,2,3,\"THREE\""}), 3, true,
                   "THREE"},
        LookupCase{"missing number ends on the terminator",
                   crlf({"3,\"L\",1,2,3,\"THREE\"", TERMINATOR}), 5, false, "END"},
        LookupCase{"-999 finds the terminator and is not found",
                   crlf({"3,\"L\",1,2,3,\"THREE\"", TERMINATOR}), -999, false, "END"},
        LookupCase{"duplicates: the first wins",
                   crlf({"2,\"L\",1,2,3,\"A\"", "3,\"L\",1,2,3,\"FIRST\"", "3,\"L\",1,2,3,\"SECOND\"",
                         TERMINATOR}),
                   3, true, "FIRST"},
        LookupCase{"12.5 matches only 12.5",
                   crlf({"12,\"L\",1,2,3,\"TWELVE\"", "12.5,\"L\",1,2,3,\"HALF\"",
                         "13,\"L\",1,2,3,\"THIRTEEN\"", TERMINATOR}),
                   12.5f, true, "HALF"},
        LookupCase{"12.5 does not match 12 or 13",
                   crlf({"12,\"L\",1,2,3,\"TWELVE\"", "13,\"L\",1,2,3,\"THIRTEEN\"", TERMINATOR}),
                   12.5f, false, "END"},
        LookupCase{"no match and no terminator: the last record counts as found",
                   crlf({"1,\"L\",1,2,3,\"ONE\"", "2,\"L\",1,2,3,\"TWO\""}), 9, true, "TWO"},
        LookupCase{"byte 26 ends the file",
                   crlf({"1,\"L\",1,2,3,\"ONE\"", "2,\"L\",1,2,3,\"TWO\""}) + "\x1a" +
                       crlf({"9,\"L\",1,2,3,\"AFTER THE END\""}),
                   9, true, "TWO"},
        LookupCase{"record split over lines", crlf({"1,\"L\",1,2,3,\"ONE\"", "2,\"L\",", "1,2", "3,\"TWO\"",
                                                    TERMINATOR}),
                   2, true, "TWO"},
        LookupCase{"blanks separate numbers", crlf({"1 \"L\" 50 6 7 \"ONE\"", TERMINATOR}), 1, true, "ONE"}));

// The same cases on the records read into memory once: the same outcome.
TEST_P(StationLookup, SameInMemory) {
  const LookupCase& c = GetParam();
  WorkDir dir;
  dir.write("STATIONS", c.stations);
  climba::Station st;
  // All records are read before the search starts, including those behind a match, and the first
  // of two equal numbers still has to win.
  EXPECT_EQ(climba::find_station(climba::read_stations("STATIONS"), c.RECNO, st), c.found) << c.what;
  EXPECT_EQ(st.SNAME, c.SNAME) << c.what;
}

TEST(StationRecord, ReadsQuotedCommasWholeAndUnquotedTextsToTheComma) {
  WorkDir dir;
  // In the second record the blanks after LABEL are dropped, while the blank inside PLAIN NAME
  // stays and the line end closes the name.
  dir.write("STATIONS", crlf({"5,\"A,B\",52.1,-5.5,-3,\"NAME, WITH COMMA\"",
                              "6,LABEL  ,1,2,3,PLAIN NAME", TERMINATOR}));
  climba::Station st;
  ASSERT_TRUE(climba::lookup_station(5, st));
  EXPECT_EQ(st.SLABEL, "A,B");
  EXPECT_EQ(st.SNAME, "NAME, WITH COMMA");
  EXPECT_EQ(st.LAT, 52.1f);
  EXPECT_EQ(st.LON, -5.5f);
  EXPECT_EQ(st.ALT, -3.0f);
  ASSERT_TRUE(climba::lookup_station(6, st));
  EXPECT_EQ(st.SLABEL, "LABEL");
  EXPECT_EQ(st.SNAME, "PLAIN NAME");
}

TEST(MonthlyRecord, TwelveValuesAfterThreeIgnoredNumbers) {
  // Record 2 has 9,9,9 to skip, then -1.5 to 6 on its first line, 7 to 11 on the second and 12.25
  // on the third: twelve months. The comma that ends the first line adds no empty item, and a line
  // end without a comma separates items as well. Months count from 1 in VALUE.
  WorkDir dir;
  // Items are counted, not lines: the second record spans three lines.
  dir.write("PAR03", crlf({par_record("1", "1,2,3,4,5,6,7,8,9,10,11,12"),
                           "2,9,9,9,-1.5,2,3,4,5,6,", "7,8,9,10,11", "12.25,99,\"note, with comma\"",
                           par_terminator()}));
  climba::Monthly r;
  ASSERT_TRUE(climba::lookup_monthly("PAR03", 2, r));
  EXPECT_EQ(r.RNO, 2);
  EXPECT_EQ(r.VALUE[1], -1.5f);
  EXPECT_EQ(r.VALUE[6], 6);
  EXPECT_EQ(r.VALUE[12], 12.25f);
  EXPECT_EQ(r.NOTE, "note, with comma");
  // A miss overwrites r with the terminator's record, so the values of record 2 are gone and the
  // result must be tested before r is used.
  ASSERT_FALSE(climba::lookup_monthly("PAR03", 3, r));
  EXPECT_EQ(r.RNO, -999);
}

TEST(Lookup, FileFaults) {
  WorkDir dir;
  climba::Station st;
  climba::Monthly r;
  // Turns the exception into its fault text, so that a lookup that wrongly succeeds shows up as
  // "no error" in the comparison.
  auto fault = [](auto lookup) -> std::string {
    try {
      lookup();
    } catch (const con::FileError& e) {
      return e.fault;
    }
    return "no error";
  };
  // Has to come first, while the new directory holds no STATIONS yet.
  EXPECT_EQ(fault([&] { climba::lookup_station(1, st); }), "File not found");
  // With no record at all there is nothing to count as found, so an empty file is a fault and not
  // a plain false.
  dir.write("STATIONS", "");
  EXPECT_EQ(fault([&] { climba::lookup_station(1, st); }), "Input past end of file");
  // Record 2 has the number looked for but ends after LON. A match does not excuse the missing ALT
  // and name: the record has to be complete.
  dir.write("STATIONS", crlf({"1,\"L\",1,2,3,\"ONE\"", "2,\"L\",1,2"}));
  EXPECT_EQ(fault([&] { climba::lookup_station(2, st); }), "Input past end of file");
  dir.write("PAR01", crlf({"1,0,0,0,1,2,3,4,5,6,7,8,9,10,11,12,0"}));   // closing text missing
  EXPECT_EQ(fault([&] { climba::lookup_monthly("PAR01", 1, r); }), "Input past end of file");
}

// Records that must be refused, with the exact fault text. The exception has to name the file as
// well.
struct RefusedCase {
  const char* file;
  std::string records;
  const char* fault;
};

// A number the tools use that is not finite as a float (1E39), and a
// latitude beyond a pole, are refused when their record is read, named by
// the record (by the one before it when the record number itself is no
// number). The ignored numbers of a parameter record are not looked at.
TEST(Lookup, RefusesNumbersThatAreNotFinite) {
  // A good record in front, so that the fault has to name the second record, or the first as the
  // one before it.
  const std::string ok = "1,\"L\",1,2,3,\"ONE\"";
  // The largest float is about 3.4E38, so 1E39 becomes infinite. The terminator is checked like
  // other records: its latitude of -99 is refused although it describes no station.
  const RefusedCase cases[] = {
      {"STATIONS", crlf({"1,\"L\",1E39,2,3,\"ONE\""}), "LAT of record 1 is not a finite number"},
      {"STATIONS", crlf({ok, "2,\"L\",1,-1E39,3,\"TWO\""}), "LON of record 2 is not a finite number"},
      {"STATIONS", crlf({ok, "2.5,\"L\",1,2,1E39,\"TWO\""}), "ALT of record 2.5 is not a finite number"},
      {"STATIONS", crlf({"1E39,\"L\",1,2,3,\"ONE\""}), "RNO of the first record is not a finite number"},
      {"STATIONS", crlf({ok, "-1E39,\"L\",1,2,3,\"TWO\""}),
       "RNO of the record after record 1 is not a finite number"},
      {"STATIONS", crlf({"1,\"L\",90.01,2,3,\"ONE\""}), "LAT 90.01 of record 1 outside -90 to 90"},
      {"STATIONS", crlf({"-999,\"L\",-99,0,0,\"END\""}), "LAT -99 of record -999 outside -90 to 90"},
      {"PAR01", crlf({par_record("7", "1,2,3,4,5,6,7,8,9,10,11,1E39")}),
       "Month 12 of record 7 is not a finite number"},
      {"PAR01", crlf({par_record("7", "-1E39,2,3,4,5,6,7,8,9,10,11,12")}),
       "Month 1 of record 7 is not a finite number"},
  };
  for (const RefusedCase& c : cases) {
    SCOPED_TRACE(c.fault);
    // A new directory for each case, so no file of an earlier case is left to be read.
    WorkDir dir;
    dir.write(c.file, c.records);
    try {
      climba::Station st;
      climba::Monthly r;
      // No case holds a record 9: the search has to reach the bad record, which is refused though
      // it is not the one wanted.
      if (std::string(c.file) == "STATIONS") climba::lookup_station(9, st);
      else climba::lookup_monthly(c.file, 9, r);
      // Without this a case that throws nothing would pass unnoticed.
      ADD_FAILURE() << "not refused";
    } catch (const con::FileError& e) {
      EXPECT_EQ(e.fault, c.fault);
      EXPECT_EQ(e.file, c.file);
    }
  }
  // Latitudes on the poles are latitudes; the ignored numbers may be anything.
  WorkDir dir;
  // Looking for record 2 reads record 1 on the way, so both limits, 90 and -90, are tried.
  dir.write("STATIONS", crlf({"1,\"L\",90,2,3,\"N\"", "2,\"L\",-90,2,3,\"S\""}));
  climba::Station st;
  EXPECT_TRUE(climba::lookup_station(2, st));
  // 1E39 stands in the four ignored places, three before the months and one behind them.
  dir.write("PAR01", crlf({"7,1E39,1E39,1E39,1,2,3,4,5,6,7,8,9,10,11,12,1E39,\"x\""}));
  climba::Monthly r;
  EXPECT_TRUE(climba::lookup_monthly("PAR01", 7, r));
  EXPECT_EQ(r.VALUE[12], 12);
}

TEST(NotFound, QuestionsAsTheUserReadsThem) {
  // STATIONS has a wording of its own; the parameter files share one, with the quantity and its
  // unit in brackets. The "? " is not part of the text: it is added when the question is asked.
  EXPECT_EQ(climba::not_found_question("STATIONS"),
            "RECORD NUMBER NOT IN STATIONS FILE!  CONTINUE (Y/N)");
  EXPECT_EQ(climba::not_found_question("PAR03"),
            "RECORD NUMBER NOT IN FILE PAR03 (TMAX in oC)!  CONTINUE (Y/N)");
  EXPECT_EQ(climba::not_found_question("PAR04"),
            "RECORD NUMBER NOT IN FILE PAR04 (TMIN in oC)!  CONTINUE (Y/N)");
  EXPECT_EQ(climba::not_found_question("PAR01"),
            "RECORD NUMBER NOT IN FILE PAR01 (PREC in mm/month)!  CONTINUE (Y/N)");
  EXPECT_EQ(climba::not_found_question("PAR05"),
            "RECORD NUMBER NOT IN FILE PAR05 (VPA in mbar)!  CONTINUE (Y/N)");
  EXPECT_EQ(climba::not_found_question("PAR07"),
            "RECORD NUMBER NOT IN FILE PAR07 (WIND SPEED in m/s)!  CONTINUE (Y/N)");
  EXPECT_EQ(climba::not_found_question("PAR08"),
            "RECORD NUMBER NOT IN FILE PAR08 (SUNH in % of DL)!  CONTINUE (Y/N)");
}

TEST(NotFound, OnlyNStops) {
  for (const char* answer : {"N", "n", " n "}) {
    // One scripted answer and a fresh transcript for each round.
    Dialogue d({answer});
    // Caught by hand rather than with EXPECT_THROW, because the exit status is checked too:
    // stopping here is a normal end, status 0.
    try {
      metdaily::continue_or_stop("PAR05");
      ADD_FAILURE() << "'" << answer << "' did not stop";
    } catch (const con::ProgramExit& e) {
      EXPECT_EQ(e.status, 0);
    }
  }
  // An empty answer and even "no" go on: the whole trimmed answer has to be N or n to stop.
  for (const char* answer : {"Y", "y", "", "no", "x"}) {
    Dialogue d({answer});
    EXPECT_NO_THROW(metdaily::continue_or_stop("PAR05")) << "'" << answer << "'";
    // The answer is echoed behind the question; for the empty answer this checks the question
    // alone.
    EXPECT_TRUE(d.saw("RECORD NUMBER NOT IN FILE PAR05 (VPA in mbar)!  CONTINUE (Y/N)? " +
                      std::string(answer)));
  }
}

}  // namespace
