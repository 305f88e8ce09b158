// Soil file and soil selection, and the salinity of the saturation extract.
// A soil file holds records of five lines per soil texture class: the name;
// SM0, GAM; PSImax, K0, ALFA, AK; S0, Ktr; one spare number.
//
//   SOILFILE   name of the soil file as typed                    -
//   SOILNAMES  first item of every record, by record number from 1
//   SOILNR     number of records on file, then the chosen number -
//   SOILNAME   name of the chosen soil texture class             -
//   SM0        moisture content at saturation                    volume fraction
//   GAM        shape factor of the suction-moisture relation     -
//   PSImax     suction where the conductivity changes form       hPa
//   K0         conductivity at zero suction                      cm/d
//   ALFA       decay of the conductivity below PSImax            1/hPa
//   AK         coefficient of the conductivity above PSImax      cm/d hPa^1.4
//   S0         sorptivity of the dry soil                        cm/d^0.5
//   Ktr        steady infiltration rate of the wetted soil       cm/d
//   SOILSPARE  read and not used                                 -
//   ECe        EC of the saturation extract at the start         mS/cm

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/files.h"
#include "simulator/inputs/library.h"
#include "simulator/procedures.h"
#include "simulator/soil/hydraulics.h"
#include "simulator/state.h"

namespace verda {
namespace {

constexpr int SOIL_LINES = 5;

struct Parameter {
  const char* label;  // 40 characters, so that the values line up
  float* value;
};

const Parameter PARAMETERS[] = {
    {"   Total pore space SM0:                ", &S.SM0},
    {"   Geometry factor GAM:                 ", &S.GAM},
    {"   Boundary suction PSImax:             ", &S.PSImax},
    {"   Saturated hydraulic conductivity K0: ", &S.K0},
    {"   Low suction parameter ALFA:          ", &S.ALFA},
    {"   High suction parameter AK:           ", &S.AK},
    {"   Reference sorptivity S0:             ", &S.S0},
    {"   Transmission rate Ktr                ", &S.Ktr},
};

void read_soil() {
  con::cls();
  con::InFile f(S.SOILFILE);
  library::skip_to(f, S.SOILNR, SOIL_LINES);
  S.SOILNAME = f.read_text();
  for (const Parameter& p : PARAMETERS) *p.value = f.read_number();
  S.SOILSPARE = f.read_number();
  f.close();
}

// Why the chosen record cannot serve the water balance (empty when it can):
// numbers for which its relations have no finite value over the moisture
// range the root zone is kept in (0.01 to SM0 - 0.04).
std::string soil_fault() {
  for (const Parameter& p : PARAMETERS)
    if (!std::isfinite(*p.value)) return "A PARAMETER IS NOT A FINITE NUMBER";
  if (!(S.SM0 > 0.05f)) return "SM0 MUST EXCEED 0.05";
  // The suction of the driest root zone.
  if (!(S.GAM > 0) || !std::isfinite(soil::suction(0.01f)))
    return "GAM IS TOO SMALL: NO FINITE SUCTION FOR A DRY SOIL";
  // Beyond 1 the soil solution of a nearly saturated start concentrates
  // beyond the float range (its EC grows as exp(GAM (ln PSI)^2)).
  if (!(S.GAM <= 1)) return "GAM MUST NOT EXCEED 1";
  if (!(S.PSImax > 0)) return "PSImax MUST BE POSITIVE";
  if (!(S.K0 > 0) || !(S.AK > 0)) return "K0 AND AK MUST BE POSITIVE";
  if (!(S.ALFA >= 0)) return "ALFA MUST NOT BE NEGATIVE";
  return {};
}

void show_soil() {
  con::cls();
  con::println();
  con::println("   YOU HAVE CHOSEN:  " + S.SOILNAME);
  con::println();
  con::println();
  for (const Parameter& p : PARAMETERS) {
    con::print(p.label);
    con::println_number(*p.value);
  }
  con::println();
  con::println();
}

}  // namespace

void soil_file_dialogue() {
  for (;;) {
    S.SOILFILE = library::ask_file_name(
        "      SPECIFY THE NAME OF THE SOIL FILE (drv:name.ext): ",
        "      ==> DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) ");
    S.SOILNAMES = library::record_names(S.SOILFILE, SOIL_LINES);
    S.SOILNR = static_cast<float>(S.SOILNAMES.size() - 1);
    if (S.SOILNR < 1) {
      library::refuse("THE FILE " + S.SOILFILE + " HOLDS NO SOIL RECORD");
      continue;
    }
    // Every class is listed: entries beyond thirty follow line by line.
    const int count = static_cast<int>(S.SOILNAMES.size() - 1);
    for (;;) {
      S.SOILNR = library::choose(S.SOILNAMES, "SOIL TEXTURE CLASSES ON FILE", count,
                                 "TYPE THE APPROPRIATE SOIL NUMBER AND PRESS 'ENTER'");
      read_soil();
      const std::string fault = soil_fault();
      if (fault.empty()) break;
      library::refuse("SOIL " + S.SOILNAME + " CANNOT BE USED: " + fault);
    }
    show_soil();
    if (!con::ask_yes("   ==> DO YOU WISH TO CHANGE YOUR SOIL SELECTION (Y/N) ")) return;
  }
}

void ec_dialogue() {
  do {
    con::cls();
    con::println();
    con::println();
    // Beyond 1000 mS/cm (some twenty times sea water) the salt of the root
    // zone overflows: such a value asks again.
    do {
      S.ECe = static_cast<float>(
          con::ask_number("  ==> SPECIFY THE ELECTRICAL CONDUCTIVITY OF THE SATURATION EXTRACT: "));
    } while (S.ECe > 1000);
    if (!(S.ECe > 0)) S.ECe = 0.1f;
    con::println();
  } while (con::ask_yes("  ==> DO YOU WISH TO CHANGE THE CONDUCTIVITY VALUE (Y/N): "));
}

}  // namespace verda
