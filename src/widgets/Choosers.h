#pragma once

#include <QColor>
#include <QString>
#include <optional>

class QWidget;

namespace quillon {

// File, folder and colour choosers behind one replaceable service, so tests can script the choices.
class Choosers
{
public:
    virtual ~Choosers() = default;
    // Empty optional when the user cancels.
    virtual std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter) = 0;
    virtual std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& dir,
                                            const QString& filter) = 0;
    virtual std::optional<QString> folder(QWidget* parent, const QString& caption, const QString& dir) = 0;
    virtual std::optional<QColor> colour(QWidget* parent, const QColor& initial) = 0;

    // The service in force (Qt dialogs unless a test installed one).
    static Choosers& instance();
    static Choosers* install(Choosers* choosers);
};

} // namespace quillon
