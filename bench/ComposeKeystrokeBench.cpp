// One keystroke in the middle of a long message on the real compose page (offscreen), in a window with
// the main window's status bar: the text is cut again, the counters recomputed and shown in the status
// bar, and the parts recoloured. Headers number the parts and "DifferentColors" is on. Each iteration
// types one letter or takes it away again, so the text keeps its length. The "Painted" cases also let
// the window settle as the screen would after the key: the pending events are handled and the text
// field is drawn again whole, with whatever else the key left to draw (the status bar's panes).
#include "compose/ComposePage.h"
#include "compose/MessageTextEdit.h"
#include "gateway/GatewayProvider.h"
#include "message/SmsCounters.h"
#include "phonebook/PhoneBook.h"
#include "settings/Options.h"
#include "shell/MainStatusBar.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QSize>
#include <QTextCursor>
#include <benchmark/benchmark.h>

#include <random>

using namespace quillon;

namespace {

// Words of 2 to 10 letters; with paragraphs, a line break about every 400 characters.
QString message(int length, bool paragraphs)
{
    std::mt19937 random(7);
    QString text;
    text.reserve(length);
    int sinceBreak = 0;
    while (text.size() < length) {
        const int word = 2 + static_cast<int>(random() % 9);
        for (int i = 0; i < word; ++i)
            text += QChar(u'a' + static_cast<char16_t>(random() % 26));
        sinceBreak += word + 1;
        if (paragraphs && sinceBreak > 400) {
            text += QLatin1Char('\n');
            sinceBreak = 0;
        } else {
            text += QLatin1Char(' ');
        }
    }
    text.truncate(length);
    return text;
}

struct Page
{
    Options options;
    GatewayProvider provider;
    PhoneBook phoneBook;
    SmsCounters counters;
    SmsRecord templ;
    QMainWindow window;
    MainStatusBar* statusBar = nullptr;
    ComposePage* page = nullptr;

    Page(int length, bool paragraphs, QSize windowSize)
    {
        options.differentColors = true;
        provider.maxChars = 160;
        templ.header = "<subsms>/<nofsms> ";
        templ.signature = " -- Mario";
        templ.text = std::string(message(length, paragraphs).toLatin1().constData());
        statusBar = new MainStatusBar(&window);
        window.setStatusBar(statusBar);
        ComposePageSetup setup{.templateMessage = templ,
                               .options = options,
                               .provider = provider,
                               .phoneBook = phoneBook,
                               .counters = counters,
                               .showCounters = [this] { statusBar->SetCounters(counters); },
                               .programFolder = "/nonexistent",
                               .dataFolder = "/nonexistent",
                               .menu = nullptr,
                               .sound = nullptr,
                               .ensureLogin = {},
                               .queueMessages = {}};
        page = new ComposePage(std::move(setup));
        window.setCentralWidget(page);
        window.resize(windowSize);
        window.show();
        page->Activate();
        page->Recount();
        MessageTextEdit* text = page->textEdit();
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(length / 2);
        text->setTextCursor(cursor);
        QCoreApplication::processEvents();
    }
};

void key(QWidget* target, int key, const QString& text)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(target, &release);
}

void runKeystrokes(benchmark::State& state, bool paint)
{
    const int length = static_cast<int>(state.range(0));
    // A window of the default size, or a maximised one on a full HD screen.
    const QSize size = state.range(2) != 0 ? QSize(1920, 1040) : QSize(900, 600);
    Page page(length, state.range(1) != 0, size);
    MessageTextEdit* text = page.page->textEdit();
    bool typed = false;
    for (auto _ : state) {
        if (typed)
            key(text, Qt::Key_Backspace, QString());
        else
            key(text, Qt::Key_A, QStringLiteral("a"));
        typed = !typed;
        if (paint) {
            text->viewport()->update();
            QCoreApplication::processEvents();
        }
    }
    if (page.counters.charsTyped < length || page.counters.smsCount < length / 160 ||
        page.statusBar->pane(4)->text().trimmed() != QString::number(page.counters.charsTyped))
        state.SkipWithError("the keystrokes were not counted");
    state.counters["parts"] = page.counters.smsCount;
}

void BM_Keystroke(benchmark::State& state)
{
    runKeystrokes(state, false);
}

void BM_KeystrokePainted(benchmark::State& state)
{
    runKeystrokes(state, true);
}

// Arguments: text length, paragraphs (1) or one long paragraph (0), maximised window (1) or not (0).
BENCHMARK(BM_Keystroke)
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 0})
    ->Args({100000, 1, 0})
    ->Args({100000, 0, 0})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KeystrokePainted)
    ->Args({10000, 1, 0})
    ->Args({10000, 0, 0})
    ->Args({100000, 1, 0})
    ->Args({100000, 0, 0})
    ->Args({100000, 1, 1})
    ->Args({100000, 0, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace
