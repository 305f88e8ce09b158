// Crop file and crop selection: a library of crops and varieties, ten lines
// per record (name; pathway and eight scalars; nine scalars; conversion
// efficiencies and four spares; NDEV; DEVTAB and the four partitioning
// tables). The user picks one record by number.
//
//   CROPNAMES  first item of every record, by record number from 1
//   CROPNR     number of records on file, then the chosen number
//   NDEV       rows of the partitioning tables, 2 to 20
//   DEVTAB     relative development at each row, never decreasing

#include <cmath>
#include <string>

#include "console/console.h"
#include "console/files.h"
#include "simulator/inputs/library.h"
#include "simulator/procedures.h"
#include "simulator/state.h"

namespace verda {
namespace {

constexpr int CROP_LINES = 10;

void read_table(con::InFile& f, DevTable& table) {
  for (int i = 1; i <= ix(S.NDEV); ++i) table[i] = f.read_number();
}

// The faults that would make the model divide by zero or leave the range of
// numbers (empty text when there is none).
std::string record_fault() {
  for (float v : {S.Tbase, S.HEATSUM, S.LEAFSPAN, S.Tlow, S.DEVroot, S.ROOTmax, S.ROOTint,
                  S.PSIcrit, S.SLAmax, S.SLAend, S.KEXT, S.CROPFAC, S.MAINTleaf, S.MAINTroot,
                  S.MAINTstem, S.MAINTso, S.FLOODTOL, S.CONVleaf, S.CONVroot, S.CONVstem,
                  S.CONVso})
    if (!std::isfinite(v)) return "a parameter is not a finite number";
  if (!(S.HEATSUM > 0)) return "HEATSUM must be above 0";
  if (!(S.KEXT > 0 && S.KEXT <= 10)) return "KEXT must lie above 0, up to 10";
  if (!(S.ROOTint > 0 && S.ROOTmax > 0)) return "ROOTint and ROOTmax must be above 0";
  // Bounds of the physically possible, beyond which the weights, the leaf
  // area or the transpiration overflow.
  for (float t : {S.Tbase, S.Tlow})
    if (!(t >= -100 && t <= 100)) return "Tbase and Tlow must lie within -100 to 100";
  for (float sla : {S.SLAmax, S.SLAend})
    if (!(sla >= 0 && sla <= 1000)) return "SLAmax and SLAend must lie within 0 to 1000";
  if (!(S.CROPFAC >= 0 && S.CROPFAC <= 10)) return "CROPFAC must lie within 0 to 10";
  for (float per_kg : {S.MAINTleaf, S.MAINTroot, S.MAINTstem, S.MAINTso, S.CONVleaf, S.CONVroot,
                       S.CONVstem, S.CONVso})
    if (!(per_kg >= 0 && per_kg <= 1))
      return "maintenance and conversion coefficients must lie within 0 to 1";
  for (int i = 1; i <= ix(S.NDEV); ++i) {
    if (i > 1 && !(S.DEVTAB[i] >= S.DEVTAB[i - 1])) return "DEVTAB must not decrease";
    if (!std::isfinite(S.DEVTAB[i])) return "DEVTAB must hold finite numbers";
    for (const DevTable* t : {&S.PFleaf, &S.PFroot, &S.PFstem, &S.PFso})
      if (!((*t)[i] >= 0 && (*t)[i] <= 1)) return "partitioning fractions must lie within 0 to 1";
  }
  return {};
}

// Reads the chosen record; returns the fault when its tables cannot serve
// the partitioning (empty text when the record is sound).
std::string read_crop() {
  con::cls();
  con::InFile f(S.CROPFILE);
  library::skip_to(f, S.CROPNR, CROP_LINES);
  S.CROPNAME = f.read_text();
  S.PATHWAY = f.read_text();
  for (float* p : {&S.Tbase, &S.HEATSUM, &S.LEAFSPAN, &S.Tlow, &S.DEVroot, &S.ROOTmax,
                   &S.ROOTint, &S.PSIcrit})
    *p = f.read_number();
  for (float* p : {&S.SLAmax, &S.SLAend, &S.KEXT, &S.CROPFAC, &S.MAINTleaf, &S.MAINTroot,
                   &S.MAINTstem, &S.MAINTso, &S.FLOODTOL})
    *p = f.read_number();
  for (float* p : {&S.CONVleaf, &S.CONVroot, &S.CONVstem, &S.CONVso}) *p = f.read_number();
  for (float& spare : S.CROPSPARE) spare = f.read_number();
  S.NDEV = f.read_number();
  if (!(S.NDEV >= 2 && S.NDEV <= MAXDEV) || S.NDEV != std::floor(S.NDEV))
    return "NDEV must be a whole number from 2 to 20";
  for (DevTable* t : {&S.DEVTAB, &S.PFleaf, &S.PFroot, &S.PFstem, &S.PFso}) read_table(f, *t);
  f.close();
  return record_fault();
}

}  // namespace

void crop_file_dialogue() {
  for (;;) {
    S.CROPFILE = library::ask_file_name("   * SPECIFY THE NAME OF THE CROP FILE (drv:name.ext): ",
                                        "   ==> DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) ");
    S.CROPNAMES = library::record_names(S.CROPFILE, CROP_LINES);
    S.CROPNR = static_cast<float>(S.CROPNAMES.size() - 1);
    if (S.CROPNR >= 1) break;
    library::refuse("THE FILE " + S.CROPFILE + " HOLDS NO CROP RECORD");
  }
  const int count = static_cast<int>(S.CROPNAMES.size() - 1);
  for (;;) {
    // At most thirty entries fit the list's two columns.
    S.CROPNR = library::choose(S.CROPNAMES, "CROPS/VARIETIES ON FILE", count >= 31 ? 30 : count,
                               "TYPE THE APPROPRIATE CROP NUMBER AND PRESS 'ENTER'");
    const std::string fault = read_crop();
    if (fault.empty()) return;
    library::refuse("CROP " + S.CROPNAME + " CANNOT BE USED: " + fault);
  }
}

}  // namespace verda
