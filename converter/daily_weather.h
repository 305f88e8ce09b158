// Observed (or generated) daily weather turned into the values of VERDA's
// weather file, with METDAILY's own steps in their daily form: the sun of the
// day, the day length, the humidity and Penman's E0 and ET0. A day that holds
// a month's means on that month's middle day gives METDAILY's monthly values.
//
// The daily CSV (docs/files.md): a header of named columns, `date` (ISO) or
// `year` + `doy` (or `year` + `mo` + `dy`); `tmax`, `tmin` (C); `prec`
// (mm/d); humidity as `rh` (%), `vap` (hPa) or `tdew` (C); `wind` (m/s at
// `wind_height`, default 2 m); `sunh` (h/d) or `srad` (MJ/m2/d); optional
// `e0`, `et0` (mm/d), taken as given (then humidity and wind are not needed).
// Lines beginning with # before it may give `name`, `LAT`, `LON`, `ALT`,
// `wind_height` and `missing` as "# KEY = VALUE". The daily CSV of NASA POWER
// is read as well: its block between -BEGIN HEADER- and -END HEADER- (the
// location, the elevation, the missing value -999) and its column names
// (YEAR, DOY or MO/DY, T2M_MAX, T2M_MIN, PRECTOTCORR, RH2M, WS2M,
// ALLSKY_SFC_SW_DWN, T2MDEW).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "console/files.h"

namespace metdaily {

// One day as measured, in the CSV's units (double, as read). Humidity comes
// in one of three forms; sunshine as hours or as global radiation.
struct ObservedDay {
  int doy = 0;                     // day of the year, 1 ... 366
  double tmax = 0, tmin = 0;       // C
  double prec = 0;                 // mm/d
  // NONE (a day given with its e0 and et0 only): the dew point is taken to
  // be the minimum temperature, FAO-56's estimate where humidity is not
  // measured.
  enum class Humidity { RH, VAP, TDEW, NONE } humidity_kind = Humidity::VAP;
  double humidity = 0;             // %, hPa or C; unused for NONE
  double wind = 0;                 // m/s at 2 m
  bool radiation = false;          // `sun` is srad (MJ/m2/d), else sunh (h/d)
  double sun = 0;
  std::optional<double> e0, et0;   // mm/d, taken as given
};

// One day as VERDA's weather file holds it (floats, the file's units).
struct FileDay {
  int year = 0, doy = 0;
  float TMAX = 0, TMIN = 0, PREC = 0, RHA = 0, E0 = 0, SUNH = 0, ET0 = 0;   // C, C, cm/d, -, cm/d, h/d, cm/d
};

// What the daily steps take from the day of the year and the latitude alone:
// the astronomical day length (h) and the radiation at the top of the
// atmosphere with the Angstrom coefficients (see metdaily.h).
struct DaySun {
  float DL = 0, MSINE = 0, RAX = 0, ACOEF = 0, BCOEF = 0;
};
DaySun day_sun(float LAT, int doy);

// The day in the file's units, at the station's latitude (degrees) and
// altitude (m). A value that cannot be computed is a con::FileError.
FileDay file_day(const ObservedDay& d, float LAT, float ALT);
// The same with the day's sun, day_sun(LAT, d.doy), computed beforehand (a
// station's years share it).
FileDay file_day(const ObservedDay& d, const DaySun& sun, float LAT, float ALT);

// Wind measured at `height` m brought to 2 m with the logarithmic profile of
// a short grass surface (FAO Irrigation and Drainage Paper 56, eq. 47).
double wind_at_2m(double wind, double height);

// The site of a series: from the file's header or given by the caller.
struct Site {
  std::optional<std::string> name;
  std::optional<double> LAT, LON, ALT;
};

// The reader's options: the site given by the caller (it wins over the
// file's header), and the longest gap (in days) filled by linear
// interpolation (rain: 0); 0 refuses every missing value.
struct CsvOptions {
  Site site;
  int fill_gaps = 0;
};

// A daily series: the site, and every day from the first to the last of the
// file, in order.
struct Series {
  std::string name;
  float LAT = 0, LON = 0, ALT = 0;
  std::vector<FileDay> days;
  int filled_days = 0;   // days with one or more values filled in
  // The years whose every day is in the series, in order.
  std::vector<int> whole_years() const;
  // The days of year `year` (empty when it is not in the series).
  std::vector<FileDay> year(int year) const;
};

// A fault of the daily CSV: the reason, the file, and the line (0: none),
// as "reason: file line N".
struct CsvFault : std::runtime_error {
  CsvFault(const std::string& reason, const std::string& file, int line);
};

// Reads a daily CSV (from the file system, or from `from`).
Series read_daily_csv(const std::string& file, const CsvOptions& options,
                      const con::MemoryFiles* from = nullptr);
// The same from the file's text.
Series parse_daily_csv(const std::string& text, const std::string& file, const CsvOptions& options);

bool leap_year(int year);
inline int year_length(int year) { return leap_year(year) ? 366 : 365; }

// ---- VERDA's yearly files ----------------------------------------------------------

// The bytes of the weather file of one year (365 or 366 days) exactly as
// METDAILY writes its file: the header, the days' values cut to the decimals
// the file carries, CR LF line ends, a byte 26 at the end. A value that
// cannot be written is the fault "<what> cannot be written" on `file`.
std::string year_file_text(const std::string& name, float LAT, float LON, float ALT,
                           const std::vector<FileDay>& days, const std::string& file);
// The days as the file carries them (what VERDA reads back from it).
std::vector<FileDay> written_days(const std::vector<FileDay>& days, const std::string& file);

}  // namespace metdaily
