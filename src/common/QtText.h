#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace quillon {

// The one crossing between the model's Windows-1252 strings and Qt's text, for models and widgets alike.
QString toQString(std::string_view cp1252);
std::string fromQString(const QString& text);

} // namespace quillon
