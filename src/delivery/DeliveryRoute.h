#pragma once

#include "delivery/DeliveryReport.h"
#include "delivery/RouteCapabilities.h"
#include "delivery/RouteOutcome.h"

#include <string>
#include <vector>

namespace quillon {

class SmsRecord;

// How the program's settings reach a send.
struct SendSettings
{
    // The options' "DebugLevel" at the moment of the send.
    int debugLevel = 0;
};

// One way a message can leave: the built-in web gateway, and others beside it. A route sends one whole
// message (all its parts) and says what became of it; it never opens a window, the window layer shows
// what the outcome says.
//
// Send runs on the send worker's thread, one message at a time; Cancel may be called from any thread
// and ends a send in progress soon (within a second), which then fails.
class DeliveryRoute
{
public:
    virtual ~DeliveryRoute() = default;

    // The route's name: the record's "provider", the option "provider" and the route's own sections in
    // options.ini and passwd.ini.
    virtual std::string Name() const = 0;
    // A line for the status bar; empty: nothing.
    virtual std::string Comment() const { return {}; }
    virtual RouteCapabilities Capabilities() const = 0;

    // A sending run begins or ends (on the worker's thread): a route may hold a line open meanwhile.
    virtual void BeginRun() {}
    virtual void EndRun() {}
    // sms carries the login to use when the route needs one.
    virtual RouteOutcome Send(const SmsRecord& sms, const SendSettings& settings) = 0;
    virtual void Cancel() = 0;
    // The delivery reports that came since the last call, on the worker's thread: after each send and
    // after a run's end. A route that keeps reports while no run is open gives them at the next run.
    virtual std::vector<DeliveryReport> TakeReports() { return {}; }
    // Checks the route without sending a message: empty when it is ready, else why not (Italian). May
    // take a few seconds: called off the user-interface thread.
    virtual std::string Check() { return {}; }
    // What the last ready Check found worth showing (a modem's model, network and signal); empty: nothing.
    virtual std::string CheckDetails() const { return {}; }
};

} // namespace quillon
