// Reading the weather, crop and soil files with the item reader.
//
// Weather file: a header (WNAME, LAT, LON, ALT), then one line per day: the
// day number and TMAX, TMIN, PREC, RHA, E0, SUNH, ET0, stored at the day
// number (nearest whole number), in any order; NDAYS is the day number of the
// last line. Crop file: records of ten lines (name; pathway and eight
// scalars; nine scalars; conversion efficiencies and four spares; NDEV;
// DEVTAB and the four partitioning tables). Soil file: records of five lines
// (name; SM0, GAM; PSImax, K0, ALFA, AK; S0, Ktr; one spare number).

#include "simulator/io/readers.h"

#include <cmath>
#include <string>

#include "console/files.h"
#include "console/text.h"

namespace verda {
namespace {

// Runs `read` on the open file; a fault of the item reader becomes an
// InputFault at the reader's line.
template <class Read>
auto reading(const std::string& file, const con::MemoryFiles* from, Read read) {
  con::InFile f;
  try {
    f.open(file, from);
    auto value = read(f);
    f.close();
    return value;
  } catch (const con::FileError& e) {
    throw InputFault(e.fault, e.file, f.line(), true);
  }
}

[[noreturn]] void refuse(const std::string& reason, const std::string& file, int line) {
  throw InputFault(reason, file, line);
}

// " of day 12" after the name of a day's value; nothing for the header.
std::string of_day(int day) { return day > 0 ? " of day " + std::to_string(day) : ""; }

void finite(const char* name, float value, int day, const std::string& file, int line) {
  if (!std::isfinite(value)) refuse(name + of_day(day) + " is not a finite number", file, line);
}

// A value the model's formulas cannot take (the long-wave loss raises the
// temperature to the fourth power; a negative humidity has no vapour
// pressure).
void within(const char* name, float value, float low, float high, int day, const std::string& file,
            int line) {
  if (!(value >= low && value <= high))
    refuse(std::string(name) + " " + con::number_form(value) + of_day(day) + " outside " +
               con::number_form(low) + " to " + con::number_form(high),
           file, line);
}

void read_header(con::InFile& f, WeatherYear& W) {
  W.WNAME = f.read_text();
  const int line = f.line();
  W.LAT = f.read_number();
  W.LON = f.read_number();
  W.ALT = f.read_number();
  check_weather_header(W, line);
}

void read_day(con::InFile& f, WeatherYear& W) {
  const int line = f.line();
  W.NDAYS = f.read_number();
  // The arrays have room for days 1 to 366 only.
  if (!(W.NDAYS > 0 && W.NDAYS < 367) || ix(W.NDAYS) < 1 || ix(W.NDAYS) > 366)
    refuse("Day number " + con::number_form(W.NDAYS) + " outside 1 to 366", W.file, line);
  const int d = ix(W.NDAYS);
  for (DayArray* a : {&W.TMAX, &W.TMIN, &W.PREC, &W.RHA, &W.E0, &W.SUNH, &W.ET0})
    (*a)[d] = f.read_number();
  check_weather_day(W, d, line);
}

}  // namespace

void check_weather_header(const WeatherYear& W, int line) {
  finite("LAT", W.LAT, 0, W.file, line);
  finite("LON", W.LON, 0, W.file, line);
  finite("ALT", W.ALT, 0, W.file, line);
  within("LAT", W.LAT, -90, 90, 0, W.file, line);
}

void check_weather_day(WeatherYear& W, int d, int line) {
  const float values[] = {W.TMAX[d], W.TMIN[d], W.PREC[d], W.RHA[d], W.E0[d], W.SUNH[d], W.ET0[d]};
  // The usual day passes one test; the faults are then found in order.
  bool fine = W.TMAX[d] >= -100 && W.TMAX[d] <= 100 && W.TMIN[d] >= -100 && W.TMIN[d] <= 100 &&
              W.RHA[d] >= 0 && W.RHA[d] <= 10;
  for (float v : values) fine = fine && std::isfinite(v);
  if (!fine) {
    static constexpr const char* NAMES[] = {"TMAX", "TMIN", "PREC", "RHA", "E0", "SUNH", "ET0"};
    for (int i = 0; i < 7; ++i) finite(NAMES[i], values[i], d, W.file, line);
    within("TMAX", W.TMAX[d], -100, 100, d, W.file, line);
    within("TMIN", W.TMIN[d], -100, 100, d, W.file, line);
    within("RHA", W.RHA[d], 0, 10, d, W.file, line);
  }
  W.SUPPLIED[d] = true;
}

namespace {

void skip_to(con::InFile& f, float chosen, int record_lines) {
  for (float k = 1; k <= chosen - 1; k += 1)
    for (int i = 0; i < record_lines; ++i) f.read_line();
}

void read_table(con::InFile& f, float NDEV, DevTable& table) {
  for (int i = 1; i <= ix(NDEV); ++i) table[i] = f.read_number();
}

}  // namespace

std::string year_digits(float year) { return con::number_text(year).substr(1); }

std::string weather_file_name(const std::string& site, float year) {
  return site + year_digits(year) + ".DAT";
}

WeatherYear read_weather(const std::string& file, const con::MemoryFiles* from) {
  return reading(file, from, [&](con::InFile& f) {
    WeatherYear W;
    W.file = file;
    read_header(f, W);
    W.NDAYS = 1;
    while (!f.eof()) read_day(f, W);
    return W;
  });
}

std::vector<std::string> read_record_names(const std::string& file, int record_lines,
                                           const con::MemoryFiles* from) {
  return reading(file, from, [&](con::InFile& f) {
    std::vector<std::string> names(1);
    while (!f.eof()) {
      names.push_back(f.read_text());
      for (int i = 1; i < record_lines; ++i) f.read_line();
    }
    return names;
  });
}

CropParameters read_crop(const std::string& file, float chosen, const con::MemoryFiles* from) {
  return reading(file, from, [&](con::InFile& f) {
    CropParameters S;
    skip_to(f, chosen, CROP_LINES);
    S.CROPNAME = f.read_text();
    S.PATHWAY = pathway(f.read_text());
    for (float* p : {&S.Tbase, &S.HEATSUM, &S.LEAFSPAN, &S.Tlow, &S.DEVroot, &S.ROOTmax,
                     &S.ROOTint, &S.PSIcrit})
      *p = f.read_number();
    for (float* p : {&S.SLAmax, &S.SLAend, &S.KEXT, &S.CROPFAC, &S.MAINTleaf, &S.MAINTroot,
                     &S.MAINTstem, &S.MAINTso, &S.FLOODTOL})
      *p = f.read_number();
    for (float* p : {&S.CONVleaf, &S.CONVroot, &S.CONVstem, &S.CONVso}) *p = f.read_number();
    for (float& spare : S.CROPSPARE) spare = f.read_number();
    S.NDEV = f.read_number();
    if (!(S.NDEV >= 2 && S.NDEV <= MAXDEV) || S.NDEV != std::floor(S.NDEV)) return S;
    for (DevTable* t : {&S.DEVTAB, &S.PFleaf, &S.PFroot, &S.PFstem, &S.PFso})
      read_table(f, S.NDEV, *t);
    return S;
  });
}

SoilParameters read_soil(const std::string& file, float chosen, const con::MemoryFiles* from) {
  return reading(file, from, [&](con::InFile& f) {
    SoilParameters S;
    skip_to(f, chosen, SOIL_LINES);
    S.SOILNAME = f.read_text();
    for (float* p : {&S.SM0, &S.GAM, &S.PSImax, &S.K0, &S.ALFA, &S.AK, &S.S0, &S.Ktr})
      *p = f.read_number();
    S.SOILSPARE = f.read_number();
    return S;
  });
}

}  // namespace verda
