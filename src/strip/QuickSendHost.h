#pragma once

#include "delivery/RouteCapabilities.h"

#include "message/SmsRecord.h"

#include <string>

namespace quillon {

class MobileNumber;

// What the quick-send strip needs of the program's main window, which sits above the strip and so is
// reached through this interface only.
class QuickSendHost
{
public:
    virtual ~QuickSendHost() = default;

    // Queues one message whole (it is cut into parts when sent); true when it was queued.
    virtual bool QueueQuickMessage(const std::string& text, const MobileNumber& number,
                                   const std::string& signature) = 0;
    virtual bool MainWindowVisible() const = 0;
    // The record new messages start from: header, signature (the one chosen on the compose page), flags.
    virtual const SmsRecord& TemplateMessage() = 0;
    // What the current route can do: how the parts are counted.
    virtual RouteCapabilities RouteCapabilitiesNow() const = 0;
    // The option that tells the parts apart by colour.
    virtual bool DifferentColours() const = 0;
    // Carries out one of the strip menu's commands.
    virtual void Execute(int commandId) = 0;
    // The strip now docks at this edge (top or bottom), after a drag or a change of its state.
    virtual void StripEdgeChanged(int edge) = 0;
    // The program's web address, which the logo's address may name.
    virtual std::string ProgramAddress() const = 0;
};

} // namespace quillon
