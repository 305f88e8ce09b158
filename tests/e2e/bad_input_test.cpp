// The built programs given malformed files and answers, devices, FIFOs and
// links, as a table of cases. Every case ends either in the documented
// behaviour or with a one-line message "<program>: <fault>: <file>" and exit
// status 1; and in every case the program neither hangs (timeout 20) nor
// grows beyond a bounded memory (ulimit -v) nor crashes (status 128 and
// above, sanitizer reports), prints no NaN or infinity, leaves no temporary
// file behind, and a failed METDAILY or STATFIND run leaves an earlier output
// file as it was. Separate tests race METDAILY runs to one output and end a
// run with SIGTERM while its temporary file is open.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/support.h"

using testing_support::crlf;
using testing_support::TempDir;

namespace {

namespace fs = std::filesystem;

const std::string VERDA = std::string(BINARY_DIR) + "/simulator/verda";
const std::string METDAILY = std::string(BINARY_DIR) + "/converter/metdaily";
const std::string STATFIND = std::string(BINARY_DIR) + "/selector/statfind";

const std::string OLD_OUTPUT = "AN EARLIER OUTPUT FILE\r\n";
const std::string INPUT_ENDED = "Input past end of file: standard input";

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
  return n;
}

// ---- Fixture files -----------------------------------------------------------

// A weather year of 365 mild days; `line(d)` may give a day line of its own
// (empty: the usual one).
using DayLine = std::function<std::string(int)>;
std::string weather(const DayLine& line = nullptr) {
  std::vector<std::string> lines{"\"BAD INPUT STATION\",52,5,10"};
  for (int d = 1; d <= 365; ++d) {
    std::string own = line ? line(d) : "";
    lines.push_back(own.empty() ? std::to_string(d) + ",20,10,.2,.7,.3,6,.25" : own);
  }
  return crlf(lines) + "\x1a";
}

// The usual day line with item `item` (1 = TMAX ... 7 = ET0) replaced.
DayLine every_day(int item, const std::string& value) {
  return [=](int d) {
    std::vector<std::string> v{std::to_string(d), "20", "10", ".2", ".7", ".3", "6", ".25"};
    v[item] = value;
    std::string s = v[0];
    for (int i = 1; i < 8; ++i) s += "," + v[i];
    return s;
  };
}

// One crop of ten lines; `replace` swaps whole lines (1-based).
std::vector<std::string> crop_lines() {
  return {"\"QUICK CROP\"",
          "C3,0,600,400,-5,.5,100,10,15000",
          "30,18,.65,1.1,.03,.015,.015,.01,0",
          ".72,.72,.69,.74,0,0,0,0",
          "3",
          "0,.5,1",
          ".5,.3,0",
          ".3,.2,.1",
          ".2,.3,.2",
          "0,.2,.7"};
}
std::string crop(std::vector<std::pair<int, std::string>> replace = {}) {
  std::vector<std::string> l = crop_lines();
  for (auto& [n, text] : replace) l[n - 1] = text;
  return crlf(l);
}

std::vector<std::string> soil_lines() {
  return {"\"LOAM\"", ".45,.0125", "200,12,.025,135", "4.5,3", "0"};
}
std::string soil(std::vector<std::pair<int, std::string>> replace = {}) {
  std::vector<std::string> l = soil_lines();
  for (auto& [n, text] : replace) l[n - 1] = text;
  return crlf(l);
}

// 10 MB of bytes of every value but 26, which would end the data at once.
std::string garbage() {
  static const std::string bytes = [] {
    std::mt19937 gen(1994);
    std::uniform_int_distribution<int> pick(0, 254);
    std::string s(10 * 1024 * 1024, '\0');
    for (char& c : s) {
      const int b = pick(gen);
      c = static_cast<char>(b < 26 ? b : b + 1);
    }
    return s;
  }();
  return bytes;
}

// The whole CLIMBA example set.
void climba(const TempDir& dir) {
  for (const auto& f : fs::directory_iterator(std::string(DATA_DIR) + "/climba"))
    fs::copy_file(f.path(), dir.path() / f.path().filename());
}

// CLIMBA file `name` of the example set with its first record changed by
// `edit` (its items, split at commas).
void edit_first_record(const TempDir& dir, const std::string& name,
                       const std::function<void(std::vector<std::string>&)>& edit) {
  std::string text = dir.read(name);
  const std::size_t end = text.find("\r\n");
  std::vector<std::string> items;
  std::string first = text.substr(0, end);
  for (std::size_t p = 0;;) {
    const std::size_t c = first.find(',', p);
    items.push_back(first.substr(p, c - p));
    if (c == std::string::npos) break;
    p = c + 1;
  }
  edit(items);
  std::string joined = items[0];
  for (std::size_t i = 1; i < items.size(); ++i) joined += "," + items[i];
  dir.write(name, joined + text.substr(end));
}

// The first `n` records of STATIONS, without its terminating record.
std::string first_records(const std::string& all, std::size_t n) {
  std::size_t p = 0;
  for (std::size_t i = 0; i < n; ++i) p = all.find("\r\n", p) + 2;
  return all.substr(0, p);
}

// ---- Scripted answers ------------------------------------------------------------

// VERDA up to the crop file: the banner key, site SITE, year 88, no change.
const std::string TO_CROP = "\nSITE\n88\nn\n";
const std::string CROP_CHOSEN = TO_CROP + "CROPS.DAT\nn\n1\n";
// The end of a run: a key for the report or a stop screen (two for the
// low-temperature stop, whose second key then answers no here), no further
// scenario.
const std::string RUN_END = "\n\nn\n";
const std::string PS1_RUN = CROP_CHOSEN + "1\n100\n50\n0\nn\n" + RUN_END;
const std::string SOIL_CHOSEN = CROP_CHOSEN + "2\nSOILS.DAT\nn\n1\n";
const std::string PS2_AFTER_SOIL =
    "n\n1\nn\n100\n50\n0\n200\n1\n0\n300\nV\n1\nn\nn\nn\n" + RUN_END;
const std::string PS2_RUN = SOIL_CHOSEN + PS2_AFTER_SOIL;

// ---- The table -------------------------------------------------------------------

enum class Program { verda, metdaily, statfind };

struct Case {
  using Files = std::function<void(const TempDir&)>;
  Case(std::string n, Program p, Files f, std::string a, int st, std::string flt = {},
       std::string fl = {})
      : name(std::move(n)), program(p), files(std::move(f)), answers(std::move(a)), status(st),
        fault(std::move(flt)), file(std::move(fl)) {}
  Case& showing(std::vector<std::string> s) { shown = std::move(s); return *this; }
  Case& repeating(std::string s) { again = std::move(s); return *this; }
  Case& checking(Files f) { check = std::move(f); return *this; }
  Case& as_non_root() { needs_non_root = true; return *this; }
  // Standard input from / output to a file or device of the directory's
  // (instead of the answers and the transcript file).
  Case& reading(std::string f) { input = std::move(f); return *this; }
  Case& showing_on(std::string f) { output = std::move(f); return *this; }
  // The output file is not the earlier one afterwards (written, or not a
  // regular file to compare).
  Case& output_changed() { keeps_earlier = false; return *this; }

