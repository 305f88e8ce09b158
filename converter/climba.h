// The CLIMBA data set: the station list STATIONS and the monthly parameter
// files PAR01 ... PAR08, read item by item (a record is found by counting
// items, not lines), and the lookup of one station by its record number.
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

// The next whole record of an open file. Reading past the end of the data is
// the fatal error "Input past end of file".
Station read_station(con::InFile& file);
Monthly read_monthly(con::InFile& file);

// Looks up the first record numbered RECNO. The record last read is left in
// `record` whatever the outcome: the match, the terminating record, or the
// last record of a file that ends without either (which counts as found).
// False when the record last read is the terminating record.
bool lookup_station(float RECNO, Station& record);                       // STATIONS
bool lookup_monthly(const std::string& file, float RECNO, Monthly& record);  // PARnn

// The question asked after a failed lookup in `file` (STATIONS, PAR01, PAR03,
// PAR04, PAR05, PAR07, PAR08).
std::string not_found_question(const std::string& file);

// Asks the not-found question of `file`. "N" or "n" ends the program at once
// with status 0 (con::ProgramExit); every other answer returns.
void continue_or_stop(const std::string& file);

}  // namespace climba
