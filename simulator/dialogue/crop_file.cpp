// Crop file and crop selection: the user names a crop file, picks one of
// its records by number, and the record is read; one the model cannot take
// is refused and the list comes back.
//
//   CROPFILE   name of the crop file as typed                    -
//   CROPNAMES  first item of every record, by record number from 1
//   CROPNR     number of records on file, then the chosen number -

#include <string>

#include "console/console.h"
#include "simulator/dialogue/dialogue.h"
#include "simulator/dialogue/library.h"
#include "simulator/io/readers.h"
#include "simulator/model/answers.h"

namespace verda {

void crop_file_dialogue(Session& D) {
  for (;;) {
    D.CROPFILE = library::ask_file_name("   * SPECIFY THE NAME OF THE CROP FILE (drv:name.ext): ",
                                        "   ==> DO YOU WISH TO CHANGE THIS FILE SPECIFICATION (Y/N) ");
    D.CROPNAMES = library::clear_screen_and_read_names(D.CROPFILE, CROP_LINES);
    D.CROPNR = static_cast<float>(D.CROPNAMES.size() - 1);
    if (D.CROPNR >= 1) break;
    library::refuse("THE FILE " + D.CROPFILE + " HOLDS NO CROP RECORD");
  }
  const int count = static_cast<int>(D.CROPNAMES.size() - 1);
  for (;;) {
    // At most thirty entries fit the list's two columns.
    D.CROPNR = library::choose(D.CROPNAMES, "CROPS/VARIETIES ON FILE", count >= 31 ? 30 : count,
                               "TYPE THE APPROPRIATE CROP NUMBER AND PRESS 'ENTER'");
    con::cls();
    D.crop = library::or_fatal([&] { return read_crop(D.CROPFILE, D.CROPNR); });
    const std::string fault = crop_fault(D.crop);
    if (fault.empty()) return;
    library::refuse("CROP " + D.crop.CROPNAME + " CANNOT BE USED: " + fault);
  }
}

}  // namespace verda
