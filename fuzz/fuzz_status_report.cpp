// A status report as a modem passes it on (+CDS, AT+CMGR, AT+CMGL): hex text from the line, or any
// bytes written out as hex. Whatever it holds, a report read from it is one the route can keep.
#include "FuzzSupport.h"

#include "delivery/NetworkDeliveryStatus.h"
#include "delivery/modem/StatusReportPdu.h"

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    std::string hex(input.rest);
    if (input.mode & 1) {
        static constexpr char kDigits[] = "0123456789ABCDEF";
        hex.clear();
        for (const char c : input.rest) {
            hex += kDigits[static_cast<unsigned char>(c) >> 4];
            hex += kDigits[static_cast<unsigned char>(c) & 15];
        }
    }
    const std::optional<StatusReport> report = StatusReportPdu::Decode(hex);
    if (!report)
        return 0;
    fuzz::Require(report->reference >= 0 && report->reference <= 255, "a reference is one octet");
    fuzz::Require(report->status >= 0 && report->status <= 255, "a status is one octet");
    const bool failed = NetworkDeliveryStatus::StateOf(report->status) == DeliveryReport::State::Failed;
    fuzz::Require(failed != NetworkDeliveryStatus::ReasonOf(report->status).empty(), "a failure has a reason");
    return 0;
}
