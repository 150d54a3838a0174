#pragma once

#include "converter/ConversionResult.h"
#include "converter/FieldMapping.h"

#include <string>
#include <vector>

namespace quillon {

class Dispatch;

// Filling contacts from rows of fields: the mapped columns into name, surname, description and e-mail
// as they are, the number through ParseNumber, the birth date as a date (day/month/year as Italians
// write it, or year-month-day). A row with no more fields than the largest mapped column does not match.
class ContactRows
{
public:
    static bool Fill(const std::vector<std::string>& fields, const FieldMapping& mapping, Contact& contact);
};

// A CSV file: its column names and example values for the mapping, then its contacts.
class CsvSource
{
public:
    struct Preview
    {
        std::vector<std::string> columns;  // the first line's fields
        std::vector<std::string> examples; // the second line's with a header, else the first's
    };
    static Preview PreviewOf(const std::vector<std::string>& lines, const std::string& delimiter,
                             bool header);
    // Fails with "Campi non corrispondenti alle impostazioni" at the first row that does not match.
    static ConversionResult Read(const std::vector<std::string>& lines, const std::string& delimiter,
                                 bool header, const FieldMapping& mapping);
};

// Nokia Data Suite exports (1.0 and 3.0 alike): ";", two lines skipped, fixed columns.
class NokiaSource
{
public:
    static ConversionResult Read(const std::string& path);
};

// OmniSMS 3's contacts.ini: a section per group ("{-none-}" for none), name=number entries.
class OmniSmsSource
{
public:
    static ConversionResult Read(const std::string& path);
};

// vCard files (2.1, 3.0, 4.0), any number of cards.
class VCardSource
{
public:
    enum class Description { Note, Organisation };
    static ConversionResult Read(const std::string& path, Description description);
};

// Outlook's contacts folder through its automation object.
class OutlookSource
{
public:
    // Which property becomes the description (the page's choice, in its order).
    enum class Description { NickName, Title, HomeAddress, CompanyName };
    // Creates "Outlook.Application" through the platform; on Linux that fails with 0x80040154.
    static ConversionResult Read(Description description);
    // The walk over the contacts folder of an application object already made.
    static ConversionResult ReadFrom(Dispatch& application, Description description);
};

} // namespace quillon
