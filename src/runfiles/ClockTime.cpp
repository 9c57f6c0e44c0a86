/*
 * Turns hours into clock text and back, keeping no state. clockTime rounds to whole units of the
 * last digit shown, then splits these by division into day, hours, minutes, seconds and fraction.
 * parseTime works from the left, removing each part as digits reads it, and adds the parts up as
 * hours; text without a colon goes to decimalHours instead.
 */
#include "runfiles/ClockTime.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vantrix::runfiles {
namespace {

// Digits only, at least one; advances `text` past them.
std::optional<long long> digits(std::string_view& text, std::size_t maxDigits) {
  std::size_t n = 0;
  while (n < text.size() && n < maxDigits && text[n] >= '0' && text[n] <= '9') ++n;
  // A run longer than maxDigits is refused, not split: with 2, "123" gives no value.
  if (n == 0 || (n < text.size() && text[n] >= '0' && text[n] <= '9')) return std::nullopt;
  long long value = 0;
  std::from_chars(text.data(), text.data() + n, value);
  text.remove_prefix(n);
  return value;
}

std::optional<double> decimalHours(std::string_view text) {
  if (text.empty() || text.front() == '+') return std::nullopt;
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan" and stops at the first stray character, so both the end
  // and finiteness are checked.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::string clockTime(double hours, int decimals) {
  // The bound keeps the units within long long: at three decimals they reach 3.6e15.
  if (!std::isfinite(hours) || std::fabs(hours) > 1e9) return "";
  if (decimals < 0) decimals = 0;
  if (decimals > 3) decimals = 3;
  long long scale = 1;
  for (int d = 0; d < decimals; ++d) scale *= 10;
  // Whole units of the last digit, so that the rounding carries into minutes, hours and days.
  long long units = std::llround(hours * 3600.0 * static_cast<double>(scale));
  long long perDay = 86400LL * scale;
  long long day = units / perDay;
  long long rest = units % perDay;
  // Division truncates towards zero, so a time before the first day borrows one: -0.5 h is -1800
  // units, which become day -1 and 84600, "d-1 23:30:00".
  if (rest < 0) {
    rest += perDay;
    --day;
  }
  long long fraction = rest % scale, seconds = rest / scale;
  char text[48];
  int n = 0;
  if (day != 0) n = std::snprintf(text, sizeof text, "d%+lld ", day);
  n += std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), "%02lld:%02lld:%02lld",
                     seconds / 3600, seconds / 60 % 60, seconds % 60);
  if (decimals > 0) {
    std::snprintf(text + n, sizeof text - static_cast<std::size_t>(n), ".%0*lld", decimals, fraction);
  }
  return text;
}

std::optional<double> parseTime(std::string_view text) {
  long long day = 0;
  if (text.starts_with("d+") || text.starts_with("d-")) {
    bool back = text[1] == '-';
    text.remove_prefix(2);
    auto n = digits(text, 6);
    if (!n || !text.starts_with(' ')) return std::nullopt;
    text.remove_prefix(1);
    // Only the day carries the sign, the clock part counts forward: "d-1 23:30" is -24 + 23.5 =
    // -0.5.
    day = back ? -*n : *n;
    if (text.find(':') == std::string_view::npos) return std::nullopt;
  }
  if (text.find(':') == std::string_view::npos) return decimalHours(text);
  auto h = digits(text, 6);
  if (!h || !text.starts_with(':')) return std::nullopt;
  text.remove_prefix(1);
  std::size_t before = text.size();
  auto m = digits(text, 2);
  // The length difference counts the digits taken, so "9:5" fails.
  if (!m || before - text.size() != 2 || *m >= 60) return std::nullopt;
  double seconds = 0;
  if (!text.empty()) {
    if (!text.starts_with(':')) return std::nullopt;
    text.remove_prefix(1);
    std::string_view whole = text.substr(0, text.find('.'));
    if (whole.size() != 2) return std::nullopt;
    auto s = digits(whole, 2);
    if (!s || *s >= 60) return std::nullopt;
    // digits shortened only the view `whole`; text still holds both digits.
    text.remove_prefix(2);
    seconds = static_cast<double>(*s);
    if (!text.empty()) {
      if (text.size() < 2 || text.front() != '.') return std::nullopt;
      std::string_view rest = text.substr(1);
      for (char c : rest) {
        if (c < '0' || c > '9') return std::nullopt;
      }
      seconds += *decimalHours("0." + std::string(rest));
    }
  }
  return static_cast<double>(day * 24 + *h) + static_cast<double>(*m) / 60.0 + seconds / 3600.0;
}

}  // namespace vantrix::runfiles
