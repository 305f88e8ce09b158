// The screens that end a season - the run report after maturity and the
// stop screens - laid out as pages of console operations: the dialogue shows
// a page on its console; plain_text() gives it as the dialogue writes it in
// a plain transcript (standard output to a pipe or a file), for a front end
// that keeps the reports of many seasons.
#pragma once

#include <string>
#include <vector>

#include "simulator/model/season.h"

namespace verda {

struct Page {
  enum class Op { Clear, Locate, Text, Newline, WaitKey };
  struct Step {
    Op op;
    std::string text;  // Text
    int row = 0, col = 0;  // Locate
  };
  std::vector<Step> steps;

  void cls() { steps.push_back({Op::Clear, {}}); }
  void locate(int row, int col) { steps.push_back({Op::Locate, {}, row, col}); }
  void print(std::string text) { steps.push_back({Op::Text, std::move(text)}); }
  void println(std::string text = {});
  void wait_key() { steps.push_back({Op::WaitKey, {}}); }
};

// The run report of a matured season. PSOPT is the production-situation
// answer as typed (the plot line is left out when it is exactly "1"),
// SITEYEAR the site and year of the first weather file ("DEBILT88").
Page report_page(const std::string& PSOPT, const std::string& SITEYEAR, const State& S);
// The screen of a stop (1 to 5) with the state at the stop.
Page stop_page(Outcome stop, const State& S);
// The lines of a stop screen that say why the season ended, as the screen
// shows them; none for Growing and Matured.
std::vector<std::string> stop_lines(Outcome stop, const State& S);
// The same as one line, the words with single blanks between them: "CROP
// PERISHES AFTER 15 DAYS AS A CONSEQUENCE OF 15 CONSECUTIVE DAYS OF ZERO
// TRANSPIRATION".
std::string stop_message(Outcome stop, const State& S);
// The report or the stop screen, as the season ended.
Page end_page(const std::string& PSOPT, const std::string& SITEYEAR, const State& S,
              Outcome outcome);

// Shows the page on the console in use (con::screen()); a key wait at the
// end of the keyboard input is the fatal error of the console.
void show(const Page& page);

// The page as a plain transcript shows it from its first clear screen on.
std::string plain_text(const Page& page);

}  // namespace verda
