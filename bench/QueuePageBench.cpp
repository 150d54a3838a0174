// Queue page's tree over a long-time user's archive (100,000 sent messages): building it, and how long the
// user-interface thread stops while messages are shown as sent into the open sent folder. Each figure is
// set beside the tree-widget build the page used before (an item per record, kept here as the anchor), in
// paired rounds that alternate which side goes first; the medians of the rounds are reported.
#include "message/SmsRecord.h"
#include "queue/QueueItemText.h"
#include "queue/QueueTree.h"
#include "queue/SmsQueue.h"
#include "widgets/UiText.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QIcon>
#include <QTimer>
#include <QTreeWidget>

#include "BenchData.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace quillon;
using List = SmsQueue::List;
using Position = SmsQueue::Position;
using Kind = QueueView::Item::Kind;

namespace {

constexpr int kArchived = 100000;
constexpr int32_t kSentAt = 1700000000;

using quillon::bench::Folder;

SmsRecord typicalSms(int i)
{
    return quillon::bench::typicalSms(i, kSentAt);
}

// A store in memory with the archive of a long-time user.
std::unique_ptr<SmsQueue> archiveStore(const Folder& folder)
{
    auto queue = std::make_unique<SmsQueue>(folder.path());
    for (int i = 0; i < kArchived; ++i)
        queue->MoveToArchive(queue->Add(typicalSms(i)), kSentAt + i);
    return queue;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The tree as the page built it before: one QTreeWidgetItem per record, with its text and picture.
class ItemTree
{
public:
    explicit ItemTree(const SmsQueue& queue) : m_queue(queue)
    {
        m_tree.setHeaderHidden(true);
        m_tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
        m_tree.setIconSize(QSize(QueueTree::kPictureSize, QueueTree::kPictureSize));
        m_waiting = folder(QueueItemText::kWaitingFolderText);
        m_sent = folder(QueueItemText::kSentFolderText);
        QList<QTreeWidgetItem*> sent;
        queue.ForEach(List::Archive, [&](Position, const SmsRecord& sms) {
            sent.prepend(message(sms, QueuePicture::Sent)); // newest first
        });
        m_sent->addChildren(sent);
        m_waiting->setExpanded(true);
        m_sent->setExpanded(true);
    }
    QTreeWidget& widget() { return m_tree; }
    QTreeWidgetItem* waiting() const { return m_waiting; }
    QTreeWidgetItem* sent() const { return m_sent; }
    QTreeWidgetItem* message(const SmsRecord& sms, QueuePicture picture) const
    {
        auto* item = new QTreeWidgetItem();
        item->setText(0, ui::toQt(QueueItemText::ItemText(sms)));
        item->setIcon(0, iconFor(picture));
        item->setChildIndicatorPolicy(QTreeWidgetItem::ShowIndicator);
        return item;
    }

private:
    // Each picture drawn once, as the item tree did.
    QIcon iconFor(QueuePicture picture) const
    {
        auto it = m_icons.find(static_cast<int>(picture));
        if (it == m_icons.end())
            it = m_icons.insert(static_cast<int>(picture), QueueTree::pictureIcon(picture));
        return *it;
    }

    QTreeWidgetItem* folder(int textId)
    {
        auto* item = new QTreeWidgetItem(&m_tree);
        item->setText(0, ui::text(textId));
        item->setIcon(0, iconFor(QueuePicture::Folder));
        return item;
    }

    const SmsQueue& m_queue;
    mutable QHash<int, QIcon> m_icons;
    QTreeWidget m_tree;
    QTreeWidgetItem* m_waiting = nullptr;
    QTreeWidgetItem* m_sent = nullptr;
};

// Shown, laid out and drawn once, as the page is at start-up.
void showAndDraw(QWidget& widget)
{
    widget.resize(420, 600);
    widget.show();
    QCoreApplication::processEvents();
    widget.grab();
}

// Milliseconds to build, show and draw the tree.
template <typename Build> double timedBuild(Build build)
{
    QElapsedTimer clock;
    clock.start();
    auto tree = build();
    showAndDraw(tree->widgetToShow());
    const double ms = clock.nsecsElapsed() / 1e6;
    tree.reset(); // taken down outside the time
    return ms;
}

struct ViewBuild
{
    std::unique_ptr<QueueTree> tree;
    QWidget& widgetToShow() { return *tree; }
};
struct ItemBuild
{
    std::unique_ptr<ItemTree> tree;
    QWidget& widgetToShow() { return tree->widget(); }
};

void BM_BuildTree_Paired(benchmark::State& state)
{
    Folder folder;
    const std::unique_ptr<SmsQueue> queue = archiveStore(folder);
    const int rounds = static_cast<int>(state.range(0));
    std::vector<double> view, items, ratio;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            const auto buildView = [&] {
                return timedBuild([&] {
                    return std::make_unique<ViewBuild>(ViewBuild{std::make_unique<QueueTree>(*queue)});
                });
            };
            const auto buildItems = [&] {
                return timedBuild([&] {
                    return std::make_unique<ItemBuild>(ItemBuild{std::make_unique<ItemTree>(*queue)});
                });
            };
            double v = 0, i = 0;
            if (r % 2 == 0) {
                v = buildView();
                i = buildItems();
            } else {
                i = buildItems();
                v = buildView();
            }
            view.push_back(v);
            items.push_back(i);
            ratio.push_back(v / i);
            std::fprintf(stderr, "build round %d: view %.1f ms, items %.1f ms\n", r, v, i);
        }
    }
    state.counters["view_ms"] = median(view);
    state.counters["items_ms"] = median(items);
    state.counters["view_over_items"] = median(ratio);
}
BENCHMARK(BM_BuildTree_Paired)->Arg(5)->Iterations(1)->Unit(benchmark::kMillisecond);

