// The file item reader, the comma-separated writer and the open faults.
#include "console/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>

#include "console/backends.h"

#include "tests/support.h"

namespace {

using testing_support::TempDir;

// Runs `f` and returns the fault it ends with ("" when it does not fail).
template <typename F>
std::string fault_of(F&& f) {
  try {
    f();
  } catch (const con::FileError& e) {
    return e.fault;
  }
  return "";
}

class Reader : public ::testing::Test {
 protected:
  con::InFile& open(const std::string& bytes) {
    file.open(dir.write("data.txt", bytes));
    return file;
  }
  TempDir dir;
  con::InFile file;
};

TEST_F(Reader, QuotedTextKeepsCommasAndBlanks) {
  open("\"Wageningen, NL \",51.97 , 5.67\r\n");
  EXPECT_EQ(file.read_text(), "Wageningen, NL ");
  EXPECT_FLOAT_EQ(file.read_number(), 51.97f);
  EXPECT_FLOAT_EQ(file.read_number(), 5.67f);
  EXPECT_TRUE(file.eof());
}

TEST_F(Reader, NumbersSeparatedByBlanksCommasAndLineEnds) {
  open("1 2,3 , 4\r\n  5\n6,\r\n7");
  for (float want : {1.f, 2.f, 3.f, 4.f, 5.f, 6.f, 7.f}) EXPECT_EQ(file.read_number(), want);
  EXPECT_TRUE(file.eof());
}

TEST_F(Reader, UnquotedTextRunsToCommaOrLineEndWithoutTrailingBlanks) {
  open("  MAIZE early , C4\r\nnext line\r\n");
  EXPECT_EQ(file.read_text(), "MAIZE early");
  EXPECT_EQ(file.read_text(), "C4");
  EXPECT_EQ(file.read_text(), "next line");
  EXPECT_TRUE(file.eof());
}

TEST_F(Reader, NumberItemsGoThroughTextToNumber) {
  open("2x,abc,,1E+38\r\n");
  EXPECT_EQ(file.read_number(), 2.f);
  EXPECT_EQ(file.read_number(), 0.f);
  EXPECT_EQ(file.read_number(), 0.f);  // an empty item between two commas
  EXPECT_EQ(file.read_number(), 1e38f);
}

TEST_F(Reader, WholeLineReads) {
  open("first, line \r\n1,2,3\r\n\r\nlast");
  EXPECT_EQ(file.read_line(), "first, line ");
  EXPECT_EQ(file.read_number(), 1.f);
  EXPECT_EQ(file.read_line(), "2,3");   // the rest of the present line
  EXPECT_EQ(file.read_line(), "");
  EXPECT_EQ(file.read_line(), "last");
  EXPECT_TRUE(file.eof());
  EXPECT_EQ(fault_of([&] { file.read_line(); }), "Input past end of file");
}

struct EndCase {
  const char* bytes;
  bool eof_after_last;  // eof() right after reading "1,2"
};

// The last item of the data takes its line end; what remains decides eof().
const EndCase ENDS[] = {
    {"1,2\r\n", true},
    {"1,2", true},             // no final line end
    {"1,2\n", true},           // bare LF
    {"1,2\r\n\x1a", true},     // byte 26 after the last line
    {"1,2\r\n\x1a" "3,4\r\n", true},  // data behind a byte 26 do not count
    {"1,2\x1a", true},
    {"1,2\r\n\r\n", false},    // an empty line remains
    {"1,2\r\n  ", false},
};

TEST_F(Reader, EndOfFileAfterTheLastItem) {
  for (const EndCase& c : ENDS) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    open(c.bytes);
    EXPECT_EQ(file.read_number(), 1.f);
    EXPECT_EQ(file.read_number(), 2.f);
    EXPECT_EQ(file.eof(), c.eof_after_last);
    EXPECT_EQ(fault_of([&] { file.read_number(); }), "Input past end of file");
  }
}

