// STATFIND: copies every station of the CLIMBA station list that lies inside
// a latitude/longitude box to "STATFIND.DAT". The box test uses no screen and
// nothing global; the dialogue keeps its state in one struct with one
// instance `S` (tests reset it with `S = State{}`).
//
//   LATMIN, LATMAX  latitudes of the box, south negative      degrees
//   LONMIN, LONMAX  longitudes of the box, west negative      degrees
//   K       number of the record being read                   -
//   NSEL    number of stations copied so far                  -
//   record  the STATIONS record read last
#pragma once

#include "converter/climba.h"

namespace statfind {

struct Box {
  float LATMIN = 0, LATMAX = 0, LONMIN = 0, LONMAX = 0;
};

// The box is closed at its minimum and open at its maximum, both ways.
inline bool inside(const Box& b, const climba::Station& s) {
  return s.LAT >= b.LATMIN && s.LAT < b.LATMAX && s.LON >= b.LONMIN && s.LON < b.LONMAX;
}

// ---- The dialogue ----------------------------------------------------------------

struct State {
  Box box;
  float K = 0, NSEL = 0;
  climba::Station record;
};

extern State S;

void banner();
void ask_box();            // rows 15 and 16, asked again while min > max
// STATIONS -> STATFIND.DAT, counts at rows 20, 21: every record up to the
// terminating one, however many there are.
void select_stations();
void run();

}  // namespace statfind
