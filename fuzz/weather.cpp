// The weather file loader on any file. A load either ends with a FileError
// (no file data, a short day line, a day number outside 1 to 366) or leaves
// NDAYS at the day number of the last line, whose index (the nearest whole
// day) lies within 1 to 366; a header-only file leaves 1.
#include "console/backends.h"
#include "console/files.h"
#include "fuzz/support.h"
#include "simulator/procedures.h"
#include "simulator/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static con::VirtualScreen screen;
  con::use(screen);
  verda::S = verda::State{};
  verda::S.WFILE = fuzz::write_file("SITE88.DAT", fuzz::as_text(data, size));
  try {
    verda::load_weather(true);
  } catch (const con::FileError&) {
    return 0;
  }
  const float n = verda::S.NDAYS;
  if (!(n > 0 && n < 367 && verda::ix(n) >= 1 && verda::ix(n) <= 366)) fuzz::fail("NDAYS outside 1 to 366");
  return 0;
}
