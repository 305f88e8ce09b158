// The weather file reader on any file. A read either ends with an
// InputFault (no file data, a short day line, a day number outside 1 to 366,
// a number that is not finite, a value beyond its bounds) or gives a year
// whose NDAYS is the day number of the last line, whose index (the nearest
// whole day) lies within 1 to 366 and is a supplied day (a header-only file
// gives 1 and no supplied day), with a latitude within -90 to 90 and finite
// values on every supplied day.
#include <cmath>

#include "fuzz/support.h"
#include "simulator/io/readers.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  verda::WeatherYear W;
  try {
    W = verda::read_weather(fuzz::write_file("SITE88.DAT", fuzz::as_text(data, size)));
  } catch (const verda::InputFault&) {
    return 0;
  }
  const float n = W.NDAYS;
  if (!(n > 0 && n < 367 && verda::ix(n) >= 1 && verda::ix(n) <= 366)) fuzz::fail("NDAYS outside 1 to 366");
  int supplied = 0;
  for (int d = 0; d < verda::DAYS; ++d) {
    if (!W.SUPPLIED[d]) continue;
    ++supplied;
    if (d < 1 || d > 366) fuzz::fail("a day outside 1 to 366 supplied");
    for (float v : {W.TMAX[d], W.TMIN[d], W.PREC[d], W.RHA[d], W.E0[d], W.SUNH[d], W.ET0[d]})
      if (!std::isfinite(v)) fuzz::fail("a supplied day holds a number that is not finite");
  }
  if (supplied > 0 && !W.SUPPLIED[verda::ix(n)]) fuzz::fail("the last line's day not supplied");
  if (supplied == 0 && n != 1) fuzz::fail("no day read, yet NDAYS not 1");
  if (!(W.LAT >= -90 && W.LAT <= 90) || !std::isfinite(W.LON) || !std::isfinite(W.ALT))
    fuzz::fail("header values outside their bounds");
  return 0;
}