  std::string name;
  Program program;
  Files files;
  std::string answers;
  // Expected exit status; -1: either a normal end (0) or a fatal message (1),
  // for garbage whose outcome only the bytes decide.
  int status;
  // For status 1: the fault (or the part of it that names the value) and the
  // file the message names.
  std::string fault, file;
  std::vector<std::string> shown;   // texts that must appear on the screen
  std::string again;                // a text that must appear at least twice
  Files check;                      // further checks on the files
  bool needs_non_root = false;
  std::string input = ".answers", output = ".out";
  bool keeps_earlier = true;
};

// gtest shows a case by its name.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const char* name_of(Program p) {
  return p == Program::verda ? "verda" : p == Program::metdaily ? "metdaily" : "statfind";
}

// VERDA with the usual fixture set, `change` applied after it.
std::function<void(const TempDir&)> verda_files(std::function<void(const TempDir&)> change = {}) {
  return [change](const TempDir& d) {
    d.write("SITE88.DAT", weather());
    d.write("SITE89.DAT", weather());
    d.write("CROPS.DAT", crop());
    d.write("SOILS.DAT", soil());
    if (change) change(d);
  };
}
std::function<void(const TempDir&)> with(const std::string& name, const std::string& bytes) {
  return verda_files([=](const TempDir& d) { d.write(name, bytes); });
}
// The garbage is made when a case runs, not when the table is built.
std::function<void(const TempDir&)> with_garbage(const std::string& name) {
  return verda_files([=](const TempDir& d) { d.write(name, garbage()); });
}
std::function<void(const TempDir&)> without(const std::string& name) {
  return verda_files([=](const TempDir& d) { fs::remove(d.file(name)); });
}
std::function<void(const TempDir&)> as_directory(const std::string& name) {
  return verda_files([=](const TempDir& d) {
    fs::remove(d.file(name));
    fs::create_directory(d.file(name));
  });
}
std::function<void(const TempDir&)> unreadable(const std::string& name) {
  return verda_files([=](const TempDir& d) { chmod(d.file(name).c_str(), 0); });
}

// CLIMBA sets for METDAILY and STATFIND, with an earlier output file.
std::function<void(const TempDir&)> climba_files(std::function<void(const TempDir&)> change = {}) {
  return [change](const TempDir& d) {
    climba(d);
    d.write("OUT.DAT", OLD_OUTPUT);
    d.write("STATFIND.DAT", OLD_OUTPUT);
    if (change) change(d);
  };
}
std::function<void(const TempDir&)> climba_with(const std::string& name, const std::string& bytes) {
  return climba_files([=](const TempDir& d) { d.write(name, bytes); });
}
std::function<void(const TempDir&)> climba_garbage(const std::string& name) {
  return climba_files([=](const TempDir& d) { d.write(name, garbage()); });
}
std::function<void(const TempDir&)> stations_cut(std::size_t records, std::string rest = {}) {
  return climba_files([=](const TempDir& d) {
    d.write("STATIONS", first_records(d.read("STATIONS"), records) + rest);
  });
}
std::function<void(const TempDir&)> climba_edit(
    const std::string& name, std::function<void(std::vector<std::string>&)> edit) {
  return climba_files([=](const TempDir& d) { edit_first_record(d, name, edit); });
}

// A file of the set made a FIFO, a symbolic link to `to`, or a 2 GB sparse
// file of NUL bytes (one line without end, made with truncate).
using Files = std::function<void(const TempDir&)>;
Files then(Files base, Files change) {
  return [=](const TempDir& d) {
    base(d);
    change(d);
  };
}
Files fifo(std::string name) {
  return [=](const TempDir& d) {
    fs::remove(d.file(name));
    ASSERT_EQ(mkfifo(d.file(name).c_str(), 0644), 0);
  };
}
Files symlink_to(std::string name, std::string to) {
  return [=](const TempDir& d) {
    fs::remove(d.file(name));
    fs::create_symlink(to, d.file(name));
  };
}
Files sparse(std::string name) {
  return [=](const TempDir& d) {
    d.write(name, "");
    fs::resize_file(d.file(name), std::uintmax_t{2} << 30);
  };
}
Files file_mode(std::string name, fs::perms mode) {
  return [=](const TempDir& d) { fs::permissions(d.file(name), mode); };
}

// Checks of the files after a run.
Files still_fifo(std::string name) {
  return [=](const TempDir& d) { EXPECT_TRUE(fs::is_fifo(fs::symlink_status(d.file(name)))) << name; };
}
Files same_as_example(std::string name) {
  return [=](const TempDir& d) {
    TempDir example;
    climba(example);
    EXPECT_EQ(d.read(name), example.read(name)) << name;
  };
}
Files daily_file(std::string name) {
  return [=](const TempDir& d) {
    const std::string bytes = d.read(name);
    EXPECT_EQ(count(bytes, "\r\n"), 366u) << name;
    EXPECT_EQ(bytes.substr(0, 11), "\"DE BILT\",5") << name;
  };
}
Files all_of(std::vector<Files> checks) {
  return [=](const TempDir& d) {
    for (const Files& c : checks) c(d);
  };
}

// A normal end of VERDA after a report or a stop screen.
Case verda_ends(std::string name, std::function<void(const TempDir&)> files, std::string answers) {
  return Case(std::move(name), Program::verda, std::move(files), std::move(answers), 0)
      .showing({"THANK YOU FOR KEEPING THE COMPUTER ROOM CLEAN."});
}
Case verda_fatal(std::string name, std::function<void(const TempDir&)> files, std::string answers,
                 std::string fault, std::string file, std::vector<std::string> shown = {},
                 std::string again = {}) {
  return Case(std::move(name), Program::verda, std::move(files), std::move(answers), 1,
              std::move(fault), std::move(file))
      .showing(std::move(shown))
      .repeating(std::move(again));
}
Case input_ends(std::string name, Program p, std::function<void(const TempDir&)> files,
                std::string answers, std::vector<std::string> shown = {}, std::string again = {}) {
  return Case(std::move(name), p, std::move(files), std::move(answers), 1,
              "Input past end of file", "standard input")
      .showing(std::move(shown))
      .repeating(std::move(again));
}

// METDAILY or STATFIND output checks.
std::function<void(const TempDir&)> file_is(std::string name, std::string bytes) {
  return [=](const TempDir& d) { EXPECT_EQ(d.read(name), bytes) << name; };
}

// The refusal of a crop record, the list again, and the end of the answers.
Case crop_refused(std::string name, std::string ndev) {
  return input_ends(std::move(name), Program::verda, with("CROPS.DAT", crop({{5, ndev}})),
                    CROP_CHOSEN + "\n",
                    {"CROP QUICK CROP CANNOT BE USED: NDEV must be a whole number from 2 to 20"},
                    "THERE ARE 1 CROPS/VARIETIES ON FILE");
}
Case soil_refused(std::string name, std::vector<std::pair<int, std::string>> lines,
                  std::string message) {
  return input_ends(std::move(name), Program::verda, with("SOILS.DAT", soil(std::move(lines))),
                    SOIL_CHOSEN + "\n", {"SOIL LOAM CANNOT BE USED: " + message},
                    "THERE ARE 1 SOIL TEXTURE CLASSES ON FILE");
}

