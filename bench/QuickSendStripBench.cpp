// The quick-send strip over 100,000 contacts: what a phonebook change costs the strip on screen (its
// drop-down rebuilt, the choice kept), and opening the drop-down, beside the phonebook list's model
// rebuilt after the same change (the anchor). Run them interleaved:
//   bench_quicksendstrip --benchmark_enable_random_interleaving=true --benchmark_repetitions=10
#include "BenchData.h"
#include "QuickSendBenchData.h"

#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookTableModel.h"
#include "strip/QuickSendHost.h"
#include "strip/QuickSendStrip.h"

#include <QApplication>
#include <QComboBox>
#include <benchmark/benchmark.h>

#include <random>

using namespace quillon;

namespace {

using bench::afterEachChange;
using bench::kContacts;
using bench::phoneBook;

// The strip's host with nothing behind it: these runs never send.
class IdleHost : public QuickSendHost
{
public:
    bool QueueQuickMessage(const std::string&, const MobileNumber&, const std::string&) override
    {
        return false;
    }
    bool MainWindowVisible() const override { return true; }
    const SmsRecord& TemplateMessage() override { return m_template; }
    RouteCapabilities RouteCapabilitiesNow() const override { return {}; }
    bool DifferentColours() const override { return true; }
    void Execute(int) override {}
    void StripEdgeChanged(int) override {}
    std::string ProgramAddress() const override { return {}; }

private:
    SmsRecord m_template;
};

void BM_StripAfterPhoneBookChange(benchmark::State& state)
{
    IdleHost host;
    QuickSendStrip strip(host, phoneBook());
    strip.show();
    strip.OnPhoneBookChanged();
    strip.recipients()->setCurrentIndex(kContacts / 2);
    afterEachChange(state, [&] {
        strip.OnPhoneBookChanged();
        QApplication::processEvents();
    });
    state.counters["rows"] = strip.recipients()->count();
}
BENCHMARK(BM_StripAfterPhoneBookChange)->Unit(benchmark::kMillisecond);

void BM_StripOpenDropDown(benchmark::State& state)
{
    IdleHost host;
    QuickSendStrip strip(host, phoneBook());
    strip.show();
    strip.OnPhoneBookChanged();
    for (auto _ : state) {
        strip.recipients()->showPopup();
        QApplication::processEvents();
        state.PauseTiming();
        strip.recipients()->hidePopup();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StripOpenDropDown)->Unit(benchmark::kMillisecond);

// The anchor: the phonebook page's list, which rebuilds on the same notification.
void BM_PhoneBookListRebuild(benchmark::State& state)
{
    PhoneBookTableModel model(phoneBook());
    // Rebuilt in the timing only, like the strip (the notification comes outside it).
    phoneBook().RemoveObserver(&model);
    afterEachChange(state, [&] { model.OnPhoneBookChanged(); });
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_PhoneBookListRebuild)->Unit(benchmark::kMillisecond);

} // namespace
