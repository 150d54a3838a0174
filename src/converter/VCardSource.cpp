#include "converter/ConverterSources.h"

#include "common/Cp1252.h"
#include "common/StringTable.h"
#include "converter/ConverterTexts.h"
#include "converter/ImportedText.h"
#include "converter/VCardReader.h"

#include <optional>

namespace quillon {

namespace {

// Text values: 2.1 has no escapes but the semicolons of structured values.
std::string textOf(const VCardReader::Card& card, std::string_view value)
{
    if (card.version == "2.1") {
        std::string out;
        for (size_t i = 0; i < value.size(); ++i) {
            if (value[i] == '\\' && i + 1 < value.size() && value[i + 1] == ';')
                ++i;
            out.push_back(value[i]);
        }
        return out;
    }
    return VCardReader::Unescape(value);
}

std::string component(const VCardReader::Card& card, const VCardReader::Property* property, size_t index)
{
    if (!property)
        return {};
    const std::vector<std::string> parts = VCardReader::Components(property->value);
    return index < parts.size() ? textOf(card, parts[index]) : std::string();
}

// The first mobile number, else the first number of any kind.
const VCardReader::Property* phoneOf(const VCardReader::Card& card)
{
    const VCardReader::Property* first = nullptr;
    for (const VCardReader::Property& property : card.properties) {
        if (property.name != "TEL")
            continue;
        if (property.HasType("CELL") || property.HasType("MOBILE"))
            return &property;
        if (!first)
            first = &property;
    }
    return first;
}

bool allDigits(std::string_view text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// YYYY-MM-DD or YYYYMMDD, a time after "T" ignored; a date without its year ("--MMDD") is none.
std::optional<OleDate> birthDateOf(std::string_view text)
{
    if (text.starts_with("--"))
        return std::nullopt;
    if (const size_t t = text.find('T'); t != std::string_view::npos)
        text = text.substr(0, t);
    std::string digits;
    if (text.size() == 10 && text[4] == '-' && text[7] == '-')
        digits =
            std::string(text.substr(0, 4)) + std::string(text.substr(5, 2)) + std::string(text.substr(8, 2));
    else
        digits = std::string(text);
    if (digits.size() != 8 || !allDigits(digits))
        return std::nullopt;
    const OleDate date = OleDate::fromParts(std::stoi(digits.substr(0, 4)), std::stoi(digits.substr(4, 2)),
                                            std::stoi(digits.substr(6, 2)));
    if (!date.isValid())
        return std::nullopt;
    return date;
}

Contact contactOf(const VCardReader::Card& card, VCardSource::Description description)
{
    Contact contact;
    const VCardReader::Property* n = card.Find("N");
    contact.nome = component(card, n, 1);
    contact.cognome = component(card, n, 0);
    if (contact.nome.empty() && contact.cognome.empty()) {
        if (const VCardReader::Property* fn = card.Find("FN")) {
            const std::string full = textOf(card, fn->value);
            const size_t space = full.rfind(' ');
            if (space == std::string::npos) {
                contact.nome = full;
            } else {
                contact.nome = full.substr(0, space);
                contact.cognome = full.substr(space + 1);
            }
        }
    }
    if (const VCardReader::Property* tel = phoneOf(card)) {
        std::string number = textOf(card, tel->value);
        // 4.0 writes numbers as URIs: "tel:+39-347-1234567;ext=12".
        if (number.size() >= 4 && Cp1252::equalsIgnoringCase(std::string_view(number).substr(0, 4), "tel:")) {
            number.erase(0, 4);
            if (const size_t semicolon = number.find(';'); semicolon != std::string::npos)
                number.erase(semicolon);
        }
        contact.ParseNumber(number);
    }
    if (const VCardReader::Property* email = card.Find("EMAIL"))
        contact.email = textOf(card, email->value);
    if (const VCardReader::Property* bday = card.Find("BDAY")) {
        if (const std::optional<OleDate> date = birthDateOf(bday->value))
            contact.dataNascita = *date;
    }
    if (description == VCardSource::Description::Note) {
        if (const VCardReader::Property* note = card.Find("NOTE"))
            contact.descrizione = textOf(card, note->value);
    } else {
        contact.descrizione = component(card, card.Find("ORG"), 0);
    }
    return contact;
}

} // namespace

ConversionResult VCardSource::Read(const std::string& path, Description description)
{
    std::string bytes;
    std::string error;
    if (!ImportedText::ReadFile(path, bytes, error))
        return ConversionResult::Failed(std::move(error));
    ConversionResult result;
    for (const VCardReader::Card& card : VCardReader::Parse(bytes))
        result.contacts.push_back(contactOf(card, description));
    result.ok = true;
    return result;
}

} // namespace quillon
