// The files of the VERDA harnesses, written once into the work directory:
// weather years SITE88.DAT and SITE89.DAT; CROPS.DAT with a C3 and a C4 crop
// and a slow C3 crop that stays on the field for more than a year and dies
// after three days without transpiration; SOILS.DAT with two soils.
#pragma once

#include <cmath>
#include <cstdio>
#include <string>

#include "fuzz/support.h"

namespace fuzz {

inline std::string weather_year(float shift) {
  std::string f = "\"FUZZ STATION\",52,5,10\r\n";
  for (int d = 1; d <= 365; ++d) {
    const double s = std::sin(2 * 3.14159265 * (d - 110) / 365);
    char line[160];
    std::snprintf(line, sizeof line, "%d,%.2f,%.2f,%.3f,.75,%.3f,%.1f,%.3f\r\n", d, 15 + 10 * s + shift,
                  6 + 9 * s + shift, d % 5 == 0 ? 0.8 : 0.0, 0.2 + 0.15 * s, 5 + 3 * s, 0.16 + 0.12 * s);
    f += line;
  }
  return f + "\x1a";
}

inline const char* const CROPS =
    "\"SPRING WHEAT\"\r\n\"C3\",0,1900,1300,-4,0.5,120,10,15000\r\n25,15,0.6,1.05,0.03,0.015,0.015,0.01,0\r\n"
    "0.72,0.72,0.69,0.72,0,0,0,0\r\n7\r\n0,0.2,0.35,0.5,0.65,0.8,1\r\n0.5,0.5,0.4,0.25,0.15,0.1,0.05\r\n"
    "0.3,0.25,0.15,0.1,0.05,0.02,0.02\r\n0.2,0.25,0.45,0.55,0.25,0.05,0\r\n0,0,0,0.1,0.55,0.83,0.93\r\n"
    "\"MAIZE, EARLY\"\r\n\"C4\",8,1100,800,5,0.5,120,10,15000\r\n25,14,0.65,1.1,0.03,0.015,0.015,0.01,0\r\n"
    "0.72,0.72,0.69,0.72,0,0,0,0\r\n7\r\n0,0.15,0.3,0.45,0.55,0.7,1\r\n0.45,0.4,0.3,0.15,0.12,0.1,0.08\r\n"
    "0.3,0.2,0.1,0.05,0.03,0.02,0.02\r\n0.25,0.4,0.6,0.75,0.3,0.08,0\r\n0,0,0,0.05,0.55,0.8,0.9\r\n"
    "\"SLOW BEET\"\r\n\"c3\",2,9000,2000,-3,0.6,80,10,3000\r\n20,15,0.7,1.1,0.03,0.01,0.015,0.005,1\r\n"
    "0.72,0.72,0.69,0.8,0,0,0,0\r\n3\r\n0,0.4,1\r\n0.6,0.3,0.1\r\n0.2,0.1,0.05\r\n0.2,0.2,0.15\r\n0,0.4,0.7\r\n";
inline const char* const SOILS =
    "\"COARSE SAND\"\r\n0.36,0.0265\r\n70,600,0.14,12.7\r\n8,50\r\n0\r\n"
    "\"CLAY LOAM\"\r\n0.47,0.00912\r\n250,4,0.015,214\r\n3,1\r\n0\r\n";

inline bool verda_files() {
  static const bool written = (write_file("SITE88.DAT", weather_year(0)),
                               write_file("SITE89.DAT", weather_year(1.5f)),
                               write_file("CROPS.DAT", CROPS), write_file("SOILS.DAT", SOILS), true);
  return written;
}

}  // namespace fuzz
