/*
 * Reads the contacts folder of a running or newly started Outlook through its automation object.
 * Read creates the application object and ReadFrom walks from it to the MAPI namespace, the
 * contacts folder and its items, turning each item into a Contact. Each step needs the object from
 * the step before, so a missing one ends the read with an empty reason. Texts arrive as UTF-8 and
 * are stored as Windows-1252.
 */
#include "converter/ConverterSources.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "converter/ConverterTexts.h"
#include "platform/Dispatch.h"

#include <cstdio>

namespace quillon {

namespace {

// Outlook's dispatch identifiers.
constexpr int32_t kGetNamespace = 0x0110;
constexpr int32_t kLogon = 0x2105;
constexpr int32_t kGetDefaultFolder = 0x210B;
constexpr int32_t kItems = 0x3100;
constexpr int32_t kGetFirst = 0x0056;
constexpr int32_t kGetNext = 0x0057;
constexpr int32_t kFirstName = 0x3A06;
constexpr int32_t kLastName = 0x3A11;
constexpr int32_t kEmail1Address = 0x8083;
constexpr int32_t kMobileTelephoneNumber = 0x3A1C;
constexpr int32_t kBirthday = 0x3A42;
constexpr int32_t kNickName = 0x3A4F;
constexpr int32_t kTitle = 0x3A45;
constexpr int32_t kHomeAddress = 0x801A;
constexpr int32_t kCompanyName = 0x3A16;
constexpr int64_t kContactsFolder = 10;
// The date Outlook keeps in a birthday that was never set (1 January 4501).
constexpr double kNoBirthday = 949998.0;

// A property that holds something other than text, or nothing, gives an empty string, so an
// incomplete contact is still read.
std::string textOf(Dispatch& item, int32_t property)
{
    const Dispatch::Value value = item.Get(property);
    if (const auto* text = std::get_if<std::string>(&value))
        return Cp1252::fromUtf8(*text);
    return {};
}

int32_t descriptionProperty(OutlookSource::Description description)
{
    switch (description) {
    case OutlookSource::Description::NickName:
        return kNickName;
    case OutlookSource::Description::Title:
        return kTitle;
    case OutlookSource::Description::HomeAddress:
        return kHomeAddress;
    case OutlookSource::Description::CompanyName:
        return kCompanyName;
    }
    // Reached only by a value outside the enumerators, such as a cast of -1, which QButtonGroup
    // gives when no button is checked; the nickname is used then.
    return kNickName;
}

} // namespace

ConversionResult OutlookSource::Read(Description description)
{
    uint32_t error = 0;
    const std::shared_ptr<Dispatch> application = Dispatch::Create("Outlook.Application", error);
    if (!application) {
        // The error is shown as eight hexadecimal digits, padded with zeros: 5 becomes "00000005".
        // Eight digits and the terminator fit in the 16 characters, and the cast matches the %lx
        // format.
        char code[16];
        std::snprintf(code, sizeof code, "%08lx", static_cast<unsigned long>(error));
        return ConversionResult::Failed(StringTable::filled(ConverterTexts::kCreateDispatchFailed, {code}));
    }
    return ReadFrom(*application, description);
}

// Works on whichever application object it is given, provided that it answers the identifiers
// above. Contacts are returned only after the whole folder has been walked.
ConversionResult OutlookSource::ReadFrom(Dispatch& application, Description description)
{
    const std::shared_ptr<Dispatch> mapi =
        Dispatch::ObjectOf(application.Invoke(kGetNamespace, {std::string("MAPI")}));
    if (!mapi)
        return ConversionResult::Failed({});
    // The logon comes before the folder is asked for. Its result is not examined; if no folder can
    // be had, the check below ends the read.
    mapi->Invoke(kLogon, {Dispatch::Value(), Dispatch::Value(), Dispatch::Value(), Dispatch::Value()});
    const std::shared_ptr<Dispatch> folder =
        Dispatch::ObjectOf(mapi->Invoke(kGetDefaultFolder, {kContactsFolder}));
    if (!folder)
        return ConversionResult::Failed({});
    const std::shared_ptr<Dispatch> items = Dispatch::ObjectOf(folder->Get(kItems));
    if (!items)
        return ConversionResult::Failed({});

    ConversionResult result;
    const int32_t describedBy = descriptionProperty(description);
    // GetFirst and GetNext must go to the same items object, because that object keeps the
    // position in the folder. The loop ends when no further object comes back, so an empty folder
    // gives a success with no contacts.
    for (std::shared_ptr<Dispatch> item = Dispatch::ObjectOf(items->Invoke(kGetFirst, {})); item;
         item = Dispatch::ObjectOf(items->Invoke(kGetNext, {}))) {
        Contact contact;
        contact.Clear();
        contact.nome = textOf(*item, kFirstName);
        contact.cognome = textOf(*item, kLastName);
        contact.email = textOf(*item, kEmail1Address);
        std::string number = textOf(*item, kMobileTelephoneNumber);
        contact.ParseNumber(number);
        // The birthday is taken only when the value is a date and not the unset marker. Comparing
        // doubles exactly works because the marker is a whole number of days, which a double holds
        // exactly.
        const Dispatch::Value birthday = item->Get(kBirthday);
        if (const auto* date = std::get_if<Dispatch::Date>(&birthday); date && date->value != kNoBirthday)
            contact.dataNascita = OleDate{date->value, OleDate::Status::Valid};
        contact.descrizione = textOf(*item, describedBy);
        result.contacts.push_back(std::move(contact));
    }
    result.ok = true;
    return result;
}

} // namespace quillon