TEST_F(Reader, ReadingPastTheEndNamesTheFile) {
  const std::string name = dir.write("short.dat", "\"only\"\r\n");
  con::InFile f(name);
  f.read_text();
  try {
    f.read_text();
    FAIL() << "no error";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "Input past end of file");
    EXPECT_EQ(e.file, name);
  }
}

// Every read that does not fail takes at least one byte, so a reader that
// loops until eof() always ends; random files of item characters show it.
TEST(ReaderFuzz, EveryReadEndsOrMovesOn) {
  TempDir dir;
  const std::string alphabet = "0123456789.-+eEdD, \t\"\r\n\x1a" "ab";
  std::mt19937 rng(1997);
  for (int round = 0; round < 300; ++round) {
    std::string bytes(rng() % 40, ' ');
    for (char& c : bytes) c = alphabet[rng() % alphabet.size()];
    con::InFile f(dir.write("fuzz.dat", bytes));
    std::size_t reads = 0;
    try {
      for (; !f.eof() && reads <= bytes.size(); ++reads) {
        switch (rng() % 3) {
          case 0: f.read_number(); break;
          case 1: f.read_text(); break;
          default: f.read_line(); break;
        }
      }
    } catch (const con::FileError& e) {
      EXPECT_EQ(e.fault, "Input past end of file");
    }
    EXPECT_LE(reads, bytes.size()) << testing::PrintToString(bytes);
  }
}

TEST(OpenFaults, NamesOfTheFaults) {
  TempDir dir;
  const std::string missing_dir = dir.file("nodir") + "/A.DAT";
  EXPECT_EQ(fault_of([&] { con::InFile f(dir.file("MISSING.DAT")); }), "File not found");
  EXPECT_EQ(fault_of([&] { con::InFile f(missing_dir); }), "Path not found");
  EXPECT_EQ(fault_of([&] { con::InFile f(dir.path().string()); }), "Bad file name");
  EXPECT_EQ(fault_of([&] { con::InFile f(""); }), "Bad file name");
  EXPECT_EQ(fault_of([&] { con::InFile f(std::string("A\0B", 3)); }), "Bad file name");
  EXPECT_EQ(fault_of([&] { con::OutFile f(missing_dir, false); }), "Path not found");
  EXPECT_EQ(fault_of([&] { con::OutFile f(dir.path().string(), false); }), "Bad file name");
  EXPECT_EQ(fault_of([&] { con::OutFile f("", false); }), "Bad file name");
}

// Only a regular file is read: a FIFO (even one without a writer, whose
// open would wait for one) and devices are refused at once.
TEST(OpenFaults, AnythingButARegularFileIsABadFileName) {
  TempDir dir;
  const std::string fifo = dir.file("FIFO.DAT");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  for (const std::string& name : {fifo, std::string("/dev/zero"), std::string("/dev/null")}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(fault_of([&] { con::InFile f(name); }), "Bad file name");
  }
  // Through a symbolic link the file it names counts.
  std::filesystem::create_symlink("/dev/zero", dir.file("ZERO.DAT"));
  EXPECT_EQ(fault_of([&] { con::InFile f(dir.file("ZERO.DAT")); }), "Bad file name");
  std::filesystem::create_symlink(dir.write("REAL.DAT", "1\r\n"), dir.file("LINK.DAT"));
  con::InFile f(dir.file("LINK.DAT"));
  EXPECT_EQ(f.read_number(), 1.f);
}

TEST(OpenFaults, PermissionDenied) {
  if (geteuid() == 0) GTEST_SKIP() << "root may read any file";
  TempDir dir;
  const std::string name = dir.write("LOCKED.DAT", "1\r\n");
  chmod(name.c_str(), 0);
  EXPECT_EQ(fault_of([&] { con::InFile f(name); }), "Permission denied");
}

TEST(OutFile, DiskFullOnWriting) {
  // /dev/full takes the open and refuses every write with ENOSPC.
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  EXPECT_EQ(fault_of([] {
              con::OutFile f("/dev/full", true);
              f.write_items({"X", 1});
              f.close();
            }),
            "Disk full");
}

