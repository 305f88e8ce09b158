// Random input: the example study damaged at random (a fixed seed, so that
// every run tries the same files) by bytes deleted, repeated or replaced and
// pieces of study syntax inserted. Each reads as a study or ends with a
// StudyError (never a crash, a hang or another exception), every scenario of
// one that reads is checked the same way, and the first of a study whose
// checks pass runs to a row.
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "study/inputs/study_file.h"
#include "study/run/seasons.h"

using namespace study;

namespace {

std::string example() {
  std::ifstream in(std::string(DATA_DIR) + "/studies/seville-salinity.toml", std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

const char* const PIECES[] = {"[[scenario]]\n", "[vary]\n", "= []", "= [[]]", "= [[1,2,3]]",
                              "= -1e300", "= nan", "= inf", "\"", "=", "[", "]", "\n", "#",
                              "= 1e9", "= 0", "= \"\"", "= true", "= 2.5", "\\u0000", "= [1]"};

// The text with one to four random edits.
std::string damaged(std::string text, std::mt19937& random) {
  const int edits = 1 + static_cast<int>(random() % 4);
  for (int e = 0; e < edits && !text.empty(); ++e) {
    const std::size_t at = random() % text.size();
    switch (random() % 4) {
      case 0: text.erase(at, 1 + random() % 8); break;
      case 1: text.insert(at, text.substr(at, 1 + random() % 40)); break;
      case 2: text[at] = static_cast<char>(random() % 256); break;
      default: text.insert(at, PIECES[random() % std::size(PIECES)]); break;
    }
  }
  return text;
}

TEST(DamagedStudies, EachReadsOrIsRefused) {
  const std::string original = example();
  ASSERT_FALSE(original.empty());
  const std::string file = std::string(DATA_DIR) + "/studies/seville-salinity.toml";
  std::mt19937 random(14);
  int read = 0, refused = 0, checked = 0, ran = 0;
  for (int i = 0; i < 400; ++i) {
    const std::string text = damaged(original, random);
    try {
      const Study s = Study::parse(text, file);
      ++read;
      Seasons seasons(s);
      // A damaged [vary] can make a study of very many scenarios; the first
      // ones show what the checks do.
      for (std::int64_t id = 1; id <= std::min<std::int64_t>(s.count(), 50); ++id) {
        seasons.check(s.scenario(id));
        ++checked;
      }
      CsvLines daily, summary;
      summary.add(seasons.run(seasons.resolve(s.scenario(1)), &daily, true).summary);
      EXPECT_EQ(summary.text.rfind("1,", 0), 0u) << summary.text;
      ++ran;
    } catch (const StudyError&) {
      ++refused;
    }
  }
  EXPECT_GT(read, 0);
  EXPECT_GT(refused, 0);
  EXPECT_GT(checked, 0);
  EXPECT_GT(ran, 0);
}

}  // namespace
