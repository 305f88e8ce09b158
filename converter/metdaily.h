// METDAILY: the long-term monthly means of one CLIMBA station turned into a
// daily weather file of 365 days. All quantities of one station live in one
// State; the procedures take the state they work on and use neither the
// screen nor anything global, so that a caller may compute many stations at
// once (daily_year() on a data set read once). The dialogue, run(), keeps
// its own state and shows the steps as they are done.
//
// Station (from STATIONS)
//   RECNO   record number typed by the user                              -
//   SNAME   station name                                                 -
//   LAT, LON, ALT  latitude (north +), longitude (east +), altitude      degrees, degrees, m
// Monthly tables, index 1 = January ... 12 = December (element 0 unused)
//   MDAYS   days in the month (no leap year)                             d
//   TMAX, TMIN  mean daily maximum, minimum air temperature              C
//   PREC    precipitation: mm per month as read, cm per month converted  mm, cm
//   VPA     vapour pressure of the air                                   mbar
//   WIND    wind speed                                                   m/s
//   SUNH    sunshine: % of DL as read, hours per day converted           %, h/d
//   TMEAN   mean air temperature                                         C
//   ES      saturated vapour pressure at TMEAN                           mbar
//   RHA     relative humidity, VPA / ES cut to hundredths (may exceed 1) fraction
//   DL      astronomical day length at mid-month                         h
//   E0, ET0 Penman open-water evaporation, reference-crop ET             cm/d
// The sun at mid-month (day length and evaporation)
//   CUMD    days of the year up to the end of the month                  d
//   MIDDAY  day of the year taken as the middle of the month             d
//   DECL    declination of the sun                                       degrees
//   SSPROD, CCPROD  sin(LAT) sin(DECL), cos(LAT) cos(DECL)               -
//   SCRATIO SSPROD / CCPROD, limited to -1 ... 1 (polar day and night)   -
// Penman, kept for the month last computed
//   PAIR    air pressure                                                 mbar
//   GAMMA   psychrometric constant                                       mbar/C
//   DELTA   slope of the saturated vapour pressure curve                 mbar/C
//   MSINE   mean sine of the solar elevation over the daylight period    -
//   RAX     radiation at the top of the atmosphere                       J/m2/d
//   RSOL    global radiation                                             J/m2/d
//   RLNET   net long-wave radiation                                      J/m2/d
//   RADW, RADC  net radiation of water, of the crop                      mm/d
//   WFAC    wind factor                                                  -
//   AEROW, AEROC  drying power of the air over water, over the crop      mm/d
//   E0mm, ET0mm  E0 and ET0 before they are cut to hundredths of a mm    mm/d
// Daily series, index 1 = 1 January ... 365 = 31 December (element 0 unused)
//   TMAX, TMIN, PREC (cm/d), RHA, E0 (cm/d), SUNH (h/d), ET0 (cm/d)
//   IDAY    day counter of the interpolation                             d
#pragma once

#include <array>
#include <string>
#include <vector>

#include "console/files.h"
#include "converter/climba.h"

