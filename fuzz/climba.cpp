// The CLIMBA lookup on any station list and parameter file. The first line
// of the data is the record number looked for (and the answer to the
// not-found question), the rest is the file, used as STATIONS and as PAR01.
// A lookup ends with a FileError or with a record; after a failed lookup the
// not-found question returns or ends the program with status 0. Whenever
// the whole file can be read into memory, the lookup there gives the same
// record as the lookup on the file. No record that is read holds a number
// the tools use that is not finite, or a latitude beyond a pole.
#include <cmath>

#include "console/backends.h"
#include "console/files.h"
#include "console/text.h"
#include "converter/climba.h"
#include "converter/metdaily.h"
#include "fuzz/support.h"

namespace {

void check(const climba::Station& s) {
  if (!std::isfinite(s.RNO) || !std::isfinite(s.LAT) || !std::isfinite(s.LON) || !std::isfinite(s.ALT))
    fuzz::fail("station with a number that is not finite");
  if (s.LAT < -90 || s.LAT > 90) fuzz::fail("station beyond a pole");
}

void check(const climba::Monthly& r) {
  if (!std::isfinite(r.RNO)) fuzz::fail("record number not finite");
  for (int m = 1; m <= 12; ++m)
    if (!std::isfinite(r.VALUE[m])) fuzz::fail("monthly value not finite");
}

bool same(const climba::Station& a, const climba::Station& b) {
  return a.RNO == b.RNO && a.SLABEL == b.SLABEL && a.LAT == b.LAT && a.LON == b.LON && a.ALT == b.ALT &&
         a.SNAME == b.SNAME;
}

bool same(const climba::Monthly& a, const climba::Monthly& b) { return a.RNO == b.RNO && a.VALUE == b.VALUE; }

// The lookup in `file` and, when the whole file reads, the lookup in memory.
template <class Record, class Lookup, class ReadAll, class Find>
bool both_lookups(float recno, Record& record, Lookup lookup, ReadAll read_all, Find find) {
  const bool found = lookup(recno, record);
  check(record);
  std::vector<Record> all;
  try {
    all = read_all();
  } catch (const con::FileError&) {
    return found;
  }
  for (const Record& r : all) check(r);
  Record in_memory;
  if (find(all, recno, in_memory) != found || !same(in_memory, record)) fuzz::fail("lookup in memory differs");
  return found;
}

}  // namespace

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
    if (!both_lookups(
            recno, station, [](float r, climba::Station& s) { return climba::lookup_station(r, s); },
            [] { return climba::read_stations("STATIONS"); }, climba::find_station))
      metdaily::continue_or_stop("STATIONS");
    climba::Monthly monthly;
    if (!both_lookups(
            recno, monthly, [](float r, climba::Monthly& m) { return climba::lookup_monthly("PAR01", r, m); },
            [] { return climba::read_monthly_file("PAR01"); }, climba::find_monthly))
      metdaily::continue_or_stop("PAR01");
  } catch (const con::FileError&) {
  } catch (const con::ProgramExit& e) {
    if (e.status != 0) fuzz::fail("not-found question ended with a fault status");
  }
  return 0;
}
