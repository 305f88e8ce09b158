// A whole VERDA dialogue, banner to goodbye, driven by the data as typed
// answers (one a line, at most 200) on the virtual screen, on the fixture
// files (fuzz/fixture.h). The dialogue ends when the answers run out
// (FileError "Input past end of file") or at the goodbye; a missing file is
// a FileError too. No model quantity and no number on the screen may be NaN
// or infinite.
#include <cmath>
#include <string>

#include "console/backends.h"
#include "console/files.h"
#include "fuzz/fixture.h"
#include "fuzz/state_check.h"
#include "fuzz/support.h"
#include "simulator/dialogue/dialogue.h"

namespace {

// The state of the season that runs is checked at every write to the screen
// (the progress line comes once a day), its arrays at the end.
struct CheckingScreen : con::VirtualScreen {
  CheckingScreen(std::vector<std::string> answers, const verda::Session& session)
      : VirtualScreen(std::move(answers)), D(session) {}
  void write(std::string_view text) override {
    if (D.season) fuzz::check_scalars(D.season->state());
    VirtualScreen::write(text);
  }
  const verda::Session& D;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::verda_files();
  const std::string_view text = fuzz::as_text(data, size);
  // Answers are echoed on the screen; a path could reach any file.
  if (fuzz::mentions_non_finite(text) || text.find('/') != std::string_view::npos) return -1;
  verda::Session D;
  CheckingScreen screen(fuzz::lines(text), D);
  con::use(screen);
  const fuzz::InWorkDir here;  // the files by their bare names
  try {
    verda::run_verda(D);
  } catch (const con::FileError&) {
  } catch (const con::ProgramExit&) {
  }
  if (D.season) fuzz::check_state(D.season->state());
  fuzz::check_screen(screen.transcript());
  return 0;
}
