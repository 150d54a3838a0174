#include "widgets/Choosers.h"

#include <QColorDialog>
#include <QFileDialog>

namespace quillon {

namespace {

class QtChoosers : public Choosers
{
public:
    std::optional<QString> openFile(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) override
    {
        const QString f = QFileDialog::getOpenFileName(parent, caption, dir, filter);
        return f.isEmpty() ? std::nullopt : std::optional(f);
    }
    std::optional<QString> saveFile(QWidget* parent, const QString& caption, const QString& dir,
                                    const QString& filter) override
    {
        const QString f = QFileDialog::getSaveFileName(parent, caption, dir, filter);
        return f.isEmpty() ? std::nullopt : std::optional(f);
    }
    std::optional<QString> folder(QWidget* parent, const QString& caption, const QString& dir) override
    {
        const QString f = QFileDialog::getExistingDirectory(parent, caption, dir);
        return f.isEmpty() ? std::nullopt : std::optional(f);
    }
    std::optional<QColor> colour(QWidget* parent, const QColor& initial) override
    {
        const QColor c = QColorDialog::getColor(initial, parent);
        return c.isValid() ? std::optional(c) : std::nullopt;
    }
};

QtChoosers g_qt;
Choosers* g_current = nullptr;

} // namespace

Choosers& Choosers::instance()
{
    return g_current ? *g_current : g_qt;
}

Choosers* Choosers::install(Choosers* choosers)
{
    Choosers* previous = g_current;
    g_current = choosers;
    return previous;
}

} // namespace quillon
