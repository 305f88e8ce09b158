// VERDA's procedures. All are parameterless and work on the model state `S`;
// the driver calls them in the fixed order of a scenario and of a day.
#pragma once

#include <string>

namespace verda {

// Inputs.
void site_and_year_dialogue();
void load_weather(bool clear_first);   // reads S.WFILE
std::string next_year_file();          // SITE + (YEAR + 1) + ".DAT"; sets NEXTYEAR
void crop_file_dialogue();
void soil_file_dialogue();
void ec_dialogue();
void initial_conditions_dialogue();
void start_of_run();

// Crop processes, in the order of a day.
void daily_astronomy();                // with the progress line
void canopy_energy_balance();
void canopy_correction();              // TDHIST[DAY], T24, T24HIST[DAY]
void day_mean_temperature();           // T24 from TDHIST[DAY] and TNIGHT
void development_first_half();         // DVR, RELDEV + DVR/2, 0.01 on a cold first day
void leaf_area();                      // SLA, LAI, LAIDAY
void max_assimilation();               // TDRUN, AMAX
void canopy_assimilation();            // EKP, PGASS
void growth();                         // partitioning ... total dry matter

// Soil water and salt (PS2). May set S.STOP = 5 (phreatic level).
void water_balance();

// Scenario.
void run_report();
void run_verda();                      // the whole dialogue, banner to goodbye

}  // namespace verda
