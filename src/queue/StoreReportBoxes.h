#pragma once

#include "queue/SendNotice.h"

namespace quillon {

class LoadReport;
class SaveReport;

// The window layer's side of the store's reports: what Load and Save found wrong, shown as message boxes
// in the order the user is told.
class StoreReportBoxes
{
public:
    // The files the start could not write anew, then the files that could not be read, the damaged files
    // and one box for each archive record that was not sent.
    static void Show(const LoadReport& report);
    // The files not written (errors), then the files refused (warnings).
    static void Show(const SaveReport& report);
    // One save problem of the send worker's run (SendNotice::Kind::SaveFailed or SaveRefused).
    static void Show(const SendNotice& notice);
};

} // namespace quillon
