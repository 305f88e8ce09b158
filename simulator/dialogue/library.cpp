/*
 * Screen helpers shared by the dialogues that pick a record from a file: a file name is asked for,
 * the record names are read, and one is chosen by number. Each helper clears the screen first, and
 * bad answers are handled by asking again.
 */
#include "simulator/dialogue/library.h"

#include "console/console.h"
#include "console/text.h"
#include "simulator/io/readers.h"

namespace verda::library {

void fatal(const InputFault& fault) { con::fatal(fault.reason, fault.file); }

std::string ask_file_name(const char* prompt, const char* change_prompt) {
  std::string name;
  do {
    con::cls();
    con::println();
    con::println();
    name = con::ask_text(prompt);
    con::println();
  } while (con::ask_yes(change_prompt));
  return name;
}

std::vector<std::string> clear_screen_and_read_names(const std::string& file, int record_lines) {
  con::cls();
  return or_fatal([&] { return verda::read_record_names(file, record_lines); });
}

// Element 0 of names is not a record, so names must not be empty, and shown may not exceed the
// record count.
float choose(const std::vector<std::string>& names, const char* what, int shown,
             const char* prompt) {
  const float count = static_cast<float>(names.size() - 1);
  for (;;) {
    con::cls();
    con::locate(2, 4);
    con::print("THERE ARE");
    con::print_number(count);
    con::println(what);
    for (int k = 1; k <= shown; ++k) {
      // Entries 1-15 fill rows 5-19 on the left; 16-30 reuse those rows at column 40, so 16 lands
      // on row 5.
      if (k <= 15)
        con::locate(k + 4, 2);
      else if (k <= 30)
        con::locate(k - 11, 40);
      con::print_picture("###", k);
      con::println(".   " + names[k].substr(0, 35));
    }
    con::println();
    con::locate(22, 4);
    const double choice = con::text_to_number(con::ask_text(prompt));
    // The limit is count, not shown: with 40 records and 30 listed, 35 is still accepted.
    if (choice >= 1 && choice <= count) return static_cast<float>(choice);
  }
}

void refuse(const std::string& message) {
  con::cls();
  con::println();
  con::println();
  con::println("   " + message);
  con::println();
  con::print("   PRESS ANY KEY ");
  // Callers clear the screen next, so without this wait the message would vanish unread.
  con::wait_any_key();
}

}  // namespace verda::library
