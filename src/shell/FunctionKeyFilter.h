#pragma once

#include "widgets/CommandIds.h"
#include <QObject>
#include <QPointer>

#include <functional>

class QKeyEvent;
class QWidget;

namespace quillon {

// Turns F1 to F4 into commands wherever the keyboard focus is: on the release of the key (not its
// press, not an auto-repeat) the command goes to the poster, and the key then goes on as usual.
// Installed on the application.
class FunctionKeyFilter : public QObject
{
    Q_OBJECT
public:
    using Poster = std::function<void(int commandId)>;

    explicit FunctionKeyFilter(Poster poster, QObject* parent = nullptr);

    // The command of a key, 0 for any other key.
    static int CommandFor(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Poster m_poster;
    // An unhandled key event climbs from the focus widget to its parents, and the application's
    // filters see it at every step: the first widget is the one that counts.
    const QKeyEvent* m_lastEvent = nullptr;
    int m_lastKey = 0;
    QPointer<QWidget> m_lastWidget;
};

} // namespace quillon
