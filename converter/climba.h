// The CLIMBA data set: the station list STATIONS and the monthly parameter
// files PAR01 ... PAR08, read item by item (a record is found by counting
// items, not lines), the lookup of one station by its record number, and the
// whole data set read into memory once. Nothing here uses the screen.
//
//   RNO     record number, the key of a station (compared as float, exactly)  -
//   SLABEL  label of a station, copied but never interpreted                   -
//   LAT     latitude, south negative                                           degrees
//   LON     longitude, west negative                                           degrees
//   ALT     altitude above sea level                                           m
//   SNAME   name of the station                                                -
//   VALUE   twelve long-term monthly means, index 1 = January ... 12 = December
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/files.h"

namespace climba {

// Record number of the record that closes every CLIMBA file.
constexpr float TERMINATOR = -999;

// A record of STATIONS: six items.
struct Station {
  float RNO = 0;
  std::string SLABEL;
  float LAT = 0, LON = 0, ALT = 0;
  std::string SNAME;
};

// A record of a parameter file: eighteen items, of which the tools use the
// record number and the twelve monthly values.
struct Monthly {
  float RNO = 0;
  std::array<float, 3> LEAD{};      // read and ignored
  std::array<float, 13> VALUE{};    // index 1..12; element 0 unused
  float TRAIL = 0;                  // read and ignored
  std::string NOTE;                 // read and ignored
};

// The records of one CLIMBA file, read in order. Reading past the end of the
// data is the fatal error "Input past end of file". The numbers the tools
// use (RNO, LAT, LON, ALT, the twelve VALUEs) must be finite as floats and a
// latitude must lie within -90 ... 90: otherwise the program ends with a
// fault naming the item and the record, e.g. "LAT of record 7 is not a
// finite number: STATIONS", "LAT 91 of record 7 outside -90 to 90: STATIONS".
class RecordFile {
 public:
  explicit RecordFile(const std::string& name, const con::MemoryFiles* from = nullptr) : in_(name, from) {}
  const std::string& name() const { return in_.name(); }
  bool eof() { return in_.eof(); }
  Station station();
  Monthly monthly();
  void close() { in_.close(); }

 private:
  void check_number(const std::string& item, float value);
  void check_record_number(float RNO);
  std::string current() const;  // "record 7"
  con::InFile in_;
  float RNO_ = 0;               // of the record read last
  long records_ = 0;            // records read so far
};

// Looks up the first record numbered RECNO. The record last read is left in
// `record` whatever the outcome: the match, the terminating record, or the
// last record of a file that ends without either (which counts as found).
// False when the record last read is the terminating record.
bool lookup_station(float RECNO, Station& record, const std::string& file = "STATIONS");
bool lookup_monthly(const std::string& file, float RECNO, Monthly& record);  // PARnn

// Every record of a file, read to its end (the terminating record included,
// and anything after it).
// (From files held in memory when `from` is given.)
std::vector<Station> read_stations(const std::string& file, const con::MemoryFiles* from = nullptr);
std::vector<Monthly> read_monthly_file(const std::string& file, const con::MemoryFiles* from = nullptr);

// The lookup above on records held in memory, with the same outcome as on
// the file they were read from. `records` holds at least one record (a file
// always does).
bool find_station(const std::vector<Station>& records, float RECNO, Station& record);
bool find_monthly(const std::vector<Monthly>& records, float RECNO, Monthly& record);

// The files METDAILY reads, read once: STATIONS and the six parameter files
// it uses, from `directory` (empty: the current one). Faults name the file
// with the directory.
struct DataSet {
  std::vector<Station> STATIONS;
  std::vector<Monthly> PAR01, PAR03, PAR04, PAR05, PAR07, PAR08;
  // The records of parameter file `file` ("PAR01" ... "PAR08").
  const std::vector<Monthly>& parameter(const std::string& file) const;
};
DataSet read_data_set(const std::string& directory = {}, const con::MemoryFiles* from = nullptr);

// The names of the data set's files, PAR02 included: no program may write
// over them.
const std::vector<std::string>& data_set_files();

// The question asked after a failed lookup in `file` (STATIONS, PAR01, PAR03,
// PAR04, PAR05, PAR07, PAR08).
std::string not_found_question(const std::string& file);

}  // namespace climba
