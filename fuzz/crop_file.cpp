// The crop file dialogue on any crop file. The first line of the data holds
// the typed answers after the file name and "N" (separated by '|'), the rest
// is the crop file. The dialogue ends with a FileError (the file ends inside
// a record, or the answers run out) or with a usable record: a chosen number
// of 1 to the count, NDEV a whole number of 2 to 20, DEVTAB not decreasing.
#include <cmath>

#include "console/backends.h"
#include "console/files.h"
#include "fuzz/support.h"
#include "simulator/dialogue/dialogue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all = fuzz::as_text(data, size);
  // Names and answers reach the screen; a path could reach any file.
  if (fuzz::mentions_non_finite(all) || all.find('/') != std::string_view::npos) return -1;
  const std::vector<std::string> answers = fuzz::dialogue_on_file(all, "CROPS.DAT");
  con::VirtualScreen screen(answers);
  con::use(screen);
  verda::Session D;
  const fuzz::InWorkDir here;  // the files by their bare names
  try {
    verda::crop_file_dialogue(D);
  } catch (const con::FileError&) {
    fuzz::check_screen(screen.transcript());
    return 0;
  }
  fuzz::check_screen(screen.transcript());
  const size_t count = D.CROPNAMES.size() - 1;
  if (!(D.CROPNR >= 1 && D.CROPNR <= count)) fuzz::fail("chosen crop outside 1 to the count");
  if (!(D.crop.NDEV >= 2 && D.crop.NDEV <= verda::MAXDEV && D.crop.NDEV == std::floor(D.crop.NDEV))) fuzz::fail("NDEV refused yet kept");
  for (int i = 2; i <= verda::ix(D.crop.NDEV); ++i)
    if (!(D.crop.DEVTAB[i] >= D.crop.DEVTAB[i - 1])) fuzz::fail("DEVTAB decreases");
  return 0;
}
