// Local date and time, and their formatting by pattern.
#include "platform/vcl/dates.h"

#include <sys/time.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <string>

namespace {

// Converts between civil dates and a double that counts days, and formats such a value by a
// pattern. EncodeDateTime builds the value from DaysFromCivil plus the time as a fraction of a
// day, and Now feeds it the local clock. FormatDateTime goes the other way: CivilFromDateTime
// splits the value once, then the pattern is walked from left to right.
constexpr std::int64_t kMsPerDay = 86400000;
// Moves the day count from 1970 to 30 December 1899: noon on 1 January 1970 encodes as 25569.5.
constexpr std::int64_t kDaysFrom1899To1970 = 25569;

// Days since 1970-01-01 of a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, int m, int d) {
  // The year is taken to start in March, which puts the leap day at its end; January and February
  // belong to the year before.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // Days since 1 March. For 1 January 1970 the year is 1969 and the shifted month 10, so this is
  // 306; doe becomes 135080, and with era 4 the result is 0.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

struct Civil {
  std::int64_t year;
  int month, day, hour, minute, second, millisecond;
};

Civil CivilFromDateTime(TDateTime when) {
  // Whole milliseconds, so that 14:06:59.9999999 reads as 14:07:00.
  auto ms = static_cast<std::int64_t>(std::llround(when * static_cast<double>(kMsPerDay)));
  std::int64_t days = ms / kMsPerDay;
  std::int64_t timeMs = ms % kMsPerDay;
  // Division rounds toward zero, so a negative value needs a borrowed day: -0.25 reads as 18:00 on
  // 29 December 1899.
  if (timeMs < 0) {
    timeMs += kMsPerDay;
    --days;
  }
  std::int64_t z = days - kDaysFrom1899To1970 + 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Month counted from March as 0; 10 and 11 are January and February, for which the year is
  // raised by one below.
  const std::int64_t mp = (5 * doy + 2) / 153;
  Civil c{};
  c.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  c.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  c.year = yoe + era * 400 + (c.month <= 2);
  c.hour = static_cast<int>(timeMs / 3600000);
  c.minute = static_cast<int>(timeMs / 60000 % 60);
  c.second = static_cast<int>(timeMs / 1000 % 60);
  c.millisecond = static_cast<int>(timeMs % 1000);
  return c;
}

void AppendNumber(AnsiString& out, std::int64_t value, int minDigits) {
  // The sign stands before the padding and is not counted in minDigits: -5 with two digits gives
  // "-05". Longer numbers are not cut.
  AnsiString digits = std::to_string(value < 0 ? -value : value);
  if (value < 0) out += '-';
  if (static_cast<int>(digits.size()) < minDigits) out.append(minDigits - digits.size(), '0');
  out += digits;
}

int RunLength(const AnsiString& pattern, size_t at) {
  const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(pattern[at])));
  size_t end = at;
  while (end < pattern.size() &&
         std::tolower(static_cast<unsigned char>(pattern[end])) == letter) {
    ++end;
  }
  return static_cast<int>(end - at);
}

}  // namespace

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second,
                         int millisecond) {
  const std::int64_t days = DaysFromCivil(year, month, day) + kDaysFrom1899To1970;
  const std::int64_t ms = ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
  return static_cast<double>(days) + static_cast<double>(ms) / static_cast<double>(kMsPerDay);
}

TDateTime Now() {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  const time_t seconds = tv.tv_sec;
  tm local{};
  localtime_r(&seconds, &local);
  return EncodeDateTime(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                        local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
}

AnsiString FormatDateTime(const AnsiString& pattern, TDateTime when) {
  const Civil c = CivilFromDateTime(when);
  AnsiString out;
  bool afterHour = false;  // an m right after h means minutes
  size_t i = 0;
  while (i < pattern.size()) {
    const char ch = pattern[i];
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (ch == '\'' || ch == '"') {
      const size_t close = pattern.find(ch, i + 1);
      // Without a closing quote, the rest of the pattern is copied as text.
      const size_t end = close == AnsiString::npos ? pattern.size() : close;
      out.append(pattern, i + 1, end - i - 1);
      i = end == pattern.size() ? end : end + 1;
      continue;
    }
    const int run = std::string("ymdhnsz").find(letter) != std::string::npos ? RunLength(pattern, i)
                                                                            : 1;
    switch (letter) {
      case 'y':
        if (run <= 2) {
          AppendNumber(out, c.year % 100, 2);
        } else {
          AppendNumber(out, c.year, 4);
        }
        break;
      case 'm':
        // The month or minute choice depends on the last pattern letter: in "hh:mm dd.mm" the
        // first mm is the minute and the second the month, because d has cleared afterHour.
        AppendNumber(out, afterHour ? c.minute : c.month, run >= 2 ? 2 : 1);
        break;
      case 'd':
        AppendNumber(out, c.day, run >= 2 ? 2 : 1);
        break;
      case 'h':
        AppendNumber(out, c.hour, run >= 2 ? 2 : 1);
        break;
      case 'n':
        AppendNumber(out, c.minute, run >= 2 ? 2 : 1);
        break;
      case 's':
        AppendNumber(out, c.second, run >= 2 ? 2 : 1);
        break;
      case 'z':
        // One or two z give no padding: 7 ms is "7" with z or zz, but "007" with zzz.
        AppendNumber(out, c.millisecond, run >= 3 ? 3 : 1);
        break;
      default:
        out += ch;
        break;
    }
    // Separators between h and m do not break the pairing ("hh:mm").
    if (std::string("ymdhnsz").find(letter) != std::string::npos) afterHour = letter == 'h';
    i += static_cast<size_t>(run);
  }
  return out;
}