std::vector<Case> cases() {
  std::vector<Case> t;
  const auto V = Program::verda;
  const auto M = Program::metdaily;
  const auto F = Program::statfind;

  // --- The fixture itself runs clean.
  t.push_back(verda_ends("VerdaPS1Fixture", verda_files(), PS1_RUN));
  t.push_back(verda_ends("VerdaPS2Fixture", verda_files(), PS2_RUN));

  // --- Files that cannot be opened.
  for (const auto& [stem, f] : std::vector<std::pair<std::string, std::string>>{
           {"Weather", "SITE88.DAT"}, {"Crop", "CROPS.DAT"}, {"Soil", "SOILS.DAT"}}) {
    t.push_back(verda_fatal("Verda" + stem + "Missing", without(f), PS2_RUN, "File not found", f));
    t.push_back(verda_fatal("Verda" + stem + "IsADirectory", as_directory(f), PS2_RUN,
                            "Bad file name", f));
    Case c = verda_fatal("Verda" + stem + "Unreadable", unreadable(f), PS2_RUN,
                         "Permission denied", f);
    t.push_back(c.as_non_root());
  }

  // --- Weather file: empty, cut short, lines of the wrong length.
  t.push_back(verda_fatal("VerdaWeatherEmpty", with("SITE88.DAT", ""), PS1_RUN,
                          "Input past end of file", "SITE88.DAT"));
  t.push_back(verda_fatal("VerdaWeatherLastLineCut", with("SITE88.DAT", weather([](int d) {
                            return d == 365 ? std::string("365,20,10,.2") : std::string();
                          })), PS1_RUN, "Input past end of file", "SITE88.DAT"));
  t.push_back(verda_fatal("VerdaWeatherEmptyLineAtEnd",
                          with("SITE88.DAT", crlf({"\"S\",52,5,10", "1,20,10,.2,.7,.3,6,.25", ""})),
                          PS1_RUN, "Input past end of file", "SITE88.DAT"));
  // Nine items on day 1: the ninth is taken as a day number (99), the next
  // line's first seven as its values, and its last item .25 as a day number.
  t.push_back(verda_fatal("VerdaWeatherLineTooLong", with("SITE88.DAT", weather([](int d) {
                            return d == 1 ? std::string("1,20,10,.2,.7,.3,6,.25,99") : std::string();
                          })), PS1_RUN, "Day number .25 outside 1 to 366", "SITE88.DAT"));
  // Day numbers outside 1 to 366, also a text where the day stands (0).
  for (const auto& [name, day, shown] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"0", "0", "0"}, {"367", "367", "367"}, {"1E9", "1E9", "1E+09"}, {"Text", "x", "0"}}) {
    t.push_back(verda_fatal("VerdaWeatherDay" + name, with("SITE88.DAT", weather([day](int d) {
                              return d == 200 ? day + ",20,10,.2,.7,.3,6,.25" : std::string();
                            })), PS1_RUN, "Day number " + shown + " outside 1 to 366", "SITE88.DAT"));
  }
  // A text where a value stands reads as 0.
  t.push_back(verda_ends("VerdaWeatherTextValue",
                         with("SITE88.DAT", weather(every_day(4, "humid"))), PS1_RUN));
  // Relative humidity 0 and 1.5 are accepted; both situations run clean.
  for (const auto& [name, rha] : std::vector<std::pair<std::string, std::string>>{
           {"0", "0"}, {"1_5", "1.5"}}) {
    t.push_back(verda_ends("VerdaPS1Rha" + name, with("SITE88.DAT", weather(every_day(4, rha))),
                           PS1_RUN));
    t.push_back(verda_ends("VerdaPS2Rha" + name, with("SITE88.DAT", weather(every_day(4, rha))),
                           PS2_RUN));
  }
  // Huge values, every day: temperatures and humidity the model's formulas
  // cannot take are refused with the day; the others run clean.
  const std::vector<std::tuple<std::string, int, std::string, std::string>> huge_weather{
      {"TmaxPlus", 1, "1E+38", "TMAX 1E+38 of day 1 outside -100 to 100"},
      {"TmaxMinus", 1, "-1E+38", "TMAX -1E+38 of day 1 outside -100 to 100"},
      {"TminPlus", 2, "1E+38", "TMIN 1E+38 of day 1 outside -100 to 100"},
      {"RhaPlus", 4, "1E+38", "RHA 1E+38 of day 1 outside 0 to 10"},
      {"RhaNegative", 4, "-.1", "RHA -.1 of day 1 outside 0 to 10"},
      {"PrecPlus", 3, "1E+38", ""},
      {"PrecMinus", 3, "-1E+38", ""},
      {"E0Plus", 5, "1E+38", ""},
      {"SunhMinus", 6, "-1E+38", ""}};
  for (const auto& [name, item, value, fault] : huge_weather) {
    const auto files = verda_files([item, value](const TempDir& d) {
      d.write("SITE88.DAT", weather(every_day(item, value)));
      d.write("SITE89.DAT", weather(every_day(item, value)));
    });
    if (fault.empty()) {
      t.push_back(verda_ends("VerdaPS1Weather" + name, files, PS1_RUN));
      t.push_back(verda_ends("VerdaPS2Weather" + name, files, PS2_RUN));
    } else {
      t.push_back(verda_fatal("VerdaWeather" + name, files, PS1_RUN, fault, "SITE88.DAT"));
    }
  }

  // Numbers beyond the float range are not finite: refused when read, with
  // the day or the header item.
  const std::vector<std::tuple<std::string, int, std::string>> infinite_weather{
      {"Tmax", 1, "TMAX"}, {"Prec", 3, "PREC"}, {"Sunh", 6, "SUNH"}, {"Et0", 7, "ET0"}};
  for (const auto& [name, item, quantity] : infinite_weather)
    t.push_back(verda_fatal("VerdaWeatherInfinite" + name,
                            with("SITE88.DAT", weather(every_day(item, "1E39"))), PS1_RUN,
                            quantity + " of day 1 is not a finite number", "SITE88.DAT"));
  auto with_header = [](const std::string& header) {
    std::string w = weather();
    return with("SITE88.DAT", header + w.substr(w.find("\r\n")));
  };
  t.push_back(verda_fatal("VerdaWeatherInfiniteLatitude", with_header("\"X\",1E39,5,10"),
                          PS1_RUN, "LAT is not a finite number", "SITE88.DAT"));
  t.push_back(verda_fatal("VerdaWeatherLatitudeBeyondThePole", with_header("\"X\",95,5,10"),
                          PS1_RUN, "LAT 95 outside -90 to 90", "SITE88.DAT"));
  // A file with days 1 to 100 and 365: a season planted on day 100 reaches
  // day 101, run alone or after a scenario at a site whose file has it.
  const auto gap_files = verda_files([](const TempDir& d) {
    std::vector<std::string> lines{"\"GAP STATION\",52,5,10"};
    for (int day = 1; day <= 365; ++day)
      if (day <= 100 || day == 365) lines.push_back(std::to_string(day) + ",20,10,.2,.7,.3,6,.25");
    d.write("GAP88.DAT", crlf(lines) + "\x1a");
  });
  const std::string ps1 = "1\n100\n50\n0\nn\n";
  t.push_back(verda_fatal("VerdaWeatherGap", gap_files, "\nGAP\n88\nn\nCROPS.DAT\nn\n1\n" + ps1,
                          "No weather for day 101", "GAP88.DAT"));
  t.push_back(verda_fatal("VerdaWeatherGapAfterAnotherSite", gap_files,
                          CROP_CHOSEN + ps1 + "\ny\nn\ny\nGAP\n88\nn\n" + ps1,
                          "No weather for day 101", "GAP88.DAT"));

  // --- Crop file.
  Case empty_crop = input_ends("VerdaCropEmpty", V, with("CROPS.DAT", ""), TO_CROP + "CROPS.DAT\nn\n\n",
                               {"THE FILE CROPS.DAT HOLDS NO CROP RECORD"},
                               "* SPECIFY THE NAME OF THE CROP FILE");
  t.push_back(empty_crop);
  {
    std::vector<std::string> l = crop_lines();
    t.push_back(verda_fatal("VerdaCropCut", with("CROPS.DAT", crlf({l.begin(), l.begin() + 7})),
                            PS1_RUN, "Input past end of file", "CROPS.DAT"));
    t.push_back(verda_fatal("VerdaCropNineLines", with("CROPS.DAT", crlf({l.begin(), l.end() - 1})),
                            PS1_RUN, "Input past end of file", "CROPS.DAT"));
    l.push_back("0,0,0");
    t.push_back(verda_fatal("VerdaCropElevenLines", with("CROPS.DAT", crlf(l)), PS1_RUN,
                            "Input past end of file", "CROPS.DAT"));
  }
  for (const auto& [name, ndev] : std::vector<std::pair<std::string, std::string>>{
           {"0", "0"}, {"1", "1"}, {"21", "21"}, {"1E9", "1E9"}, {"2_5", "2.5"}, {"Text", "rows"}})
    t.push_back(crop_refused("VerdaCropNdev" + name, ndev));
  // HEATSUM 0 would divide the development rate by zero.
  t.push_back(input_ends("VerdaCropHeatsum0", V,
                         with("CROPS.DAT", crop({{2, "C3,0,0,400,-5,.5,100,10,15000"}})),
                         CROP_CHOSEN + "\n", {"CROP QUICK CROP CANNOT BE USED: HEATSUM must be above 0"},
                         "THERE ARE 1 CROPS/VARIETIES ON FILE"));
  t.push_back(verda_ends("VerdaCropHeatsumHuge",
                         with("CROPS.DAT", crop({{2, "C3,0,1E+38,400,-5,.5,100,10,15000"}})),
                         PS1_RUN));
  // Coefficients beyond the physically possible would overflow the weights
  // and the leaf area: the record is refused.
  for (const auto& [name, line3, message] :
       std::vector<std::tuple<std::string, std::string, std::string>>{
           {"MaintHuge", "30,18,.65,1.1,.03,1E+38,.015,.01,0",
            "maintenance and conversion coefficients must lie within 0 to 1"},
           {"SlaHuge", "1E+38,18,.65,1.1,.03,.015,.015,.01,0",
            "SLAmax and SLAend must lie within 0 to 1000"}})
    t.push_back(input_ends("VerdaCrop" + name, V, with("CROPS.DAT", crop({{3, line3}})),
                           CROP_CHOSEN + "\n", {"CROP QUICK CROP CANNOT BE USED: " + message},
                           "THERE ARE 1 CROPS/VARIETIES ON FILE"));

  // --- Soil file.
  t.push_back(input_ends("VerdaSoilEmpty", V, with("SOILS.DAT", ""),
                         CROP_CHOSEN + "2\nSOILS.DAT\nn\n\n",
                         {"THE FILE SOILS.DAT HOLDS NO SOIL RECORD"},
                         "SPECIFY THE NAME OF THE SOIL FILE"));
  {
    std::vector<std::string> l = soil_lines();
    t.push_back(verda_fatal("VerdaSoilFourLines", with("SOILS.DAT", crlf({l.begin(), l.end() - 1})),
                            PS2_RUN, "Input past end of file", "SOILS.DAT"));
    l.push_back("0");
    t.push_back(verda_fatal("VerdaSoilSixLines", with("SOILS.DAT", crlf(l)), PS2_RUN,
                            "Input past end of file", "SOILS.DAT"));
  }
  // Zero and negative parameters: those the hydraulic relations cannot work
  // with are refused with a message; the others run clean.
  t.push_back(soil_refused("VerdaSoilSm0Zero", {{2, "0,.0125"}}, "SM0 MUST EXCEED 0.05"));
  t.push_back(soil_refused("VerdaSoilK0Negative", {{3, "200,-12,.025,135"}},
                           "K0 AND AK MUST BE POSITIVE"));
  t.push_back(soil_refused("VerdaSoilPsimaxZero", {{3, "0,12,.025,135"}}, "PSImax MUST BE POSITIVE"));
  t.push_back(soil_refused("VerdaSoilGamHuge", {{2, ".45,5"}}, "GAM MUST NOT EXCEED 1"));
  for (const auto& [name, line4] : std::vector<std::pair<std::string, std::string>>{
           {"S0Zero", "0,3"}, {"S0Negative", "-4.5,3"}, {"KtrZero", "4.5,0"},
           {"KtrNegative", "4.5,-3"}})
    t.push_back(verda_ends("VerdaSoil" + name, with("SOILS.DAT", soil({{4, line4}})), PS2_RUN));
  t.push_back(verda_ends("VerdaSoilAlfaZero", with("SOILS.DAT", soil({{3, "200,12,0,135"}})),
                         PS2_RUN));

  // --- Typed answers: texts and numbers beyond the float range are refused.
  t.push_back(input_ends("VerdaYearText", V, verda_files(), "\nSITE\neighty-eight\n",
                         {"Redo from start"}));
  t.push_back(input_ends("VerdaYearBeyondFloat", V, verda_files(), "\nSITE\n1E+39\n",
                         {"Redo from start"}));
  t.push_back(input_ends("VerdaSeedBeyondFloat", V, verda_files(),
                         CROP_CHOSEN + "1\n100\n-1E+39\n", {"Redo from start"}));
  // A year at the edge of the float range is a year like any other.
  t.push_back(verda_fatal("VerdaYearHuge", verda_files(), "\nSITE\n1E+38\nn\n", "File not found",
                          "SITE1E+38.DAT"));
  // Typed quantities beyond the physically possible, which would overflow
  // the crop's weights or the salt of the root zone, ask the question again.
  t.push_back(input_ends("VerdaPS1SeedHuge", V, verda_files(), CROP_CHOSEN + "1\n100\n1E+38\n",
                         {}, "HOW MUCH SEED OR PLANTING MATERIAL IS USED"));
  t.push_back(input_ends("VerdaPS2PsiintHuge", V, verda_files(),
                         SOIL_CHOSEN + "n\n1\nn\n100\n50\n0\n1E+38\n", {},
                         "SPECIFY THE INITIAL MATRIC SUCTION"));
  t.push_back(input_ends("VerdaPS2EceHuge", V, verda_files(), SOIL_CHOSEN + "n\n1E+38\n", {},
                         "SPECIFY THE ELECTRICAL CONDUCTIVITY OF THE SATURATION EXTRACT"));
  t.push_back(input_ends("VerdaPS2WaterTableHuge", V, verda_files(),
                         SOIL_CHOSEN + "n\n1\nn\n100\n50\n0\n200\n1\n0\n-1E+38\n", {},
                         "SPECIFY THE INITIAL WATER TABLE DEPTH"));

  // --- Garbage.
  t.push_back(Case("VerdaWeatherGarbage", V, with_garbage("SITE88.DAT"), PS1_RUN, -1));
  t.push_back(Case("VerdaCropGarbage", V, with_garbage("CROPS.DAT"), PS1_RUN, -1));
  t.push_back(Case("VerdaSoilGarbage", V, with_garbage("SOILS.DAT"), PS2_RUN, -1));

  // --- A closed standard input at every kind of question.
  t.push_back(input_ends("VerdaInputEndsAtKey", V, verda_files(), ""));
  t.push_back(input_ends("VerdaInputEndsAtText", V, verda_files(), "\n"));
  t.push_back(input_ends("VerdaInputEndsAtNumber", V, verda_files(), "\nSITE\n"));
  t.push_back(input_ends("VerdaInputEndsAtYesNo", V, verda_files(), "\nSITE\n88\n"));
  t.push_back(input_ends("VerdaInputEndsAtCropNumber", V, verda_files(), TO_CROP + "CROPS.DAT\nn\n"));
  t.push_back(input_ends("VerdaInputEndsAtSituation", V, verda_files(), CROP_CHOSEN));
  t.push_back(input_ends("VerdaInputEndsAtSoilNumber", V, verda_files(), CROP_CHOSEN + "2\nSOILS.DAT\nn\n"));
  t.push_back(input_ends("VerdaInputEndsAtReportKey", V, verda_files(),
                         CROP_CHOSEN + "1\n100\n50\n0\nn\n", {" DAY     LAI"}));
  t.push_back(input_ends("VerdaInputEndsAtLastQuestion", V, verda_files(),
                         CROP_CHOSEN + "1\n100\n50\n0\nn\n\n"));

  // --- Endless input, devices and FIFOs: refused within bounded time and memory.
  t.push_back(verda_fatal("VerdaWeatherSparse", then(verda_files(), sparse("SITE88.DAT")), PS1_RUN,
                          "Line too long", "SITE88.DAT"));
  t.push_back(verda_fatal("VerdaWeatherDevZero", then(verda_files(), symlink_to("SITE88.DAT", "/dev/zero")),
                          PS1_RUN, "Bad file name", "SITE88.DAT"));
  t.push_back(verda_fatal("VerdaCropFifo", then(verda_files(), fifo("CROPS.DAT")), PS1_RUN,
                          "Bad file name", "CROPS.DAT"));
  t.push_back(verda_fatal("VerdaCropTypedDevZero", verda_files(), TO_CROP + "/dev/zero\nn\n1\n",
                          "Bad file name", "/dev/zero"));
  t.push_back(verda_fatal("VerdaSoilFifo", then(verda_files(), fifo("SOILS.DAT")), PS2_RUN,
                          "Bad file name", "SOILS.DAT"));
  t.push_back(verda_fatal("VerdaInputDevZero", verda_files(), "", "Line too long", "standard input")
                  .reading("/dev/zero"));
  t.push_back(verda_fatal("VerdaInputSparse", then(verda_files(), sparse("SPARSE")), "",
                          "Line too long", "standard input")
                  .reading("SPARSE"));
  // --- A screen that cannot be written.
  t.push_back(verda_fatal("VerdaScreenDevFull", verda_files(), PS1_RUN, "Disk full",
                          "standard output")
                  .showing_on("/dev/full"));

  // --- METDAILY.
  const std::string MET_RUN = "1\nOUT.DAT\n";
  auto met_fatal = [&](std::string name, std::function<void(const TempDir&)> files,
                       std::string answers, std::string fault, std::string file) {
    return Case(std::move(name), M, std::move(files), std::move(answers), 1, std::move(fault),
                std::move(file));
  };
  t.push_back(Case("MetdailyFixture", M, climba_files(), MET_RUN, 0)
                  .showing({"RHA :"})
                  .checking([](const TempDir& d) { EXPECT_EQ(count(d.read("OUT.DAT"), "\r\n"), 366u); }));
  t.push_back(met_fatal("MetdailyStationsMissing",
                        climba_files([](const TempDir& d) { fs::remove(d.file("STATIONS")); }),
                        MET_RUN, "File not found", "STATIONS"));
  t.push_back(met_fatal("MetdailyPar05IsADirectory", climba_files([](const TempDir& d) {
                          fs::remove(d.file("PAR05"));
                          fs::create_directory(d.file("PAR05"));
                        }), MET_RUN, "Bad file name", "PAR05"));
  {
    Case c = met_fatal("MetdailyPar05Unreadable", climba_files([](const TempDir& d) {
                         chmod(d.file("PAR05").c_str(), 0);
                       }), MET_RUN, "Permission denied", "PAR05");
    t.push_back(c.as_non_root());
  }
  t.push_back(met_fatal("MetdailyStationsEmpty", climba_with("STATIONS", ""), MET_RUN,
                        "Input past end of file", "STATIONS"));
  t.push_back(met_fatal("MetdailyPar03Cut", climba_with("PAR03", "1,52.1,5.18,2,5.8,6.6\r\n"),
                        MET_RUN, "Input past end of file", "PAR03"));
  // One item too many or too few in the first record: the records after it
  // are read out of step, the wanted record 2 is never matched, and the last
  // read runs past the end.
  t.push_back(met_fatal("MetdailyPar01RecordTooLong",
                        climba_edit("PAR01", [](auto& items) { items.push_back("7"); }),
                        "2\nOUT.DAT\n", "Input past end of file", "PAR01"));
  t.push_back(met_fatal("MetdailyPar01RecordTooShort",
                        climba_edit("PAR01", [](auto& items) { items.erase(items.begin() + 5); }),
                        "2\nOUT.DAT\n", "Input past end of file", "PAR01"));
  // Huge monthly values: refused when a derived quantity has no finite value,
  // or when a daily value cannot be written; the earlier file stays.
  t.push_back(met_fatal("MetdailyTmaxHuge",
                        climba_edit("PAR03", [](auto& items) { items[4] = "1E+38"; }), MET_RUN,
                        "ES of month 1 cannot be computed", "record 1"));
  t.push_back(met_fatal("MetdailyPrecHuge",
                        climba_edit("PAR01", [](auto& items) { items[4] = "1E+38"; }), MET_RUN,
                        "PREC of day 1 cannot be written", "OUT.DAT"));
  t.push_back(met_fatal("MetdailyOutputIsADirectory",
                        climba_files([](const TempDir& d) { fs::create_directory(d.file("OUTDIR")); }),
                        "1\nOUTDIR\n", "Bad file name", "OUTDIR"));
  t.push_back(met_fatal("MetdailyOutputPathMissing", climba_files(), "1\nNODIR/OUT.DAT\n",
                        "Path not found", "NODIR/OUT.DAT"));
  t.push_back(input_ends("MetdailyRecordText", M, climba_files(), "DE BILT\n", {"Redo from start"}));
  t.push_back(input_ends("MetdailyRecordBeyondFloat", M, climba_files(), "1E+39\n",
                         {"Redo from start"}));
  t.push_back(input_ends("MetdailyInputEndsAtNumber", M, climba_files(), ""));
  t.push_back(input_ends("MetdailyInputEndsAtYesNo", M, climba_files(), "5555\n",
                         {"RECORD NUMBER NOT IN STATIONS FILE!  CONTINUE (Y/N)"}));
  t.push_back(input_ends("MetdailyInputEndsAtText", M, climba_files(), "1\n"));
  for (const char* f : {"STATIONS", "PAR03", "PAR08"})
    t.push_back(Case(std::string("Metdaily") + f + "Garbage", M, climba_garbage(f), MET_RUN, -1));
  // Numbers that are not finite as floats, and a latitude beyond a pole,
  // are refused when read, with the record and the file.
  for (const auto& [name, file, item, value, fault] :
       std::vector<std::tuple<std::string, std::string, int, std::string, std::string>>{
           {"StationsLatInfinite", "STATIONS", 2, "1E39", "LAT of record 1 is not a finite number"},
           {"StationsLonInfinite", "STATIONS", 3, "-1E39", "LON of record 1 is not a finite number"},
           {"StationsAltInfinite", "STATIONS", 4, "1E39", "ALT of record 1 is not a finite number"},
           {"StationsRnoInfinite", "STATIONS", 0, "1E39", "RNO of the first record is not a finite number"},
           {"StationsLatBeyondPole", "STATIONS", 2, "90.5", "LAT 90.5 of record 1 outside -90 to 90"},
           {"StationsLatBelowPole", "STATIONS", 2, "-91", "LAT -91 of record 1 outside -90 to 90"},
           {"Par03January", "PAR03", 4, "1E39", "Month 1 of record 1 is not a finite number"},
           {"Par01December", "PAR01", 15, "-1E39", "Month 12 of record 1 is not a finite number"},
           {"Par05Infinite", "PAR05", 9, "1E39", "Month 6 of record 1 is not a finite number"},
       })
    t.push_back(met_fatal("Metdaily" + name,
                          climba_edit(file, [item, value](auto& items) { items[item] = value; }),
                          MET_RUN, fault, file));
  t.push_back(met_fatal("MetdailyStationsSparse", climba_files(sparse("STATIONS")), MET_RUN,
                        "Line too long", "STATIONS"));
  t.push_back(met_fatal("MetdailyPar05Fifo", climba_files(fifo("PAR05")), MET_RUN, "Bad file name",
                        "PAR05"));
  t.push_back(met_fatal("MetdailyPar08DevZero", climba_files(symlink_to("PAR08", "/dev/zero")), MET_RUN,
                        "Bad file name", "PAR08"));
  t.push_back(met_fatal("MetdailyInputDevZero", climba_files(), "", "Line too long", "standard input")
                  .reading("/dev/zero"));
  t.push_back(met_fatal("MetdailyScreenDevFull", climba_files(), MET_RUN, "Disk full", "standard output")
                  .showing_on("/dev/full")
                  .output_changed()
                  .checking(daily_file("OUT.DAT")));
  // Output names: anything but a regular file is refused and stays as it
  // was; a link is written through; a replaced file keeps its mode; the data
  // set itself is never written over; a name as long as a name can be works.
  t.push_back(met_fatal("MetdailyOutputFifo", climba_files(fifo("OUT.DAT")), MET_RUN, "Bad file name",
                        "OUT.DAT")
                  .output_changed()
                  .checking(still_fifo("OUT.DAT")));
  {
    // Not as root: a fault here would replace the system's /dev/null.
    Case c = met_fatal("MetdailyOutputDevNull", climba_files(), "1\n/dev/null\n", "Bad file name",
                       "/dev/null")
                 .checking([](const TempDir&) {
                   EXPECT_TRUE(fs::is_character_file(fs::symlink_status("/dev/null")));
                 });
    t.push_back(c.as_non_root());
  }
  t.push_back(Case("MetdailyOutputThroughLink", M, climba_files(symlink_to("LINK.DAT", "OUT.DAT")),
                   "1\nLINK.DAT\n", 0)
                  .checking(all_of({daily_file("OUT.DAT"), [](const TempDir& d) {
                    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d.file("LINK.DAT"))));
                    EXPECT_EQ(fs::read_symlink(d.file("LINK.DAT")), "OUT.DAT");
                  }})));
  t.push_back(Case("MetdailyOutputThroughDanglingLink", M,
                   climba_files(symlink_to("LINK.DAT", "NEW.DAT")), "1\nLINK.DAT\n", 0)
                  .checking(all_of({daily_file("NEW.DAT"), [](const TempDir& d) {
                    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(d.file("LINK.DAT"))));
                  }})));
  t.push_back(Case("MetdailyOutputMode600", M, climba_files(file_mode("OUT.DAT", fs::perms(0600))),
                   MET_RUN, 0)
                  .checking(all_of({daily_file("OUT.DAT"), [](const TempDir& d) {
                    EXPECT_EQ(fs::status(d.file("OUT.DAT")).permissions(), fs::perms(0600));
                  }})));
  for (const auto& [name, typed, file] : std::vector<std::tuple<std::string, std::string, std::string>>{
           {"Stations", "STATIONS", "STATIONS"},
           {"Par05ByPath", "./PAR05", "PAR05"},
           {"LinkToPar01", "MY.DAT", "PAR01"}})
    t.push_back(met_fatal("MetdailyOutputIs" + name, climba_files(symlink_to("MY.DAT", "PAR01")),
                          "1\n" + typed + "\n", "Bad file name", typed)
                    .checking(same_as_example(file)));
  {
    const std::string longest = std::string(246, 'N') + ".DAT";
    t.push_back(Case("MetdailyOutputName250", M, climba_files(), "1\n" + longest + "\n", 0)
                    .checking(daily_file(longest)));
  }

  // --- STATFIND.
  const std::string BOX = "50,55\n0,10\n";
  auto find_fatal = [&](std::string name, std::function<void(const TempDir&)> files,
                        std::string fault) {
    return Case(std::move(name), F, std::move(files), BOX, 1, std::move(fault), "STATIONS");
  };
  t.push_back(Case("StatfindFixture", F, climba_files(), BOX, 0)
                  .showing({"Number of stations checked:  3262"}));
  t.push_back(find_fatal("StatfindStationsMissing",
                         climba_files([](const TempDir& d) { fs::remove(d.file("STATIONS")); }),
                         "File not found"));
  t.push_back(find_fatal("StatfindStationsIsADirectory", climba_files([](const TempDir& d) {
                           fs::remove(d.file("STATIONS"));
                           fs::create_directory(d.file("STATIONS"));
                         }), "Bad file name"));
  {
    Case c = find_fatal("StatfindStationsUnreadable", climba_files([](const TempDir& d) {
                          chmod(d.file("STATIONS").c_str(), 0);
                        }), "Permission denied");
    t.push_back(c.as_non_root());
  }
  t.push_back(find_fatal("StatfindStationsEmpty", climba_with("STATIONS", ""),
                         "Input past end of file"));
  // 3000 whole records: the reading runs past the end with 262 still to go,
  // after some stations of the box have been written to the temporary file.
  t.push_back(find_fatal("StatfindStationsCut", stations_cut(3000),
                         "Input past end of file"));
  t.push_back(find_fatal("StatfindStationsCutInsideARecord",
                         stations_cut(3261, "3348,\"EUR\",52"),
                         "Input past end of file"));
  // A longitude at the edge of the float range, inside a box typed up to
  // 3E+38; a latitude beyond a pole is refused.
  t.push_back(Case("StatfindLongitudeHuge", F,
                   climba_edit("STATIONS", [](auto& items) { items[3] = "1E+38"; }),
                   "50,55\n1E+38,3E+38\n", 0)
                  .showing({"Number of stations in area:  1"})
                  .checking(file_is("STATFIND.DAT", "1,\"NL\",52.1,1E+38,2,\"DE BILT\"\r\n")));
  t.push_back(find_fatal("StatfindLatitudeHuge",
                         climba_edit("STATIONS", [](auto& items) { items[2] = "1E+38"; }),
                         "LAT 1E+38 of record 1 outside -90 to 90"));
  // Any number of records up to the terminating one.
  t.push_back(Case("StatfindHundredRecords", F,
                   stations_cut(100, "-999,\"END\",0,0,0,\"END\"\r\n"), BOX, 0)
                  .showing({"Number of stations checked:  100 "}));
  t.push_back(input_ends("StatfindOneNumber", F, climba_files(), "50\n", {"Redo from start"}));
  t.push_back(input_ends("StatfindText", F, climba_files(), "fifty,55\n", {"Redo from start"}));
  t.push_back(input_ends("StatfindBeyondFloat", F, climba_files(), "1E+39,2\n", {"Redo from start"}));
  t.push_back(input_ends("StatfindInputEndsAtFirst", F, climba_files(), ""));
  t.push_back(input_ends("StatfindInputEndsAtSecond", F, climba_files(), "50,55\n"));
  t.push_back(input_ends("StatfindInputEndsAfterBadBox", F, climba_files(), "55,50\n"));
  t.push_back(Case("StatfindStationsGarbage", F, climba_garbage("STATIONS"), BOX, -1));
  t.push_back(find_fatal("StatfindStationsSparse", climba_files(sparse("STATIONS")), "Line too long"));
  t.push_back(find_fatal("StatfindStationsFifo", climba_files(fifo("STATIONS")), "Bad file name"));
  t.push_back(Case("StatfindInputDevZero", F, climba_files(), "", 1, "Line too long", "standard input")
                  .reading("/dev/zero"));
  t.push_back(Case("StatfindScreenDevFull", F, climba_files(), BOX, 1, "Disk full", "standard output")
                  .showing_on("/dev/full")
                  .output_changed());
  t.push_back(Case("StatfindOutputFifo", F, climba_files(fifo("STATFIND.DAT")), BOX, 1, "Bad file name",
                   "STATFIND.DAT")
                  .output_changed()
                  .checking(still_fifo("STATFIND.DAT")));
  t.push_back(Case("StatfindOutputLinksToStations", F, climba_files(symlink_to("STATFIND.DAT", "STATIONS")),
                   BOX, 1, "Bad file name", "STATFIND.DAT")
                  .output_changed()
                  .checking(same_as_example("STATIONS")));
  return t;
}