// The longest gap between ticks of a 5 ms timer on this thread while `count` messages are shown as sent,
// one every 2 ms (faster than any gateway answers), each leaving the waiting folder and topping the open
// sent folder. The event loop runs between them, as it does between the send worker's reports.
double longestGap(int count, const std::function<void(int)>& showSent)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed();
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    int done = 0;
    QEventLoop loop;
    QTimer sender;
    sender.setTimerType(Qt::PreciseTimer);
    QObject::connect(&sender, &QTimer::timeout, [&] {
        if (done < count) {
            showSent(done++);
            return;
        }
        sender.stop();
        // The last insertion's layout and drawing come after it.
        QTimer::singleShot(100, &loop, &QEventLoop::quit);
    });
    tick.start(5);
    sender.start(2);
    loop.exec();
    return longest / 1e6;
}

void BM_ShowSentGap_Paired(benchmark::State& state)
{
    Folder folder;
    std::unique_ptr<SmsQueue> queue = archiveStore(folder);
    const int rounds = static_cast<int>(state.range(0));
    const int viewCount = static_cast<int>(state.range(1));
    const int itemCount = static_cast<int>(state.range(2));
    std::vector<double> view, items;
    int serial = kArchived;
    for (auto _ : state) {
        for (int r = 0; r < rounds; ++r) {
            const auto runView = [&] {
                std::vector<Position> waiting;
                for (int i = 0; i < viewCount; ++i)
                    waiting.push_back(queue->Add(typicalSms(serial++)));
                QueueTree tree(*queue);
                showAndDraw(tree);
                return longestGap(viewCount, [&](int i) {
                    const Position archived = queue->MoveToArchive(waiting[i], kSentAt);
                    tree.RemoveMessage(List::Queue, waiting[i]);
                    tree.ShowSent(archived);
                });
            };
            const auto runItems = [&] {
                std::vector<Position> waiting;
                for (int i = 0; i < itemCount; ++i)
                    waiting.push_back(queue->Add(typicalSms(serial++)));
                ItemTree tree(*queue);
                std::vector<QTreeWidgetItem*> shown;
                for (Position pos : waiting) {
                    shown.push_back(tree.message(*queue->Find(List::Queue, pos), QueuePicture::Waiting));
                    tree.waiting()->addChild(shown.back());
                }
                showAndDraw(tree.widget());
                const double gap = longestGap(itemCount, [&](int i) {
                    const Position archived = queue->MoveToArchive(waiting[i], kSentAt);
                    delete shown[i];
                    tree.sent()->insertChild(
                        0, tree.message(*queue->Find(List::Archive, archived), QueuePicture::Sent));
                });
                return gap;
            };
            double v = 0, i = 0;
            if (r % 2 == 0) {
                v = runView();
                i = runItems();
            } else {
                i = runItems();
                v = runView();
            }
            view.push_back(v);
            items.push_back(i);
            std::fprintf(stderr, "gap round %d: view %.1f ms (%d sent), items %.1f ms (%d sent)\n", r, v,
                         viewCount, i, itemCount);
        }
    }
    state.counters["view_gap_ms"] = median(view);
    state.counters["items_gap_ms"] = median(items);
}
BENCHMARK(BM_ShowSentGap_Paired)->Args({3, 1000, 1000})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