namespace metdaily {

using MonthTable = std::array<float, 13>;
using DaySeries = std::array<float, 366>;

constexpr int NDAYS = 365;

struct Monthly {
  MonthTable MDAYS{}, TMAX{}, TMIN{}, PREC{}, VPA{}, RHA{}, WIND{}, SUNH{};
  MonthTable TMEAN{}, ES{}, DL{}, E0{}, ET0{};
};

struct Daily {
  DaySeries TMAX{}, TMIN{}, PREC{}, RHA{}, E0{}, SUNH{}, ET0{};
};

struct Penman {
  float PAIR = 0, GAMMA = 0, ES = 0, DELTA = 0, MSINE = 0, RAX = 0;
  float ACOEF = 0, BCOEF = 0, RFRAC = 0, RSOL = 0, EACT = 0, RLNET = 0;
  float RADW = 0, RADC = 0, TDIF = 0, TDF = 0, WFAC = 0, VPDEF = 0;
  float AEROW = 0, AEROC = 0, E0mm = 0, ET0mm = 0;
};

struct State {
  float RECNO = 0;
  std::string SNAME;
  float LAT = 0, LON = 0, ALT = 0;
  Monthly month;
  float CUMD = 0, MIDDAY = 0, DECL = 0, SSPROD = 0, CCPROD = 0, SCRATIO = 0;
  Penman pen;
  Daily day;
  int IDAY = 0;
};

// Circle constant as the model uses it everywhere.
constexpr float PI = 3.14159f;

// ---- Procedures --------------------------------------------------------------------

// Month table.
void fill_month_lengths(State& S);

// CUMD advanced by month m; MIDDAY, DECL, SSPROD, CCPROD, SCRATIO of month m.
void mid_month_sun(State& S, int m);

// The sun of day `day` of the year (MIDDAY): DECL, SSPROD, CCPROD, SCRATIO.
void sun_of_day(State& S, float day);
// Saturated vapour pressure (mbar) at temperature T (C).
float saturated_vapour_pressure(float T);

// Conversions done month by month while a file's row is shown.
void precipitation(State& S, int m);             // PREC mm -> cm per month
void humidity(State& S, int m);                  // TMEAN, ES, RHA
void mean_temperature(State& S, int m);          // TMEAN and ES only (PAR05 missing)
void day_length(State& S, int m);                // DL, SUNH % -> h/d
void astronomical_day_length(State& S, int m);   // DL only (PAR08 missing)

// MSINE and RAX of month m's day length DL and of the sun of MIDDAY, and the
// Angstrom coefficients ACOEF, BCOEF of the latitude (part of penman()).
void top_of_atmosphere(State& S, int m);
// Penman E0 and ET0 of month m (after mid_month_sun(S, m)).
void penman(State& S, int m);
// The same after top_of_atmosphere(S, m), for a caller that keeps the
// radiation from above of a day of the year rather than computing it again.
void penman_below_the_atmosphere(State& S, int m);
// Penman E0 and ET0 of every month, after the last parameter file.
void evaporation(State& S);

// Monthly tables to the 365 daily series.
void interpolation(State& S);
// One monthly table (S.month.MDAYS's months) on the days of the year, as
// interpolation() makes every series.
DaySeries interpolate(const State& S, const MonthTable& v);

// Stops the program (fatal, non-zero exit) when a value of month m is not a
// finite number: nothing of the kind may reach the file.
void require_finite(const State& S, int m, const char* name, float value);

// ---- From a record number to the daily year ----------------------------------------

// Where the records come from and who follows the steps: the dialogue reads
// the files and shows the rows, a caller with the data set in memory looks
// the records up there.
class Steps {
 public:
  virtual ~Steps() = default;
  // The lookups of one record (see climba::lookup_station).
  virtual bool station(float RECNO, climba::Station& record) = 0;
  virtual bool monthly(const std::string& file, float RECNO, climba::Monthly& record) = 0;
  // The station was found; its name and position are in S.
  virtual void station_found(const State&) {}
  // RECNO is not in `file`; returning goes on ("continue").
  virtual void not_found(const std::string&) {}
  // A found file's row, labelled `label`, begins; then month m of it has
  // been converted, and values[m] is its value to show.
  virtual void row_begun(const char* /*label*/) {}
  virtual void month_done(const MonthTable& /*values*/, int /*m*/) {}
};

// The station of S.RECNO and the six parameter files in the program's order
// (PAR03, PAR04, PAR01, PAR05, PAR07, PAR08), each file's conversion done
// month by month. A file without the record leaves the terminating record's
// values in its table, unconverted; what does not come from that file is
// still derived (TMEAN and ES without PAR05, DL without PAR08).
void monthly_tables(State& S, Steps& steps);
// Evaporation of every month and the interpolation to days.
void daily_series(State& S);

// One station's daily year from a data set read once: what METDAILY computes
// for record RECNO, with "continue" as the answer to every missing record;
// `missing` names the files without it (STATIONS, PARnn), in the order
// looked up. Faults (a month that cannot be computed) are thrown as
// con::FileError.
struct Year {
  State S;
  std::vector<std::string> missing;
};
Year daily_year(const climba::DataSet& data, float RECNO);

// ---- The daily weather file ---------------------------------------------------------

// The lines of the daily weather file: the header and the 365 days, their
// values cut down to the decimals the file carries (the rounded E0 and ET0
// replace the daily values held in S). A value that is not finite or would
// not read back as written is the fault "<what> cannot be written" on `file`.
std::vector<std::vector<con::Item>> daily_lines(State& S, const std::string& file);
// The same in two steps, for a caller that wants the numbers rather than the
// text: the fault of a header that cannot be written, then the seven daily
// series (days 1 ... 365) as the file carries them, with the fault of the
// first value, in the order of the file, that cannot be written.
void check_position(const State& S, const std::string& file);
Daily written_year(State& S, const std::string& file);
// Values k / scale (k whole, scale 1, 10, 100 or 1000 as the file's decimals
// make them) up to this many steps from 0 read back without their text
// being tried.
constexpr float EXACT_STEPS = 100000;
// The file's bytes exactly as write_daily_file() writes them (CR LF line
// ends, a byte 26 at the end).
std::string daily_file_text(State& S, const std::string& file);
// Writes the file `file`, replacing a file of that name once complete; it may
// not be one of the files in `inputs`.
void write_daily_file(State& S, const std::string& file, const std::vector<std::string>& inputs = {});

// ---- The dialogue -------------------------------------------------------------------

// The state of the dialogue's station, for tests to look at after run().
extern State S;

// Asks the not-found question of `file`. "N" or "n" ends the program at once
// with status 0 (con::ProgramExit); every other answer returns.
void continue_or_stop(const std::string& file);

// The whole program: banner, record number, lookups with their rows,
// evaporation, interpolation, file name, file.
void run();

}  // namespace metdaily
