// CLIMBA records and the lookup by record number.

#include "converter/climba.h"

#include <map>

#include "console/console.h"

namespace climba {

Station read_station(con::InFile& file) {
  Station s;
  s.RNO = file.read_number();
  s.SLABEL = file.read_text();
  s.LAT = file.read_number();
  s.LON = file.read_number();
  s.ALT = file.read_number();
  s.SNAME = file.read_text();
  return s;
}

Monthly read_monthly(con::InFile& file) {
  Monthly r;
  r.RNO = file.read_number();
  for (float& v : r.LEAD) v = file.read_number();
  for (int m = 1; m <= 12; ++m) r.VALUE[m] = file.read_number();
  r.TRAIL = file.read_number();
  r.NOTE = file.read_text();
  return r;
}

namespace {

// The first record is read without a test for the end of the file; after it
// the end is tested only before a further record is read.
template <class Record, class Reader>
bool lookup(const std::string& name, float RECNO, Record& record, Reader read) {
  con::InFile file(name);
  record = read(file);
  while (record.RNO != RECNO && !file.eof()) record = read(file);
  file.close();
  return record.RNO != TERMINATOR;
}

}  // namespace

bool lookup_station(float RECNO, Station& record) {
  return lookup("STATIONS", RECNO, record, read_station);
}

bool lookup_monthly(const std::string& file, float RECNO, Monthly& record) {
  return lookup(file, RECNO, record, read_monthly);
}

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

void continue_or_stop(const std::string& file) {
  const std::string answer = con::ask_text(not_found_question(file));
  if (answer == "N" || answer == "n") throw con::ProgramExit{0};
}

}  // namespace climba
