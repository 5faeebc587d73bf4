/*
 * Formats an amount from its scaled integer, whole part and fraction apart, so no floating-point
 * rounding can creep in.
 */
#include "app/locale_amount.h"

#include <QLocale>
#include <cstdint>

namespace arrevance {

QString LocaleAmount(Money amount) {
  const std::int64_t scaled = amount.scaled();
  // The size as unsigned, so that the most negative amount has one too.
  const std::uint64_t size = scaled < 0 ? 0 - static_cast<std::uint64_t>(scaled) : static_cast<std::uint64_t>(scaled);
  const auto scale = static_cast<std::uint64_t>(Money::kScale);
  const QLocale locale;
  QString text = locale.toString(static_cast<qulonglong>(size / scale));
  const std::uint64_t fraction = size % scale;
  text += locale.decimalPoint();
  // A fraction of 500 is padded to "05"; 8912 needs all four digits.
  if (fraction % 100 == 0) {
    text += QStringLiteral("%1").arg(fraction / 100, 2, 10, QLatin1Char('0'));
  } else {
    text += QStringLiteral("%1").arg(fraction, 4, 10, QLatin1Char('0'));
  }
  // The sign goes on last because the whole part can be 0, as in -0.8912, and would lose it.
  return scaled < 0 ? locale.negativeSign() + text : text;
}

QString LocaleOwing(Money owing) {
  if (owing >= Money::Zero()) return LocaleAmount(owing);
  QString text = LocaleAmount(owing);
  text.remove(0, QLocale().negativeSign().size());
  return text + QStringLiteral(" in credit");
}

}  // namespace arrevance