// ---- Running and checking ----------------------------------------------------------

struct Outcome {
  int status = -1;
  std::string out, err;
};

// The memory a run may take: far beyond what any case needs, far below what
// endless input would take. AddressSanitizer reserves terabytes of address
// space, so under it the resident size is limited instead.
#if defined(__SANITIZE_ADDRESS__)
const std::string MEMORY_LIMIT = "export ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}hard_rss_limit_mb=1024 && ";
#else
const std::string MEMORY_LIMIT = "ulimit -v 524288 && ";
#endif

const std::string& path_of(Program p) {
  return p == Program::verda ? VERDA : p == Program::metdaily ? METDAILY : STATFIND;
}

Outcome run(const TempDir& dir, Program p, const std::string& answers,
            const std::string& input = ".answers", const std::string& output = ".out") {
  dir.write(".answers", answers);
  const std::string cmd = "cd '" + dir.path().string() + "' && " + MEMORY_LIMIT + "timeout 20 '" +
                          path_of(p) + "' < '" + input + "' > '" + output + "' 2> .err";
  Outcome r;
  const int raw = std::system(cmd.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  r.out = dir.read(".out");
  r.err = dir.read(".err");
  return r;
}

// "nan" or "inf" standing alone (not inside a word), as number forms write
// them: NaN, INF, -INF, %NaN, inf, -nan.
bool shows_non_finite(const std::string& text) {
  auto letter = [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; };
  for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
    std::string w = text.substr(i, 3);
    for (char& c : w) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (w != "nan" && w != "inf") continue;
    const bool before = i > 0 && letter(text[i - 1]);
    const bool after = i + 3 < text.size() && letter(text[i + 3]);
    if (!before && !after) return true;
  }
  return false;
}

