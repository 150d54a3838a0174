/*
 * Hands paths to QFile's file name coding in both directions; shown goes through toQt first, and
 * its result is for reading, not for opening files.
 */
#include "common/SystemPath.h"

#include "common/QtText.h"

#include <QByteArray>
#include <QFile>

namespace quillon {

QString SystemPath::toQt(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}

std::string SystemPath::fromQt(const QString& path)
{
    return QFile::encodeName(path).toStdString();
}

std::string SystemPath::shown(const std::string& path)
{
    return fromQString(toQt(path));
}

} // namespace quillon
