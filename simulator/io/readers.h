// The weather, crop and soil files read into values, without touching the
// screen. Every fault is an InputFault with the file, the line and the
// reason: `file_system` set for a file that cannot be read as far as needed
// ("File not found", "Input past end of file", ...), clear for data the
// model cannot take (a day number outside 1 to 366, a number that is not
// finite, a value beyond its physical bounds). Readers share nothing and may
// run on any thread. Each reads the file system, or, given `from`, files held
// in memory under the names they are opened by.
#pragma once

#include <string>
#include <vector>

#include "console/files.h"
#include "simulator/model/season.h"

namespace verda {

constexpr int CROP_LINES = 10;  // lines of a crop record
constexpr int SOIL_LINES = 5;   // lines of a soil record

// One year of daily weather; `file` is the name given.
WeatherYear read_weather(const std::string& file, const con::MemoryFiles* from = nullptr);
// The digits of a year as a weather file's name has them ("88", "1978"),
// and the name of a site's file for the year: site + digits + ".DAT".
std::string year_digits(float year);
std::string weather_file_name(const std::string& site, float year);
// The reader's checks of the header and of day d (read from `line` of
// W.file), for a year made without its file: a value that is not finite or
// that the model cannot take is an InputFault. A day that passes is marked
// supplied.
void check_weather_header(const WeatherYear& W, int line);
void check_weather_day(WeatherYear& W, int d, int line);

// The first item of every record of a crop or soil file (element 0 is
// empty), found by counting whole lines.
std::vector<std::string> read_record_names(const std::string& file, int record_lines,
                                           const con::MemoryFiles* from = nullptr);

// Record `chosen` (from 1; a number with a fraction stands for its whole
// part) of a crop or soil file, as it stands: crop_fault() and soil_fault()
// say whether the model can take it. A crop record whose NDEV does not fit
// the tables is read without its tables.
CropParameters read_crop(const std::string& file, float chosen, const con::MemoryFiles* from = nullptr);
SoilParameters read_soil(const std::string& file, float chosen, const con::MemoryFiles* from = nullptr);

}  // namespace verda
