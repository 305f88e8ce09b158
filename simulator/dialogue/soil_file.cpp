// Soil file and soil selection, and the salinity of the saturation extract.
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
//   ECe        EC of the saturation extract at the start         mS/cm

#include <string>

#include "console/console.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/dialogue/library.h"
#include "simulator/io/readers.h"
#include "simulator/model/answers.h"

namespace verda {
namespace {

struct Parameter {
  const char* label;  // 40 characters, so that the values line up
  float SoilParameters::*value;
};

const Parameter PARAMETERS[] = {
    {"   Total pore space SM0:                ", &SoilParameters::SM0},
    {"   Geometry factor GAM:                 ", &SoilParameters::GAM},
    {"   Boundary suction PSImax:             ", &SoilParameters::PSImax},
    {"   Saturated hydraulic conductivity K0: ", &SoilParameters::K0},
    {"   Low suction parameter ALFA:          ", &SoilParameters::ALFA},
    {"   High suction parameter AK:           ", &SoilParameters::AK},
    {"   Reference sorptivity S0:             ", &SoilParameters::S0},
    {"   Transmission rate Ktr                ", &SoilParameters::Ktr},
};

void show_soil(const SoilParameters& soil) {
  con::cls();
  con::println();
  con::println("   YOU HAVE CHOSEN:  " + soil.SOILNAME);
  con::println();
  con::println();
  for (const Parameter& p : PARAMETERS) {
    con::print(p.label);
    con::println_number(soil.*p.value);
  }
  con::println();
  con::println();
}

}  // namespace

void soil_file_dialogue(Session& D) {
  for (;;) {
    D.SOILFILE = library::ask_file_name(
        "      SPECIFY THE NAME OF THE SOIL FILE (drv:name.ext): ",
        "      ==> DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) ");
    D.SOILNAMES = library::clear_screen_and_read_names(D.SOILFILE, SOIL_LINES);
    D.SOILNR = static_cast<float>(D.SOILNAMES.size() - 1);
    if (D.SOILNR < 1) {
      library::refuse("THE FILE " + D.SOILFILE + " HOLDS NO SOIL RECORD");
      continue;
    }
    // Every class is listed: entries beyond thirty follow line by line.
    const int count = static_cast<int>(D.SOILNAMES.size() - 1);
    for (;;) {
      D.SOILNR = library::choose(D.SOILNAMES, "SOIL TEXTURE CLASSES ON FILE", count,
                                 "TYPE THE APPROPRIATE SOIL NUMBER AND PRESS 'ENTER'");
      con::cls();
      D.soil = library::or_fatal([&] { return read_soil(D.SOILFILE, D.SOILNR); });
      const std::string fault = soil_fault(D.soil);
      if (fault.empty()) break;
      library::refuse("SOIL " + D.soil.SOILNAME + " CANNOT BE USED: " + fault);
    }
    show_soil(D.soil);
    if (!con::ask_yes("   ==> DO YOU WISH TO CHANGE YOUR SOIL SELECTION (Y/N) ")) return;
  }
}

void ec_dialogue(Session& D) {
  do {
    con::cls();
    con::println();
    con::println();
    // Beyond 1000 mS/cm (some twenty times sea water) the salt of the root
    // zone overflows: such a value asks again.
    do {
      D.ECe = static_cast<float>(
          con::ask_number("  ==> SPECIFY THE ELECTRICAL CONDUCTIVITY OF THE SATURATION EXTRACT: "));
    } while (D.ECe > answers::EC_MAX);
    D.ECe = answers::saturation_extract_ec(D.ECe);
    con::println();
  } while (con::ask_yes("  ==> DO YOU WISH TO CHANGE THE CONDUCTIVITY VALUE (Y/N): "));
}

}  // namespace verda
