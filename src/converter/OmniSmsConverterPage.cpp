/*
 * Builds the OmniSMS page with the program's usual contacts file already filled in, and converts
 * the file named there. The user can change the path before Convert passes it to
 * OmniSmsSource::Read and the result to save.
 */
#include "converter/OmniSmsConverterPage.h"

#include "converter/ConverterSources.h"
#include "converter/ConverterWindowTexts.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QVBoxLayout>

namespace quillon {

namespace T = ConverterWindowTexts;

OmniSmsConverterPage::OmniSmsConverterPage(QWidget* parent) : ConverterPage(T::kOmniSmsPage, parent)
{
    auto* layout = new QVBoxLayout(this);
    m_path = addFileRow(layout, T::kOmniSmsFilter, QString());
    m_path->setText(DefaultPath());
    addNote(layout, T::kOmniSmsNote);
    layout->addStretch(1);
}

QString OmniSmsConverterPage::DefaultPath()
{
#ifdef Q_OS_WIN
    return QStringLiteral("c:\\programmi\\omnisms3\\contacts.ini");
#else
    // The Windows program runs here under Wine, in Wine's C: drive, if at all.
    const QString underWine =
        QDir::homePath() + QStringLiteral("/.wine/drive_c/programmi/omnisms3/contacts.ini");
    // Only a file that exists is proposed; otherwise the path row starts empty.
    return QFileInfo::exists(underWine) ? underWine : QString();
#endif
}

// Gives false when no path is there or the read failed, and otherwise what save returns.
bool OmniSmsConverterPage::Convert()
{
    const std::string path = requiredPath(m_path);
    if (path.empty())
        return false;
    ConversionResult result = OmniSmsSource::Read(path);
    if (!result.ok) {
        showFailure(result);
        return false;
    }
    return save(std::move(result));
}

} // namespace quillon
