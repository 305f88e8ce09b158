// Seasons built directly from the fixture files' values (fuzz/fixture.h) and
// answers taken from the data, one a line: crop (1 to 3), PS (1 or 2),
// PLANTDAY, SEED, MORT, ECe, PSIint, ASSC, SSint, ZTint, water table (F or
// V), ECwg, fallow (Y or N), then irrigations as day, amount, ECw (at most
// 40). Answers the dialogue would refuse (numbers beyond the float range,
// values outside their bounds) are left out; the soil is the one
// of the crop's number (1 or 2). Every day the season's state stays finite,
// the water correction factor lies within 0 to 1, and the season ends within
// a year, as the dialogue's season would.
#include <cfloat>
#include <cmath>
#include <string>

#include "console/text.h"
#include "fuzz/fixture.h"
#include "fuzz/state_check.h"
#include "fuzz/support.h"
#include "simulator/io/readers.h"
#include "simulator/model/answers.h"
#include "simulator/model/season.h"

namespace {

struct Files {
  verda::WeatherYear first, next;
  verda::CropParameters crops[3];
  verda::SoilParameters soils[2];
  Files() {
    fuzz::verda_files();
    const fuzz::InWorkDir here;
    first = verda::read_weather("SITE88.DAT");
    next = verda::read_weather("SITE89.DAT");
    for (int k = 0; k < 3; ++k) crops[k] = verda::read_crop("CROPS.DAT", static_cast<float>(k + 1));
    for (int k = 0; k < 2; ++k) soils[k] = verda::read_soil("SOILS.DAT", static_cast<float>(k + 1));
  }
};

// An answer's number; the keyboard refuses a number beyond the float range,
// so such an answer is left out (NaN here, refused below).
float value(const std::vector<std::string>& a, std::size_t i) {
  const double v = i < a.size() ? con::text_to_number(a[i]) : 0;
  return std::fabs(v) <= FLT_MAX ? static_cast<float>(v) : NAN;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Files files;
  const std::vector<std::string> a = fuzz::lines(fuzz::as_text(data, size), 13 + 3 * 40);
  const float number = value(a, 0);
  if (!(number >= 1 && number < 4)) return -1;
  const int crop = static_cast<int>(number);
  verda::Management m;
  m.PS = value(a, 1) == 1 ? verda::Production::PS1 : verda::Production::PS2;
  m.PLANTDAY = value(a, 2), m.SEED = value(a, 3), m.MORT = value(a, 4);
  m.ECe = value(a, 5);
  m.PSIint = value(a, 6), m.ASSC = value(a, 7), m.SSint = value(a, 8), m.ZTint = value(a, 9);
  m.WTMODE = verda::water_table(a.size() > 10 ? a[10] : "");
  m.ECwg = value(a, 11);
  m.FALLOW = a.size() > 12 && (a[12] == "Y" || a[12] == "y");
  for (std::size_t i = 1; i < a.size(); ++i)
    if (std::isnan(value(a, i))) return -1;
  const verda::SoilParameters& soil = files.soils[(crop - 1) % 2];
  if (verda::answers::refusal(m, files.first.NDAYS, soil)) return -1;
  m.PLANTDAY = verda::answers::planting_day(m.PLANTDAY);
  m.ECe = verda::answers::saturation_extract_ec(m.ECe);
  for (std::size_t i = 13; i + 2 < a.size(); i += 3) {
    const float day = value(a, i), amount = value(a, i + 1), ec = value(a, i + 2);
    if (verda::answers::application_refusal(day, amount, ec, files.first.NDAYS)) return -1;
    verda::answers::add_application(m, day, amount, ec);
    m.NIRR = m.NIRR + 1;
  }
  verda::Season season(files.first, files.crops[crop - 1], soil, m,
                       [&]() -> const verda::WeatherYear& { return files.next; });
  int days = 0;
  const verda::Outcome end = season.run([&](const verda::State& S, verda::Outcome) {
    fuzz::check_scalars(S);
    if (!(S.CFWATER >= 0 && S.CFWATER <= 1)) fuzz::fail("CFWATER outside 0 to 1");
    if (++days > 366) fuzz::fail("more than a year of days");
  });
  if (end == verda::Outcome::Growing) fuzz::fail("the season ended growing");
  fuzz::check_state(season.state());
  return 0;
}
