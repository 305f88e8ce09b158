// VERDA's keyboard dialogue: the front end that asks for a scenario's
// inputs, runs its season, shows the report or the stop screen and asks what
// the next scenario keeps. It holds what the dialogue keeps between
// scenarios: the names typed, the files' values last read and the answers.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "simulator/model/season.h"

namespace verda {

struct Session : Management {
  // Site and year.
  std::string SITE, YEARTXT, WFILE, WFILE1, SITEYEAR;
  float YEAR = 0, NEXTYEAR = 0;
  WeatherYear weather;        // the weather file loaded last
  bool NEWYEAR = false;       // it is the year after the scenario's first
  // Crop and soil files.
  std::string CROPFILE, SOILFILE;
  std::vector<std::string> CROPNAMES, SOILNAMES;  // first item of every record, from 1
  float CROPNR = 0, SOILNR = 0;  // records on file, then the chosen one
  CropParameters crop;
  SoilParameters soil;
  // Scenario control.
  std::string PSOPT;          // production-situation answer as typed
  float FIRSTSCEN = 0;        // 1 until a second scenario is asked for
  float LASTPS1 = 0;          // 1 after a PS1 scenario, until a PS2 one chose its soil
  float PSIlimit = 0;         // plausibility limit shown with the PSIint question, hPa
  std::optional<Season> season;  // the last scenario's
};

void site_and_year_dialogue(Session& D);
void load_weather(Session& D, bool clear_first);  // reads D.WFILE
std::string next_year_file(Session& D);           // SITE + (YEAR + 1) + ".DAT"; sets NEXTYEAR
void crop_file_dialogue(Session& D);
void soil_file_dialogue(Session& D);
void ec_dialogue(Session& D);
void initial_conditions_dialogue(Session& D);

// The whole dialogue, banner to goodbye.
void run_verda(Session& D);
void run_verda();

}  // namespace verda
