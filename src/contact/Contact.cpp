#include "contact/Contact.h"

#include "common/ArchiveReader.h"
#include "common/ArchiveWriter.h"
#include "common/Cp1252.h"

namespace quillon {

namespace {

// Leading decimal digits of a slice of the birth-date text; whatever else ends the number.
int leadingNumber(const std::string& text, size_t from, size_t count)
{
    int value = 0;
    for (size_t i = from; i < text.size() && i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
    }
    return value;
}

} // namespace

void Contact::Write(ArchiveWriter& ar) const
{
    ar.writeString(nome);
    ar.writeString(cognome);
    ar.writeString(descrizione);
    ar.writeString(intpref);
    ar.writeString(oppref);
    ar.writeString(numero);
    ar.writeString(email);
    // The old seconds form of the birth date is never written again.
    ar.writeU32(0);
    ar.writeString(dataNascita.value == 0.0 ? dataNascitaTesto : dataNascita.format("%d%m%Y"));
    ar.writeU32(ordine);
}

bool Contact::Skip(ArchiveReader& ar)
{
    bool wide = false;
    for (int i = 0; i < 7; ++i) // names, description, the three parts of the number, email
        ar.skipString(wide);
    ar.readI32(); // birthday of the old layout
    ar.skipString(wide);
    ar.readU32(); // order of the parts
    return ar.ok();
}

bool Contact::Read(ArchiveReader& ar)
{
    std::string newNome = ar.readString();
    std::string newCognome = ar.readString();
    std::string newDescrizione = ar.readString();
    std::string newIntpref = ar.readString();
    std::string newOppref = ar.readString();
    std::string newNumero = ar.readString();
    std::string newEmail = ar.readString();
    const int32_t oldBirthSeconds = ar.readI32();
    const std::string birthText = ar.readString();
    const uint32_t newOrdine = ar.readU32();
    if (!ar.ok())
        return false;

    nome = std::move(newNome);
    cognome = std::move(newCognome);
    descrizione = std::move(newDescrizione);
    intpref = std::move(newIntpref);
    oppref = std::move(newOppref);
    numero = std::move(newNumero);
    email = std::move(newEmail);
    ordine = newOrdine;
    if (!birthText.empty()) {
        // ddmmyyyy; a short or damaged text gives an invalid date, never a made-up one.
        dataNascita = OleDate::fromParts(leadingNumber(birthText, 4, 4), leadingNumber(birthText, 2, 2),
                                         leadingNumber(birthText, 0, 2));
    } else if (oldBirthSeconds != 0) {
        dataNascita = OleDate::fromUnixLocal(oldBirthSeconds);
    }
    dataNascitaTesto.clear();
    return true;
}

void Contact::Clear()
{
    cognome.clear();
    email.clear();
    dataNascitaTesto.clear();
    dataNascita = OleDate::null();
    MobileNumber::Clear();
}

void Contact::AssignFrom(const MobileNumber& number)
{
    Clear();
    numero = number.numero;
    intpref = number.intpref;
    oppref = number.oppref;
    nome = number.nome;
    descrizione = number.descrizione;
    ordine = number.ordine;
}

bool Contact::WriteAsText(std::string& out, int mode) const
{
    char separator;
    switch (mode) {
    case TabHeader:
        out += "Nome\tCognome\tDescrizione\tPrefisso Internazionale\tPrefisso Operatore\tNumero\tE-mail\t"
               "Data di Nascita";
        return true;
    case CommaHeader:
        out += "Nome,Cognome,Descrizione,Prefisso Internazionale,Prefisso Operatore,Numero,E-mail,"
               "Data di Nascita";
        return true;
    case TabRow:
        separator = '\t';
        break;
    case CommaRow:
        separator = ',';
        break;
    default:
        return false;
    }
    // Fields go out as they are, unquoted: a separator inside a field breaks the row.
    for (const std::string* field : {&nome, &cognome, &descrizione, &intpref, &oppref, &numero, &email}) {
        out += *field;
        out += separator;
    }
    out += dataNascita.format("%d-%m-%Y");
    return true;
}

std::string Contact::GetShortText() const
{
    // One allocation: lists of every contact are rebuilt from these texts after each change.
    std::string text;
    text.reserve(nome.size() + cognome.size() + descrizione.size() + 4);
    text += nome;
    if (!cognome.empty()) {
        text += ' ';
        text += cognome;
    }
    if (!descrizione.empty()) {
        text += " (";
        text += descrizione;
        text += ')';
    }
    return text;
}

std::string Contact::GetDisplayText() const
{
    return GetShortText() + ", +" + intpref + "-" + oppref + "-" + numero;
}

bool Contact::IsSameContact(const Contact& other) const
{
    return intpref == other.intpref && numero == other.numero && oppref == other.oppref &&
           Cp1252::equalsIgnoringCase(nome, other.nome);
}

bool Contact::IsSameNumber(const Contact& other) const
{
    return Cp1252::equalsIgnoringCase(intpref, other.intpref) &&
           Cp1252::equalsIgnoringCase(numero, other.numero) &&
           Cp1252::equalsIgnoringCase(oppref, other.oppref);
}

} // namespace quillon
