// A web service's description file, and the answers of the service it describes: a description that is
// taken always builds requests whose JSON body is JSON and whose header lines stay single lines, whatever
// the message holds; any answer reads without harm.
#include "FuzzSupport.h"

#include "delivery/web/WebServiceAnswer.h"
#include "delivery/web/WebServiceDescriptionReader.h"
#include "delivery/web/WebServiceRequest.h"
#include "message/SmsRecord.h"

#include <QJsonDocument>

using namespace quillon;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const fuzz::Input input(data, size);
    // The description, then (after a NUL) the bytes that stand for the message's text and the answer.
    const size_t split = input.rest.find('\0');
    const std::string_view file = input.rest.substr(0, split);
    const std::string_view rest = split == std::string_view::npos ? std::string_view() : input.rest.substr(split + 1);
    const auto result = WebServiceDescriptionReader::Read(file, "/fuzz/gestori/servizio.ini");
    fuzz::Require(result.description.has_value() == result.problems.empty(), "a service or its problems");
    for (const DescriptionProblem& p : result.problems)
        fuzz::Require(!p.Text().empty(), "a problem says something");
    if (!result.description)
        return 0;
    const WebServiceDescription& service = *result.description;
    fuzz::Require(!service.name.empty() && !service.host.empty(), "a service has a name and a host");

    SmsRecord sms = RequestTemplate::SampleRecord();
    sms.text = std::string(rest);
    sms.recipient.nome = std::string(rest.substr(0, rest.size() / 2));
    RequestTemplate::Values values;
    values.sms = &sms;
    values.text = sms.text;
    values.partNumber = input.mode % 3 + 1;
    values.partCount = 3;
    const WebServiceRequest request = WebServiceRequest::Build(service, values);
    if (service.body == WebServiceDescription::Body::Json) {
        QJsonParseError error;
        QJsonDocument::fromJson(QByteArray::fromStdString(request.Exchange().body), &error);
        fuzz::Require(error.error == QJsonParseError::NoError, "the JSON body is JSON");
    }
    for (const std::string& line : request.Exchange().headers)
        fuzz::Require(line.find_first_of("\r\n") == std::string::npos, "a header stays one line");
    fuzz::Require(request.Exchange().url.find_first_of(" \r\n") == std::string::npos, "the address is one word");

    const int status = 100 + (input.mode * 7) % 500;
    const WebServiceAnswer answer =
        WebServiceAnswer::Read(service, status, std::string(rest), std::string(rest.substr(0, 40)), 1700000000);
    fuzz::Require(answer.reason.find_first_of("\r\n") == std::string::npos, "a reason is one line");
    return 0;
}
