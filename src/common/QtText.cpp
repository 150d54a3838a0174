/*
 * Converts Windows-1252 text to Qt's UTF-16 strings and back through Cp1252; lengths are passed
 * explicitly, so no terminating zero is looked for.
 */
#include "common/QtText.h"

#include "common/Cp1252.h"

namespace quillon {

QString toQString(std::string_view cp1252)
{
    const std::u16string u = Cp1252::toUtf16(cp1252);
    return QString::fromUtf16(u.data(), static_cast<qsizetype>(u.size()));
}

std::string fromQString(const QString& text)
{
    return Cp1252::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<size_t>(text.size())));
}

} // namespace quillon