// A line may be a megabyte long, not more: endless data (a sparse file of
// NUL bytes) end with a fault at once instead of filling the memory. The
// bound is on one line, not on the file.
TEST(LineBound, OneLineUpToAMegabyte) {
  TempDir dir;
  const std::string longest(con::MAX_LINE, 'x');
  con::InFile f(dir.write("LONG.DAT", longest + "\r\n" + longest.substr(2) + ",2\r\n" + longest + "x"));
  EXPECT_EQ(f.read_line().size(), con::MAX_LINE);
  EXPECT_EQ(f.read_text().size(), con::MAX_LINE - 2);   // a text item and ",2" fill the line
  EXPECT_EQ(f.read_number(), 2.f);
  try {
    f.read_line();
    ADD_FAILURE() << "a line of a megabyte and one byte was read";
  } catch (const con::FileError& e) {
    EXPECT_EQ(e.fault, "Line too long");
    EXPECT_EQ(e.file, dir.file("LONG.DAT"));
  }
}

TEST(LineBound, ItemsOfASparseFile) {
  TempDir dir;
  const std::string name = dir.write("SPARSE.DAT", "");
  std::filesystem::resize_file(name, std::uintmax_t{2} << 30);   // 2 GB of NUL bytes, no line end
  con::InFile f(name);
  EXPECT_EQ(fault_of([&] { f.read_number(); }), "Line too long");
  con::InFile g(name);
  EXPECT_EQ(fault_of([&] { g.read_text(); }), "Line too long");
}

// A typed answer is bounded the same way; the end of the answers comes
// after the longest one.
TEST(LineBound, TypedAnswer) {
  TempDir dir;
  const std::string longest(con::MAX_LINE, '7');
  std::FILE* in = std::fopen(dir.write("in", longest + "\n" + longest + "8\n").c_str(), "rb");
  std::FILE* out = std::fopen(dir.file("out").c_str(), "wb");
  {
    con::StreamScreen screen(in, out);
    EXPECT_EQ(screen.read_line()->size(), con::MAX_LINE);
    try {
      screen.read_line();
      ADD_FAILURE() << "an answer of a megabyte and one byte was read";
    } catch (const con::FileError& e) {
      EXPECT_EQ(e.fault, "Line too long");
      EXPECT_EQ(e.file, "standard input");
    }
  }
  std::fclose(in);
  std::fclose(out);
}

TEST(CsvLine, NumberFormWithoutSignBlankAndQuotedText) {
  EXPECT_EQ(con::csv_line({0.05f, -1.24f, " two  blanks ", 365, 1e7f, 0}), ".05,-1.24,\" two  blanks \",365,1E+07,0");
}

TEST(OutFile, LinesEndWithCrLfAndTheMarkerOnlyWhenAsked) {
  TempDir dir;
  for (bool marker : {true, false}) {
    con::OutFile f(dir.file("OUT.DAT"), marker);
    f.write_items({"SITE", 51.97f, -5.5f});
    f.write_items({1, 0.25f});
    f.close();
    EXPECT_EQ(dir.read("OUT.DAT"), std::string("\"SITE\",51.97,-5.5\r\n1,.25\r\n") + (marker ? "\x1a" : ""));
  }
}

TEST(OutFile, WrittenFileReadsBack) {
  TempDir dir;
  const std::string name = dir.file("ROUND.DAT");
  {
    con::OutFile f(name, true);
    f.write_items({"A, B", 1.5f});
    f.write_items({-0.001f, 12345678.0f});
    f.close();
  }
  con::InFile in(name);
  EXPECT_EQ(in.read_text(), "A, B");
  EXPECT_EQ(in.read_number(), 1.5f);
  EXPECT_EQ(in.read_number(), -0.001f);
  EXPECT_EQ(in.read_number(), 12345680.0f);  // 1.234568E+07 as written
  EXPECT_TRUE(in.eof());
}

}  // namespace
