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
#include "console/text.h"
#include "simulator/procedures.h"
#include "simulator/state.h"

namespace verda {
namespace {

constexpr int CROP_LINES = 10;

void ask_crop_file() {
  do {
    con::cls();
    con::println();
    con::println();
    S.CROPFILE = con::ask_text("   * SPECIFY THE NAME OF THE CROP FILE (drv:name.ext): ");
    con::println();
  } while (con::ask_yes("   ==> DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) "));
}

// Counting pass: the first item of every record.
void count_crops() {
  con::cls();
  S.CROPNAMES.assign(1, std::string());  // element 0 unused
  con::InFile f(S.CROPFILE);
  while (!f.eof()) {
    S.CROPNAMES.push_back(f.read_text());
    for (int i = 1; i < CROP_LINES; ++i) f.read_line();
  }
  f.close();
  S.CROPNR = static_cast<float>(S.CROPNAMES.size() - 1);
}

// The list in two columns of fifteen, then the number; redrawn until the
// answer lies within 1 to CROPNR.
void choose_crop() {
  const float count = S.CROPNR;
  for (;;) {
    con::cls();
    con::locate(2, 4);
    con::print("THERE ARE");
    con::print_number(count);
    con::println("CROPS/VARIETIES ON FILE");
    const int shown = count >= 31 ? 30 : static_cast<int>(count);
    for (int k = 1; k <= shown; ++k) {
      if (k <= 15)
        con::locate(k + 4, 2);
      else
        con::locate(k - 11, 40);
      con::print_picture("###", k);
      con::println(".   " + S.CROPNAMES[k].substr(0, 35));
    }
    con::println();
    con::locate(22, 4);
    const double choice =
        con::text_to_number(con::ask_text("TYPE THE APPROPRIATE CROP NUMBER AND PRESS 'ENTER'"));
    if (choice >= 1 && choice <= count) {
      S.CROPNR = static_cast<float>(choice);
      return;
    }
  }
}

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
  // A chosen value with a fraction selects the record of its whole part.
  for (float k = 1; k <= S.CROPNR - 1; k += 1)
    for (int i = 0; i < CROP_LINES; ++i) f.read_line();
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

void refuse(const std::string& message) {
  con::cls();
  con::println();
  con::println();
  con::println("   " + message);
  con::println();
  con::print("   PRESS ANY KEY ");
  con::wait_any_key();
}

}  // namespace

void crop_file_dialogue() {
  for (;;) {
    ask_crop_file();
    count_crops();
    if (S.CROPNR >= 1) break;
    refuse("THE FILE " + S.CROPFILE + " HOLDS NO CROP RECORD");
  }
  for (;;) {
    choose_crop();
    const std::string fault = read_crop();
    if (fault.empty()) return;
    refuse("CROP " + S.CROPNAME + " CANNOT BE USED: " + fault);
    S.CROPNR = static_cast<float>(S.CROPNAMES.size() - 1);
  }
}

}  // namespace verda
