// STATFIND: copies every station of the CLIMBA station list that lies inside
// a latitude/longitude box to "STATFIND.DAT". The state lives in one struct
// with one instance `S` (tests reset it with `S = State{}`).
//
//   LATMIN, LATMAX  latitudes of the box, south negative      degrees
//   LONMIN, LONMAX  longitudes of the box, west negative      degrees
//   K       number of records read so far                     -
//   NSEL    number of stations copied so far                  -
//   record  the STATIONS record read last
#pragma once

#include "converter/climba.h"

namespace statfind {

// Only the first 3262 records of STATIONS are examined; the terminating
// record is not looked for.
constexpr int NRECORDS = 3262;

struct State {
  float LATMIN = 0, LATMAX = 0, LONMIN = 0, LONMAX = 0;
  float K = 0, NSEL = 0;
  climba::Station record;
};

extern State S;

// The box is closed at its minimum and open at its maximum, both ways.
bool inside(const climba::Station& station);

void banner();
void ask_box();            // rows 15 and 16, asked again while min > max
void select_stations();    // STATIONS -> STATFIND.DAT, counts at rows 20, 21
void run();

}  // namespace statfind
