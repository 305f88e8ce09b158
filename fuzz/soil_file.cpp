// The soil file dialogue on any soil file, then the EC dialogue. The first
// line of the data holds the typed answers after the file name and "N"
// (separated by '|'), the rest is the soil file. The dialogue ends with a
// FileError (the file ends inside a record, or the answers run out) or with
// a chosen number of 1 to the count and ECe above 0; the display of the
// chosen soil shows no non-finite number.
#include "console/backends.h"
#include "console/files.h"
#include "fuzz/support.h"
#include "simulator/dialogue/dialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all = fuzz::as_text(data, size);
  // Names and answers reach the screen; a path could reach any file.
  if (fuzz::mentions_non_finite(all) || all.find('/') != std::string_view::npos) return -1;
  const std::vector<std::string> answers = fuzz::dialogue_on_file(all, "SOILS.DAT");
  con::VirtualScreen screen(answers);
  con::use(screen);
  verda::Session D;
  const fuzz::InWorkDir here;  // the files by their bare names
  try {
    verda::soil_file_dialogue(D);
    if (!(D.SOILNR >= 1 && D.SOILNR <= D.SOILNAMES.size() - 1)) fuzz::fail("chosen soil outside 1 to the count");
    verda::ec_dialogue(D);
    if (!(D.ECe > 0)) fuzz::fail("ECe not above 0");
  } catch (const con::FileError&) {
  }
  fuzz::check_screen(screen.transcript());
  return 0;
}
