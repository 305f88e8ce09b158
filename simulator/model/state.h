// VERDA's model state, in groups: what the files supply (weather year, crop,
// soil), the scenario's management answers, the constants of a run, what
// carries over from day to day (day records and states), and what is
// recomputed every day (rates and intermediates). A season's state is
// composed of the groups, so that a procedure reads S.SM0 or S.LAI whatever
// group the quantity belongs to, and a group is reset by one assignment.
#pragma once

#include <array>
#include <cmath>
#include <string>
#include <string_view>

namespace verda {

// Daily arrays, index 0 to 366 plus one spare element (367) so that crop day
// 366 can store tomorrow's salinity; element 0 is never used by the model.
constexpr int DAYS = 368;
using DayArray = std::array<float, DAYS>;
// Crop partitioning tables, rows 1 to 20 (element 0 unused).
constexpr int MAXDEV = 20;
using DevTable = std::array<float, MAXDEV + 1>;

// A day number used as an index: nearest whole number, halves to even (as
// nearbyint in the default rounding mode, without a library call: adding
// 2^23, where the spacing of floats is 1, rounds to a whole number).
inline int ix(float day) {
  constexpr float WHOLE = 8388608.0f;  // 2^23: every float from here on is whole
  const float a = std::fabs(day);
  if (!(a < WHOLE)) return static_cast<int>(day);
  const float r = (a + WHOLE) - WHOLE;
  return static_cast<int>(day < 0 ? -r : r);
}

// Production situation: biophysical (PS1) or water-limited (PS2).
enum class Production { PS1, PS2 };
// Photosynthesis pathway: the crop file's text "C3" or "c3" is C3, any other C4.
enum class Pathway { C3, C4 };
// Water table: variable, or fixed at its depth (typed "F" or "f").
enum class WaterTable { Variable, Fixed };

inline Pathway pathway(std::string_view text) {
  return text == "C3" || text == "c3" ? Pathway::C3 : Pathway::C4;
}
inline WaterTable water_table(std::string_view text) {
  return text == "F" || text == "f" ? WaterTable::Fixed : WaterTable::Variable;
}

// ---- What the files supply ---------------------------------------------------

// One weather file: one year of one site.
struct WeatherYear {
  std::string file;           // the name it was read from, for the faults
  std::string WNAME;          // station name
  float LAT = 0, LON = 0, ALT = 0;   // degrees north, degrees east, m
  DayArray TMAX{}, TMIN{};    // daily maximum, minimum air temperature, C
  DayArray PREC{};            // precipitation, cm/d
  DayArray RHA{};             // relative humidity of the air, fraction
  DayArray E0{};              // Penman open-water evaporation, cm/d
  DayArray SUNH{};            // bright sunshine, h/d
  DayArray ET0{};             // Penman reference evapotranspiration, cm/d
  float NDAYS = 0;            // day number of the last line: length of the year
  std::array<bool, DAYS> SUPPLIED{};  // the days the file has a line for
};

struct CropParameters {
  std::string CROPNAME;
  Pathway PATHWAY = Pathway::C4;
  float Tbase = 0, HEATSUM = 0, LEAFSPAN = 0, Tlow = 0;      // C, C.d, C.d, C
  float DEVroot = 0, ROOTmax = 0, ROOTint = 0, PSIcrit = 0;  // -, cm, cm, hPa
  float SLAmax = 0, SLAend = 0, KEXT = 0, CROPFAC = 0;       // m2/kg, m2/kg, -, -
  float MAINTleaf = 0, MAINTroot = 0, MAINTstem = 0, MAINTso = 0;  // kg CH2O/kg/d
  float FLOODTOL = 0;
  float CONVleaf = 0, CONVroot = 0, CONVstem = 0, CONVso = 0;  // kg DM/kg CH2O
  std::array<float, 4> CROPSPARE{};
  float NDEV = 0;
  DevTable DEVTAB{}, PFleaf{}, PFroot{}, PFstem{}, PFso{};
};

struct SoilParameters {
  std::string SOILNAME;
  float SM0 = 0, GAM = 0;               // volume fraction, -
  float PSImax = 0, K0 = 0, ALFA = 0, AK = 0;  // hPa, cm/d, 1/hPa, cm/d.hPa^1.4
  float S0 = 0, Ktr = 0;                // cm/d^0.5, cm/d
  float SOILSPARE = 0;
};

// ---- The scenario's answers ----------------------------------------------

// The irrigation schedule, by crop day.
struct Irrigation {
  float NIRR = 0, IRRTOT = 0;           // applications, cm
  DayArray IRR{}, ECWIRR{};             // cm, mS/cm
};

// An irrigation rule: an application whenever the root zone has dried to
// the trigger, at the start of a crop day (simulator/model/irrigation_rule.h).
enum class RuleWhen { depletion, suction };
struct IrrigationRule {
  RuleWhen when = RuleWhen::depletion;
  float trigger = 0;            // fraction of the available water lost, or hPa
  float fc = 100;               // suction of field capacity, hPa
  float refill = 1;             // fraction of the deficit to fc applied
  float AMOUNT = 0;             // net cm per application; 0: refill to fc
  float ECw = 0;                // EC of the water, mS/cm
  float LF = 0;                 // leaching fraction: gross = net / (1 - LF)
  float min_interval = 1;       // days between applications
  float first_day = 1, last_day = DAYS;   // crop days the rule is active
  float max_count = 1e9f, max_total = 1e9f;  // applications, gross cm per season
};

struct Management : Irrigation {
  Production PS = Production::PS1;
  float PLANTDAY = 0, SEED = 0, MORT = 0;       // day, kg DM/ha, fraction
  float ECe = 0;                        // EC of the saturation extract, mS/cm
  float PSIint = 0, ASSC = 0, SSint = 0, ZTint = 0;  // hPa, cm, cm, cm
  WaterTable WTMODE = WaterTable::Variable;
  float ECwg = 0;                       // EC of the groundwater, mS/cm
  bool FALLOW = false;                  // fallow before the crop cycle
  bool RULED = false;                   // irrigate by RULE as well as the schedule
  IrrigationRule RULE;
};

// ---- Constants of a run -----------------------------------------------------

// The fixed constants are static, so that every run has the same values and
// no caller can change them; the initial dry matter and THFAL depend on the
// scenario and the soil, and the start of run sets them.
struct Constants {
  static constexpr float PI = 3.14159f;
  static constexpr float RAD = PI / 180;         // radians per degree
  static constexpr float Q10 = 2;                // maintenance factor per 10 C
  static constexpr float DT = 1;                 // time step, d
  static constexpr float SALTFAC = 58.4f;        // salt of 1 cm of water of 1 mS/cm
  static constexpr float LHVAP = 1e6f * 2.45f;   // latent heat of vaporisation, J/kg
  static constexpr float SIGMA = 0.0047f;        // net long-wave radiation, J/m2/d/K4
  static constexpr float REFL = 0.27f;           // crop reflection
  static constexpr float EFF = 0.5f;             // initial light-use efficiency, kg CO2/ha/h per W/m2
  static constexpr float HTC = 1e6f * 3;         // canopy-air heat transfer, J/m2/d/K
  float DMinit = 0;  // initial crop dry matter, kg/ha
  float THFAL = 0;   // moisture at 1000 hPa, of the subsoil kept through a fallow
};

// ---- What carries over from day to day -------------------------------------

// The day records by crop day, for the run report.
struct DayRecords {
  DayArray LAIDAY{}, SLEAFDAY{}, LIVSDAY{}, SROOTDAY{}, SSTEMDAY{}, SSODAY{}, TDMDAY{},
      DEVSUMDAY{};
  DayArray CFWDAY{};                    // water correction factor
  DayArray ECSW{}, ECEDAY{};            // soil solution and saturation extract, mS/cm
  DayArray RULEIRR{};                   // gross irrigation the rule applied, cm
};

struct States {
  // Scenario control.
  float DAY = 0, CROPDAY = 0;           // day of the year, day in the crop cycle
  float NCOLD = 0, NZT = 0, NWET = 0;   // consecutive cold, dry, wet days
  float NEWYEAR = 0;                    // 1 once the run has crossed into the next year
  float NDAYSprev = 0;                  // length of the year before, after the change
  // Crop.
  float RELDEV = 0, DEVSUM = 0;         // relative development, sum of rates
  float SLEAF = 0, SROOT = 0, SSTEM = 0, SSO = 0;  // kg DM/ha
  float LIVSLEAF = 0, TDM = 0;          // kg DM/ha
  float LAI = 0;                        // m2/m2
  DayArray TDHIST{}, T24HIST{};         // by day of year, C
  // Soil water and salt.
  float PSI = 0, SS = 0, ZT = 0;        // hPa, cm, cm
  float EQRD = 0, ROOTD = 0;            // cm
  float CFWATER = 0;                    // water correction factor
  float SALT = 0;                       // 58.4 x mS/cm x cm
  float PSIOS = 0, PSITOT = 0;          // hPa
  // Irrigation by rule.
  float NRULE = 0, IRRRULE = 0;         // the rule's applications, their gross cm
  float IRRrefill = 0;                  // their net cm, before the leaching fraction
  float LASTRULE = 0;                   // crop day of the rule's last application
};

// ---- Rates and intermediates of the day ------------------------------------

struct Rates {
  // Astronomy.
  float DEC = 0, SINLD = 0, COSLD = 0, AOB = 0, DAYL = 0, SINBM = 0;
  float SC = 0, ATMTR = 0, FPAR = 0, PARAV = 0, RADEXT = 0, RGLOB = 0;
  float TSR = 0, TSS = 0, TAV = 0, TAMPL = 0, TPHASE = 0;
  float TDAY = 0, TNIGHT = 0, T24 = 0;
  // Canopy energy balance.
  float ES = 0, EA = 0, RLWN = 0, RNET = 0, FINT = 0, TREF = 0, CFCOVER = 0;
  float TRPOT = 0, TRAEST = 0, LETR = 0, DTCAN = 0;
  // Photosynthesis.
  float NAVG = 0, WSUM = 0, TDRUN = 0, AMAX = 0, EKP = 0, PGASS = 0;
  // Growth.
  float DVR = 0, SLA = 0, GASS = 0;
  float FLEAF = 0, FROOT = 0, FSTEM = 0, FSO = 0;
  float ASleaf = 0, ASroot = 0, ASstem = 0, ASso = 0;
  float RMREFleaf = 0, RMREFroot = 0, RMREFstem = 0, RMREFso = 0;
  float T24RUN = 0, TEFF = 0;
  float RMleaf = 0, RMroot = 0, RMstem = 0, RMso = 0;
  float NETleaf = 0, NETroot = 0, NETstem = 0, NETso = 0;
  float GRleaf = 0, GRroot = 0, GRstem = 0, GRso = 0;
  float DEVCUT = 0;
  // Water and salt.
  float RHSOIL = 0, EVS0 = 0, EVSP = 0, PSIATM = 0, PSIMID = 0, PSIMIDT = 0;
  float RHMID = 0, KMID = 0, KPSI = 0, ZEVAP = 0, EQRDprev = 0, ROOTDprev = 0;
  float QLIQ = 0, QVAP = 0, QSUP = 0, THSURF = 0, THETA = 0;
  float DVAP = 0, AIRF = 0, ESAT24 = 0, EVSA = 0;
  float NETIN = 0, WSURF = 0, WSUP = 0, INFCAP = 0;
  float SSFLOW = 0, RUNOFF = 0, INFIL = 0, CAPRISE = 0, PERCOL = 0;
  float RPLANT = 0, RSOIL = 0, TRW = 0, TRA = 0;
  float THEQ = 0;  // moisture in equilibrium with the water table
  float DTHETA = 0, DZT = 0;
  float ECsw = 0, SALTIRR = 0, SALTPERC = 0, SALTCAP = 0, SALTEXT = 0, DSALT = 0;
};

// The state of one season.
struct State : WeatherYear,
               CropParameters,
               SoilParameters,
               Management,
               Constants,
               DayRecords,
               States,
               Rates {};

}  // namespace verda
