// CLIMBA records, the lookup by record number, and the data set in memory.

#include "converter/climba.h"

#include <cmath>
#include <map>

#include "console/text.h"

namespace climba {

// ---- Records ---------------------------------------------------------------------

// The record is named by its number; a record number that is no number is
// named by the record before it. The texts are made only for a fault.
void RecordFile::check_record_number(float RNO) {
  // Runs before RNO_ is replaced, so current() here still names the previous record. A bad number
  // right after record 7 is reported as "the record after record 7"; with records_ at 0 there is
  // no earlier one to name.
  if (!std::isfinite(RNO))
    con::fatal("RNO of " + (records_ == 0 ? "the first record" : "the record after " + current()) +
                   " is not a finite number",
               name());
  // From here on current() names the record being read, which the later checks of its other items
  // rely on.
  RNO_ = RNO;
  ++records_;
}

std::string RecordFile::current() const { return "record " + con::number_form(RNO_); }

// NaN and both infinities fail. The item's text is built by the caller even when the value is
// fine.
void RecordFile::check_number(const std::string& item, float value) {
  if (!std::isfinite(value)) con::fatal(item + " of " + current() + " is not a finite number", name());
}

Station RecordFile::station() {
  Station s;
  s.RNO = in_.read_number();
  s.SLABEL = in_.read_text();
  s.LAT = in_.read_number();
  s.LON = in_.read_number();
  s.ALT = in_.read_number();
  s.SNAME = in_.read_text();
  // Comes before the other checks because it sets the number their messages quote. All six items
  // have been read by then.
  check_record_number(s.RNO);
  check_number("LAT", s.LAT);
  check_number("LON", s.LON);
  check_number("ALT", s.ALT);
  // Needs the finite check of LAT above it: a NaN makes both comparisons false and would pass.
  if (s.LAT < -90 || s.LAT > 90)
    con::fatal("LAT " + con::number_form(s.LAT) + " of " + current() + " outside -90 to 90", name());
  return s;
}

// Takes 1 + 3 + 12 + 1 + 1 = 18 items. The ignored ones must be read too, or the next record would
// start at the wrong item; LEAD and TRAIL are not checked for being finite.
Monthly RecordFile::monthly() {
  Monthly r;
  r.RNO = in_.read_number();
  for (float& v : r.LEAD) v = in_.read_number();
  for (int m = 1; m <= 12; ++m) r.VALUE[m] = in_.read_number();
  r.TRAIL = in_.read_number();
  r.NOTE = in_.read_text();
  check_record_number(r.RNO);
  // The test is repeated outside check_number so that the month's name is built only for a fault.
  for (int m = 1; m <= 12; ++m)
    if (!std::isfinite(r.VALUE[m])) check_number("Month " + std::to_string(m), r.VALUE[m]);
  return r;
}

// ---- Lookup ------------------------------------------------------------------------

namespace {

// Free functions, so that one template can take either kind of reading as a plain function
// pointer.
Station read_station(RecordFile& f) { return f.station(); }
Monthly read_monthly(RecordFile& f) { return f.monthly(); }

// The first record is read without a test for the end of the file; after it
// the end is tested only before a further record is read.
template <class Record>
bool lookup(const std::string& name, float RECNO, Record& record, Record (*read)(RecordFile&)) {
  RecordFile file(name);
  // The terminator does not stop the search. With records 3, 7, -999, asking for 5 reads all three
  // and ends on -999, giving false; asking for -999 itself also gives false.
  record = read(file);
  while (record.RNO != RECNO && !file.eof()) record = read(file);
  file.close();
  return record.RNO != TERMINATOR;
}

// Never returns an empty vector, since a first record is read before the end is tested; find()
// depends on this.
template <class Record>
std::vector<Record> read_all(const std::string& name, Record (*read)(RecordFile&),
                             const con::MemoryFiles* from) {
  RecordFile file(name, from);
  std::vector<Record> records;
  do records.push_back(read(file));
  while (!file.eof());
  return records;
}

// As the lookup on the file: the first match, else the last record read.
template <class Record>
bool find(const std::vector<Record>& records, float RECNO, Record& record) {
  // Stops on the last element instead of end(), so the copy below is valid. An empty vector would
  // break this.
  auto match = records.begin();
  while (match->RNO != RECNO && match + 1 != records.end()) ++match;
  record = *match;
  return record.RNO != TERMINATOR;
}

}  // namespace

bool lookup_station(float RECNO, Station& record, const std::string& file) {
  return lookup(file, RECNO, record, read_station);
}

bool lookup_monthly(const std::string& file, float RECNO, Monthly& record) {
  return lookup(file, RECNO, record, read_monthly);
}

std::vector<Station> read_stations(const std::string& file, const con::MemoryFiles* from) {
  return read_all(file, read_station, from);
}

std::vector<Monthly> read_monthly_file(const std::string& file, const con::MemoryFiles* from) {
  return read_all(file, read_monthly, from);
}

bool find_station(const std::vector<Station>& records, float RECNO, Station& record) {
  return find(records, RECNO, record);
}

bool find_monthly(const std::vector<Monthly>& records, float RECNO, Monthly& record) {
  return find(records, RECNO, record);
}

// ---- The data set ------------------------------------------------------------------

const std::vector<Monthly>& DataSet::parameter(const std::string& file) const {
  // Pointers to members, so one table built on the first call serves every DataSet. A name without
  // an entry, such as PAR02, makes at() throw std::out_of_range.
  static const std::map<std::string, std::vector<Monthly> DataSet::*> files = {
      {"PAR01", &DataSet::PAR01}, {"PAR03", &DataSet::PAR03}, {"PAR04", &DataSet::PAR04},
      {"PAR05", &DataSet::PAR05}, {"PAR07", &DataSet::PAR07}, {"PAR08", &DataSet::PAR08}};
  return this->*files.at(file);
}

DataSet read_data_set(const std::string& directory, const con::MemoryFiles* from) {
  // "data" becomes "data/", while "data/" and the empty string stay as they are.
  const std::string dir = directory.empty() || directory.back() == '/' ? directory : directory + "/";
  DataSet d;
  d.STATIONS = read_stations(dir + "STATIONS", from);
  // The first pair is spelled out to fix the element type for the braced ones. Each holds a
  // pointer into d, so the assignment fills d although the pairs are copies.
  for (auto [file, records] : {std::pair{"PAR01", &d.PAR01}, {"PAR03", &d.PAR03}, {"PAR04", &d.PAR04},
                               {"PAR05", &d.PAR05}, {"PAR07", &d.PAR07}, {"PAR08", &d.PAR08}})
    *records = read_monthly_file(dir + file, from);
  return d;
}

// Wider than what read_data_set loads: PAR02 and PAR06 are listed as well. The dialogue hands this
// list to write_daily_file.
const std::vector<std::string>& data_set_files() {
  static const std::vector<std::string> files = {"STATIONS", "PAR01", "PAR02", "PAR03", "PAR04",
                                                 "PAR05",    "PAR06", "PAR07", "PAR08"};
  return files;
}

// Keys are bare file names without a directory; any other name makes at() throw.
std::string not_found_question(const std::string& file) {
  static const std::map<std::string, std::string> questions = {
      {"STATIONS", "RECORD NUMBER NOT IN STATIONS FILE!  CONTINUE (Y/N)"},
      {"PAR03", "RECORD NUMBER NOT IN FILE PAR03 (TMAX in oC)!  CONTINUE (Y/N)"},
      {"PAR04", "RECORD NUMBER NOT IN FILE PAR04 (TMIN in oC)!  CONTINUE (Y/N)"},
      {"PAR01", "RECORD NUMBER NOT IN FILE PAR01 (PREC in mm/month)!  CONTINUE (Y/N)"},
      {"PAR05", "RECORD NUMBER NOT IN FILE PAR05 (VPA in mbar)!  CONTINUE (Y/N)"},
      {"PAR07", "RECORD NUMBER NOT IN FILE PAR07 (WIND SPEED in m/s)!  CONTINUE (Y/N)"},
      {"PAR08", "RECORD NUMBER NOT IN FILE PAR08 (SUNH in % of DL)!  CONTINUE (Y/N)"},
  };
  return questions.at(file);
}

}  // namespace climba
