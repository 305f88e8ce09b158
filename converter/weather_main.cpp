// verda-weather import: a daily CSV (VERDA's columns or NASA POWER's) into
// VERDA's yearly weather files, one <site><four-digit year>.DAT for every
// whole year of the series, in the layout METDAILY writes. verda-weather
// generate: years of weather generated from a CLIMBA station's normals, as
// the same files.
//
// Exit status: 0 when every file was written, 1 when the CSV is refused or a
// file cannot be written, 2 for an error of the command line.
#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "console/files.h"
#include "console/replacing_file.h"
#include "converter/daily_weather.h"
#include "converter/generator.h"
#include "converter/metdaily.h"

namespace {

constexpr const char* VERSION = "1.0.0";

int usage_error(const std::string& what) {
  std::fprintf(stderr, "verda-weather: %s\n", what.c_str());
  return 2;
}

// Output is buffered, so a full disk or a closed pipe may show only at the flush. Passing the
// status through here keeps a run whose list of files was lost from ending with 0.
int written(int status) {
  std::cout.flush();
  if (std::fflush(stdout) == 0 && !std::ferror(stdout) && std::cout) return status;
  std::fprintf(stderr, "verda-weather: %s: standard output\n", con::write_fault(errno).c_str());
  return 1;
}

// The optional members stay empty unless their option is typed, and the CSV's header then supplies
// the value. A fill of 0 fills nothing.
struct ImportArgs {
  std::string csv, output = ".";
  std::optional<std::string> site;
  std::optional<double> lat, lon, alt;
  int fill = 0;
};

// The text goes to a .part file beside the target and takes its name only once complete, so a
// failed write leaves an earlier file of that name as it was.
void write_text(const std::string& file, const std::string& text) {
  std::FILE* f = std::fopen((file + ".part").c_str(), "wb");
  if (!f) throw con::FileError(con::open_fault(errno, file), file);
  const bool ok = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  const int err = errno;
  // fclose comes first in the condition so that the file is closed even after a failed write. Its
  // result matters because the last buffered bytes are written only then.
  if (std::fclose(f) != 0 || !ok) {
    std::remove((file + ".part").c_str());
    throw con::FileError(con::write_fault(err), file);
  }
  std::filesystem::rename(file + ".part", file);
}

int import(const ImportArgs& a) {
  metdaily::CsvOptions options;
  options.site = {a.site, a.lat, a.lon, a.alt};
  options.fill_gaps = a.fill;
  // The whole CSV is read and checked before any file is written, so a refused one leaves no
  // output.
  const metdaily::Series s = metdaily::read_daily_csv(a.csv, options);
  const auto years = s.whole_years();
  if (years.empty()) throw metdaily::CsvFault("No whole year (1 January to 31 December)", a.csv, 0);
  if (!std::filesystem::is_directory(a.output))
    throw con::FileError("Path not found", a.output);
  for (int y : years) {
    // The year follows the site's name without a separator, and the file name promises four
    // digits.
    if (y < 1000 || y > 9999) throw metdaily::CsvFault("Year " + std::to_string(y) + " has not four digits", a.csv, 0);
    const std::string file = (std::filesystem::path(a.output) / (s.name + std::to_string(y) + ".DAT")).string();
    write_text(file, metdaily::year_file_text(s.name, s.LAT, s.LON, s.ALT, s.year(y), file));
    std::cout << file << '\n';
  }
  // The note goes to standard error, so that standard output holds nothing but the names of the
  // files written.
  if (s.filled_days > 0) std::cerr << "verda-weather: " << s.filled_days << " days with values filled in\n";
  return 0;
}

struct GenerateArgs {
  std::string climba = ".", output = ".";
  std::optional<std::string> site;
  float station = 0;
  std::vector<float> wet_days;
  int years = 1, first_year = 2001;
  std::uint64_t seed = 0;
};

int generate(const GenerateArgs& a) {
  const metdaily::Year y = metdaily::daily_year(climba::read_data_set(a.climba), a.station);
  // A station absent from one of the data files cannot be used; only the first of those files is
  // named.
  if (!y.missing.empty())
    throw std::runtime_error("station " + std::to_string(a.station) + " is not in " + y.missing.front());
  metdaily::MonthTable wet{};
  // The typed values count from 0 and the table's months from 1. The parser has already made sure
  // that there are twelve.
  for (int m = 1; m <= 12; ++m) wet[m] = a.wet_days[m - 1];
  const metdaily::Normals n{y.S, wet};
  if (const std::string fault = metdaily::wet_days_fault(n); !fault.empty())
    throw std::runtime_error("--wet-days: " + fault);
  if (!std::filesystem::is_directory(a.output)) throw con::FileError("Path not found", a.output);
  const std::string name = a.site ? *a.site : y.S.SNAME;
  const metdaily::Generator generator(n);
  for (int k = 1; k <= a.years; ++k) {
    const int year = a.first_year + k - 1;
    const std::string file = (std::filesystem::path(a.output) / (name + std::to_string(year) + ".DAT")).string();
    // The generator gets the seed and the place k in the series, not the calendar year: with 2001
    // as the first year, k = 3 is written as 2003. Another first year leaves these arguments
    // unchanged.
    write_text(file, metdaily::year_file_text(name, y.S.LAT, y.S.LON, y.S.ALT, generator.year(a.seed, k), file));
    std::cout << file << '\n';
  }
  return 0;
}

int run(int argc, char** argv) {
  CLI::App app{"Weather for VERDA beyond METDAILY's climatological year.\n"
               "verda-weather import FILE.csv writes VERDA's yearly weather files from a daily CSV."};
  app.set_version_flag("--version", std::string("verda-weather ") + VERSION);
  // Exactly one subcommand must be typed, which is why run() can take import for granted when
  // generate was not parsed.
  app.require_subcommand(1);
  ImportArgs a;
  CLI::App* imp = app.add_subcommand(
      "import", "a daily CSV (named columns, or NASA POWER's daily CSV) to <site><year>.DAT for every whole year");
  imp->add_option("FILE", a.csv, "the daily CSV")->required();
  imp->add_option("--site", a.site, "the site's name (default: the file's # name = ...)");
  imp->add_option("--lat", a.lat, "latitude, degrees north (default: the file's header)")->check(CLI::Range(-90.0, 90.0));
  imp->add_option("--lon", a.lon, "longitude, degrees east (default: the file's header)");
  imp->add_option("--alt", a.alt, "altitude, m (default: the file's header)");
  imp->add_option("--output,-o", a.output, "folder of the files (default: the current one)")->type_name("DIR");
  imp->add_option("--fill", a.fill, "fill gaps of at most N days by linear interpolation (rain: 0)")
      ->check(CLI::Range(0, 366));
  GenerateArgs g;
  CLI::App* gen = app.add_subcommand(
      "generate", "years of weather generated from a CLIMBA station's normals to <site><year>.DAT");
  gen->add_option("--climba", g.climba, "the folder of STATIONS and the PAR files (default: the current one)")
      ->type_name("DIR");
  gen->add_option("--station", g.station, "the station's record number")->required();
  // The twelve values may be typed as one list with commas or as separate arguments.
  gen->add_option("--wet-days", g.wet_days, "the mean wet days of the twelve months")
      ->required()->expected(12)->delimiter(',');
  gen->add_option("--years", g.years, "years to generate (default 1)")->check(CLI::Range(1, 10000));
  gen->add_option("--first-year", g.first_year, "the year of the first file (default 2001)")
      ->check(CLI::Range(1000, 9999));
  gen->add_option("--seed", g.seed, "the seed of the random stream (default 0)");
  gen->add_option("--site", g.site, "the site's name (default: the station's)");
  gen->add_option("--output,-o", g.output, "folder of the files (default: the current one)")->type_name("DIR");
  // The requests for help and version are themselves kinds of ParseError in CLI11, so they must be
  // caught before it; otherwise --help would end as a usage error with status 2.
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return written(app.exit(e));
  } catch (const CLI::CallForVersion& e) {
    return written(app.exit(e));
  } catch (const CLI::ParseError& e) {
    return usage_error(std::string(e.what()) + " (see --help)");
  }
  // Faults from here on concern the data or the files and end in status 1. A FileError keeps its
  // file apart from the fault, so the two are joined here, while the text of a CsvFault already
  // names its file.
  try {
    if (gen->parsed()) {
      // Each option is within its own range, but their sum may not be: 2001 with 8000 years would
      // end in 10000. The test comes before any file is written.
      if (g.first_year + g.years - 1 > 9999) return usage_error("--first-year + --years: past year 9999");
      return written(generate(g));
    }
    return written(import(a));
  } catch (const con::FileError& e) {
    std::fprintf(stderr, "verda-weather: %s: %s\n", e.fault.c_str(), e.file.c_str());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "verda-weather: %s\n", e.what());
  }
  return 1;
}

}  // namespace

int main(int argc, char** argv) { return run(argc, argv); }
