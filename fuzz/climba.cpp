// The CLIMBA lookup on any station list and parameter file. The first line
// of the data is the record number looked for (and the answer to the
// not-found question), the rest is the file, used as STATIONS and as PAR01.
// A lookup ends with a FileError or with a record; after a failed lookup the
// not-found question returns or ends the program with status 0.
#include "console/backends.h"
#include "console/files.h"
#include "console/text.h"
#include "converter/climba.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all = fuzz::as_text(data, size);
  const size_t nl = std::min(all.find('\n'), all.size());
  const std::string first(all.substr(0, nl));
  const std::string_view file = all.substr(std::min(nl + 1, all.size()));
  const float recno = static_cast<float>(con::text_to_number(first));
  fuzz::write_file("STATIONS", file);
  fuzz::write_file("PAR01", file);
  con::VirtualScreen screen({first, first});
  con::use(screen);
  const fuzz::InWorkDir here;  // the files by their bare names
  try {
    climba::Station station;
    if (!climba::lookup_station(recno, station)) climba::continue_or_stop("STATIONS");
    climba::Monthly monthly;
    if (!climba::lookup_monthly("PAR01", recno, monthly)) climba::continue_or_stop("PAR01");
  } catch (const con::FileError&) {
  } catch (const con::ProgramExit& e) {
    if (e.status != 0) fuzz::fail("not-found question ended with a fault status");
  }
  return 0;
}