// The faults every case must be free of, as texts.
std::vector<std::string> faults_of(const TempDir& dir, const Outcome& r) {
  std::vector<std::string> found;
  if (r.status == 124) found.push_back("did not end within 20 s");
  if (r.status >= 128) found.push_back("crashed (status " + std::to_string(r.status) + ")");
  if (r.err.find("Sanitizer") != std::string::npos || r.err.find("runtime error") != std::string::npos)
    found.push_back("sanitizer report: " + r.err.substr(0, 2000));
  if (shows_non_finite(r.out)) found.push_back("NaN or infinity on the screen");
  for (const auto& f : fs::directory_iterator(dir.path())) {
    const std::string name = f.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
      found.push_back("temporary file left behind: " + name);
    if ((name == "OUT.DAT" || name == "STATFIND.DAT") && fs::is_regular_file(f.path()) &&
        shows_non_finite(dir.read(name)))
      found.push_back("NaN or infinity in " + name);
  }
  return found;
}

class BadInput : public testing::TestWithParam<Case> {};

TEST_P(BadInput, EndsAsDocumentedOrWithAMessage) {
  const Case& c = GetParam();
  if (c.needs_non_root && geteuid() == 0) GTEST_SKIP() << "root reads every file";
  TempDir dir;
  c.files(dir);
  const Outcome r = run(dir, c.program, c.answers, c.input, c.output);

  const std::vector<std::string> faults = faults_of(dir, r);
  for (const std::string& f : faults) ADD_FAILURE() << f;

  const std::string tail = r.out.substr(r.out.size() > 1500 ? r.out.size() - 1500 : 0);
  if (c.status == -1) {
    EXPECT_TRUE(r.status == 0 || r.status == 1) << r.status;
  } else {
    EXPECT_EQ(r.status, c.status) << r.err << tail;
  }
  if (r.status == 1) {
    // One line: "<program>: <fault>: <file>".
    EXPECT_EQ(r.err.rfind(std::string(name_of(c.program)) + ": ", 0), 0u) << r.err;
    EXPECT_EQ(count(r.err, "\n"), 1u) << r.err;
  } else if (r.status == 0) {
    EXPECT_EQ(r.err, "");
  }
  if (c.status == 1) {
    EXPECT_NE(r.err.find(": " + c.fault), std::string::npos) << r.err;
    const std::string end = ": " + c.file + "\n";
    EXPECT_TRUE(r.err.size() >= end.size() && r.err.substr(r.err.size() - end.size()) == end)
        << r.err;
  }
  for (const std::string& s : c.shown) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << tail;
  if (!c.again.empty()) {
    EXPECT_GE(count(r.out, c.again), 2u) << c.again << "\n" << tail;
  }
  if (c.check) c.check(dir);
  if (c.program != Program::verda && r.status != 0 && c.keeps_earlier) {
    // A failed run leaves the earlier output as it was.
    EXPECT_EQ(dir.read(c.program == Program::metdaily ? "OUT.DAT" : "STATFIND.DAT"), OLD_OUTPUT);
  }
  // Undo a chmod so that the directory can be removed (not through a link).
  for (const auto& f : fs::directory_iterator(dir.path()))
    if (!f.is_symlink()) chmod(f.path().c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Table, BadInput, testing::ValuesIn(cases()),
                         [](const testing::TestParamInfo<Case>& info) { return info.param.name; });

// ---- Runs that race and runs that are ended -------------------------------------

std::vector<std::string> temporary_files(const TempDir& dir) {
  std::vector<std::string> found;
  for (const auto& f : fs::directory_iterator(dir.path())) {
    const std::string name = f.path().filename().string();
    if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") found.push_back(name);
  }
  return found;
}

// Twenty pairs of METDAILY runs, De Bilt and Seville, each pair writing one
// output name. Every run of the forty waits on a FIFO of its own for its
// answers, which are then written to all of them at once. Every run ends
// well, and every output is one station's whole file, never a mixture.
TEST(RacingRuns, EveryOutputIsOneStationsWholeFile) {
  TempDir dir;
  climba(dir);
  std::string alone[2];
  for (int station : {1, 2}) {
    const std::string name = "ALONE" + std::to_string(station) + ".DAT";
    ASSERT_EQ(run(dir, Program::metdaily, std::to_string(station) + "\n" + name + "\n").status, 0);
    alone[station - 1] = dir.read(name);
  }
  ASSERT_EQ(count(alone[0], "\r\n"), 366u);
  ASSERT_NE(alone[0], alone[1]);

  constexpr int PAIRS = 20;
  std::string start, answer;
  for (int i = 0; i < PAIRS; ++i)
    for (int station : {1, 2}) {
      const std::string fifo = ".in" + std::to_string(i) + "_" + std::to_string(station);
      ASSERT_EQ(mkfifo(dir.file(fifo).c_str(), 0600), 0);
      start += "(timeout 20 '" + METDAILY + "' < " + fifo + " > /dev/null 2>> .err; echo $? >> .status) & ";
      answer += "printf '" + std::to_string(station) + "\\nRACE" + std::to_string(i) + ".DAT\\n' > " +
                fifo + " & ";
    }
  const std::string cmd =
      "cd '" + dir.path().string() + "' && " + MEMORY_LIMIT + "{ " + start + answer + "wait; }";
  ASSERT_EQ(std::system(cmd.c_str()), 0);

  EXPECT_EQ(dir.read(".err"), "");
  EXPECT_EQ(dir.read(".status"), [] {
    std::string zeros;
    for (int i = 0; i < 2 * PAIRS; ++i) zeros += "0\n";
    return zeros;
  }());
  for (int i = 0; i < PAIRS; ++i) {
    const std::string bytes = dir.read("RACE" + std::to_string(i) + ".DAT");
    EXPECT_TRUE(bytes == alone[0] || bytes == alone[1]) << "RACE" << i << ".DAT is no station's whole file";
  }
  EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
}

// SIGTERM while STATFIND writes its selection: the run shows its counts in a
// pseudo-terminal that nobody reads, so that it stops, deterministically, on
// a full terminal with its temporary file open. The signal removes the
// temporary file, leaves the earlier STATFIND.DAT and ends the run as
// SIGTERM ends a program.
TEST(EndedRuns, SigtermLeavesNoTemporaryFile) {
  TempDir dir;
  climba(dir);
  dir.write("STATFIND.DAT", OLD_OUTPUT);
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
#if !defined(__SANITIZE_ADDRESS__)
    const rlimit memory{rlim_t{512} << 20, rlim_t{512} << 20};   // as MEMORY_LIMIT
    setrlimit(RLIMIT_AS, &memory);
#endif
    if (chdir(dir.path().c_str()) == 0) execl(STATFIND.c_str(), STATFIND.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  // Both answers typed ahead; then the terminal is never read again.
  const std::string typed = "50,55\n0,10\n";
  ASSERT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
  bool paused = false;
  for (int waited = 0; waited < 10000 && !paused; waited += 10) {
    paused = !temporary_files(dir).empty();
    if (!paused) usleep(10000);
  }
  ASSERT_TRUE(paused) << "no temporary file appeared";
  usleep(100000);  // let it fill the terminal; it cannot finish without a reader
  EXPECT_FALSE(temporary_files(dir).empty()) << "the run did not stop on the full terminal";
  kill(pid, SIGTERM);
  int status = 0;
  // Read what the terminal holds, so that nothing else waits on it.
  for (char buf[4096];;) {
    pollfd p{master, POLLIN, 0};
    if (waitpid(pid, &status, WNOHANG) == pid) break;
    if (poll(&p, 1, 100) > 0 && read(master, buf, sizeof buf) <= 0) {
      waitpid(pid, &status, 0);
      break;
    }
  }
  close(master);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << "status " << status;
  EXPECT_EQ(temporary_files(dir), std::vector<std::string>{});
  EXPECT_EQ(dir.read("STATFIND.DAT"), OLD_OUTPUT);
}

}  // namespace
