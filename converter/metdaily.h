// METDAILY: the long-term monthly means of one CLIMBA station turned into a
// daily weather file of 365 days. All quantities live in one state struct
// with one instance `S` (tests reset it with `S = State{}`); the procedures
// work on it and are called in a fixed order by run().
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
  std::string OUTFILE;       // the daily weather file as typed
  // A row of monthly values is left open at column 78: the next label starts
  // on a new line (it would not fit into the 3 columns left).
  bool row_open = false;
};

extern State S;

// Circle constant as the model uses it everywhere.
constexpr float PI = 3.14159f;

// Month table.
void fill_month_lengths();

// CUMD advanced by month m; MIDDAY, DECL, SSPROD, CCPROD, SCRATIO of month m.
void mid_month_sun(int m);

// Conversions done month by month while a file's row is shown.
void precipitation(int m);         // PREC mm -> cm per month
void humidity(int m);              // TMEAN, ES, RHA
void mean_temperature(int m);      // TMEAN and ES only (PAR05 missing)
void day_length(int m);            // DL, SUNH % -> h/d
void astronomical_day_length(int m);   // DL only (PAR08 missing)

// Penman E0 and ET0 of month m (after mid_month_sun(m)).
void penman(int m);
// Penman E0 and ET0 of every month, after the last parameter file.
void evaporation();

// Monthly tables to the 365 daily series.
void interpolation();

// Rounding of the daily values and the daily weather file (S.OUTFILE).
void write_daily_file();

// The whole program: banner, record number, lookups with their rows,
// evaporation, interpolation, file name, file.
void run();

// Stops the program (fatal, non-zero exit) when a value of month m is not a
// finite number: nothing of the kind may reach the file.
void require_finite(int m, const char* name, float value);

}  // namespace metdaily
