// The crop file dialogue on any crop file. The first line of the data holds
// the typed answers after the file name and "N" (separated by '|'), the rest
// is the crop file. The dialogue ends with a FileError (the file ends inside
// a record, or the answers run out) or with a usable record: a chosen number
// of 1 to the count, NDEV a whole number of 2 to 20, DEVTAB not decreasing.
#include <cmath>

#include "console/backends.h"
#include "console/files.h"
#include "fuzz/support.h"
#include "simulator/procedures.h"
#include "simulator/state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using verda::S;
  const std::string_view all = fuzz::as_text(data, size);
  // Names and answers reach the screen; a path could reach any file.
  if (fuzz::mentions_non_finite(all) || all.find('/') != std::string_view::npos) return -1;
  const std::vector<std::string> answers = fuzz::dialogue_on_file(all, "CROPS.DAT");
  con::VirtualScreen screen(answers);
  con::use(screen);
  S = verda::State{};
  const fuzz::InWorkDir here;  // the files by their bare names
  try {
    verda::crop_file_dialogue();
  } catch (const con::FileError&) {
    fuzz::check_screen(screen.transcript());
    return 0;
  }
  fuzz::check_screen(screen.transcript());
  const size_t count = S.CROPNAMES.size() - 1;
  if (!(S.CROPNR >= 1 && S.CROPNR <= count)) fuzz::fail("chosen crop outside 1 to the count");
  if (!(S.NDEV >= 2 && S.NDEV <= verda::MAXDEV && S.NDEV == std::floor(S.NDEV))) fuzz::fail("NDEV refused yet kept");
  for (int i = 2; i <= verda::ix(S.NDEV); ++i)
    if (!(S.DEVTAB[i] >= S.DEVTAB[i - 1])) fuzz::fail("DEVTAB decreases");
  return 0;
}
