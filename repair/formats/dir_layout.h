// Which record layout a .DIR's bytes read as. The one rule, for the forced
// run's first reading of every .DIR and for the scan of a run whose version
// says 146 bytes: a .DIR reads as 148-byte records when it holds at least
// one whole 148-byte record and each of its whole 148-byte records carries
// the long upload date.
#pragma once

#include <cstddef>
#include <cstdint>

#include "repair/formats/records.h"

namespace repair {

// A 148-byte record carries the long upload date: at offset 120 the length
// byte 10 and then ten characters, each a digit, '/' or '-'.
bool holds_long_date(const std::uint8_t* record);

// A .DIR's bytes judged as they are read, in file order and in pieces of
// any size, whatever the record size the reader goes by.
struct long_date_reading {
    std::int64_t bytes_read = 0;  // up to the first record without the long date
    bool every_record_long = true;
    std::uint8_t cut_record[long_date_records.size] = {};  // a record that a piece's end cut
};

// Judges the next `size` bytes of the .DIR. Once a record lacks the long
// date the rest need not be given.
void judge_long_dates(long_date_reading& reading, const std::uint8_t* bytes, std::size_t size);

// After every byte of the .DIR was given (or the judging stopped): whether
// it reads as 148-byte records.
bool reads_as_long_dates(const long_date_reading& reading);

}  // namespace repair
