/*
 * Turns the process's locale and Qt's built-in texts to Italian. The time locale is set in the
 * environment first, before the application object exists; the default locale and two translators
 * follow once it does. The translators belong to the application object.
 */
#include "widgets/ItalianInterface.h"

#include <QCoreApplication>
#include <QHash>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace quillon {

namespace {

// Texts of Qt's file chooser that its Italian catalogue files under an older context.
class FileChooserTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    // A translator that has loaded no catalogue reports itself as empty; this one keeps its texts
    // in code and has to say otherwise.
    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* source, const char* disambiguation,
                      int n) const override
    {
        (void)disambiguation;
        (void)n;
        // A null string means "no translation here", so Qt goes on to the next translator.
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0 && qstrcmp(context, "QFileSystemModel") != 0)
            return {};
        static const QHash<QByteArray, QString> texts = {
            {"Folder", QStringLiteral("Cartella")},    {"File Folder", QStringLiteral("Cartella")},
            {"Drive", QStringLiteral("Unità")},        {"File", QStringLiteral("File")},
            {"Alias", QStringLiteral("Collegamento")}, {"Shortcut", QStringLiteral("Collegamento")},
        };
        return texts.value(QByteArray(source));
    }
};

} // namespace

void UseItalianDatesInQtDialogs()
{
    qputenv("LC_TIME", "it_IT.UTF-8");
}

void UseItalianInterface(QCoreApplication& app)
{
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italian);
    auto* translator = new QTranslator(&app);
    if (translator->load(italian, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(translator);
    else
        delete translator;
    // Qt asks the translator installed last first, so these few texts win over the catalogue, and
    // they apply even when the catalogue could not be loaded.
    app.installTranslator(new FileChooserTexts(&app));
}

} // namespace quillon
