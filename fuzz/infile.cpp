// The item reader on any file: the first line of the data picks the reads
// (each byte, modulo 3: a text item, a number item, a whole line), the rest
// is the file. Reading ends at the end of the data or with a FileError; every
// read that returns has taken at least one byte, and no read returns a line
// end or anything from beyond a byte 26.
#include <cmath>

#include "console/files.h"
#include "fuzz/support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all = fuzz::as_text(data, size);
  const size_t nl = std::min(all.find('\n'), all.size());
  const std::string ops(all.substr(0, nl));
  const std::string_view bytes = all.substr(std::min(nl + 1, all.size()));
  const std::string_view before_end = bytes.substr(0, std::min(bytes.find('\x1a'), bytes.size()));
  con::InFile f(fuzz::write_file("items.txt", bytes));
  try {
    for (size_t n = 0; !f.eof(); ++n) {
      if (n > bytes.size()) fuzz::fail("item reader makes no progress");
      std::string got;
      switch (ops.empty() ? 0 : static_cast<unsigned char>(ops[n % ops.size()]) % 3) {
        case 0: got = f.read_text(); break;
        case 1: (void)f.read_number(); break;  // any value, infinite beyond the double range
        default: got = f.read_line(); break;
      }
      if (got.find_first_of("\r\n\x1a") != std::string::npos) fuzz::fail("line end or byte 26 read:", got);
      if (!got.empty() && before_end.find(got) == std::string_view::npos) fuzz::fail("item not in the data:", got);
    }
  } catch (const con::FileError& e) {
    if (e.fault != "Input past end of file" && e.fault != "Line too long") fuzz::fail("unexpected fault:", e.fault);
  }
  return 0;
}
