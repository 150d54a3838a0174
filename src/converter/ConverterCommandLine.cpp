/*
 * Runs the converter without a window: Run parses the arguments into Options, then convert checks
 * them, reads one source into contacts, puts these in a PhoneBook and writes it to the output
 * file. What goes wrong travels back as a Failure with its text and exit code, and Run prints it,
 * so the first failure ends the work. Arguments stay UTF-8 in Options; model turns them into
 * Windows-1252 where they enter a message, the delimiter or the password, and Run turns finished
 * messages back into UTF-8 for the streams.
 */
#include "converter/ConverterCommandLine.h"

#include "common/Cp1252.h"
#include "common/MessageBox.h"
#include "common/ProgramVersion.h"
#include "common/StringTable.h"
#include "converter/ConverterSources.h"
#include "converter/ConverterTexts.h"
#include "converter/ConverterWindowTexts.h"
#include "converter/DelimitedText.h"
#include "converter/ImportedText.h"
#include "phonebook/PhoneBook.h"
#include "phonebook/PhoneBookFile.h"
#include "phonebook/PhoneBookTexts.h"

#include <algorithm>
#include <map>
#include <optional>
#include <ostream>
#include <variant>

namespace quillon {

namespace {

using namespace ConverterTexts;

// A failure to report: the text (Windows-1252) and the exit code.
struct Failure
{
    std::string message;
    int code;
};

// Values are kept as typed, under the option's name with its dashes; an option given twice keeps
// its last value.
struct Options
{
    std::map<std::string, std::string> values; // option -> value
    bool header = false;
    bool help = false;
    bool version = false;
};

// Filenames and values on the command line are UTF-8; the model's texts are Windows-1252.
std::string model(const std::string& utf8)
{
    return ImportedText::ToWindows1252(utf8);
}

// Wrong use of the options, with kUsage as exit code; kFailed stands for failures met while
// reading or saving.
Failure usage(int id, std::initializer_list<std::string_view> values = {})
{
    return {StringTable::filled(id, values), ConverterCommandLine::kUsage};
}

// Accepts both "--csv=file" and "--csv file". It checks names and the presence of values; which
// options belong together is left to convert and readSource.
std::optional<Failure> parse(const std::vector<std::string>& args, Options& options)
{
    static const char* const kWithValue[] = {"--csv",    "--nokia",         "--omnisms",
                                             "--vcard",  "--delimiter",     "--map",
                                             "--output", "--password-file", "--description"};
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> value;
        // The split is at the first equals sign, so the value may hold more of them:
        // "--map=nome=0,numero=2" gives "--map" and "nome=0,numero=2".
        if (const size_t equals = name.find('='); name.starts_with("--") && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name.erase(equals);
        }
        if (name == "--help" || name == "-h") {
            options.help = true;
            continue;
        }
        if (name == "--version") {
            options.version = true;
            continue;
        }
        if (name == "--header") {
            options.header = true;
            continue;
        }
        if (std::find(std::begin(kWithValue), std::end(kWithValue), name) == std::end(kWithValue))
            return usage(kUnknownOption, {model(args[i])});
        // Empty text after an equals sign counts as a value, so "--output=" does not swallow the
        // next argument. Without an equals sign the next argument is taken as it stands, even when
        // it begins with dashes.
        if (!value) {
            if (i + 1 >= args.size())
                return usage(kMissingValue, {name});
            value = args[++i];
        }
        options.values[name] = *value;
    }
    return std::nullopt;
}

// Reads a list such as "nome=0,numero=2" into column numbers counted from zero; one malformed item
// refuses the whole list. A field named twice keeps its last column.
std::optional<FieldMapping> mappingOf(const std::string& text)
{
    static const std::pair<const char*, FieldMapping::Field> kFields[] = {
        {"nome", FieldMapping::kNome},
        {"cognome", FieldMapping::kCognome},
        {"descrizione", FieldMapping::kDescrizione},
        {"numero", FieldMapping::kNumero},
        {"email", FieldMapping::kEmail},
        {"nascita", FieldMapping::kNascita},
    };
    FieldMapping mapping;
    size_t start = 0;
    // The end of the text is included, so an empty text or a trailing comma yields an empty item,
    // which is refused for lack of an equals sign.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        const size_t equals = item.find('=');
        if (equals == std::string::npos)
            return std::nullopt;
        const std::string name = item.substr(0, equals);
        const std::string column = item.substr(equals + 1);
        // At most six digits, and nothing but digits, keep std::stoi below from throwing on
        // overflow or on text without a number.
        if (column.empty() || column.size() > 6 ||
            column.find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        const auto field = std::find_if(std::begin(kFields), std::end(kFields),
                                        [&](const auto& known) { return name == known.first; });
        if (field == std::end(kFields))
            return std::nullopt;
        mapping.column[field->second] = std::stoi(column);
    }
    return mapping;
}

std::string delimiterOf(const std::string& text)
{
    if (text == "tab")
        return "\t";
    if (text == "comma")
        return ",";
    if (text == "semicolon")
        return ";";
    return text;
}

// The first line of the password file.
std::optional<Failure> readPassword(const std::string& path, std::string& password)
{
    std::string bytes;
    std::string error;
    if (!ImportedText::ReadFile(path, bytes, error))
        return Failure{std::move(error), ConverterCommandLine::kFailed};
    password = bytes.substr(0, bytes.find('\n'));
    if (!password.empty() && password.back() == '\r')
        password.pop_back();
    password = model(password);
    // An empty password must stop here, because convert takes one as the sign to save without
    // protection.
    if (password.empty())
        return Failure{StringTable::filled(kEmptyPasswordFile, {model(path)}), ConverterCommandLine::kFailed};
    return std::nullopt;
}

// Keeps the phonebook writer's message box off the terminal: the command line reports the failure itself.
class SilentMessageBox : public MessageBox
{
public:
    // install hands back the box it replaces and the destructor puts that one back, so the
    // replacement lasts as long as this object's scope.
    SilentMessageBox() : m_previous(MessageBox::install(this)) {}
    ~SilentMessageBox() override { MessageBox::install(m_previous); }
    Answer show(const std::string&, const std::string&, Icon, Buttons) override { return Answer::Ok; }

private:
    MessageBox* m_previous;
};

// Relies on convert having counted exactly one source: with several, the order of the tests would
// choose, and with none at() would throw.
std::variant<ConversionResult, Failure> readSource(const Options& options)
{
    const auto& v = options.values;
    if (const auto csv = v.find("--csv"); csv != v.end()) {
        const auto map = v.find("--map");
        if (map == v.end())
            return usage(kCsvNeedsMapping);
        const std::optional<FieldMapping> mapping = mappingOf(map->second);
        if (!mapping)
            return usage(kBadMapping, {model(map->second)});
        const auto given = v.find("--delimiter");
        const std::string delimiter = given == v.end() ? std::string(",") : model(delimiterOf(given->second));
        if (delimiter.empty())
            return usage(kMissingDelimiter);
        std::string error;
        const auto lines = DelimitedText::ReadLines(csv->second, delimiter, error);
        if (!lines)
            return ConversionResult::Failed(error);
        return CsvSource::Read(*lines, delimiter, options.header, *mapping);
    }
    if (const auto vcard = v.find("--vcard"); vcard != v.end()) {
        VCardSource::Description description = VCardSource::Description::Note;
        if (const auto chosen = v.find("--description"); chosen != v.end()) {
            if (chosen->second == "org")
                description = VCardSource::Description::Organisation;
            else if (chosen->second != "note")
                return usage(kBadDescription, {model(chosen->second)});
        }
        return VCardSource::Read(vcard->second, description);
    }
    if (const auto nokia = v.find("--nokia"); nokia != v.end())
        return NokiaSource::Read(nokia->second);
    const std::string& omnisms = v.at("--omnisms");
    ConversionResult result = OmniSmsSource::Read(omnisms);
    // A failure without a message would print a bare program name, so it gets one that names the
    // source.
    if (!result.ok && result.message.empty())
        result.message = StringTable::filled(kNoContacts, {model(omnisms)});
    return result;
}

// Settles source, target and format before it opens a file. The output is written last, once at
// least one contact was read, so a failed read leaves an existing target as it was.
std::optional<Failure> convert(const Options& options, int& written)
{
    const auto& v = options.values;
    int sources = 0;
    std::string source;
    for (const char* option : {"--csv", "--nokia", "--omnisms", "--vcard"}) {
        if (const auto given = v.find(option); given != v.end()) {
            // The map holds each option once, so "--csv a --csv b" counts as one source, b; two
            // different source options make two and are refused.
            ++sources;
            source = given->second;
        }
    }
    if (sources != 1)
        return usage(kOneSource);
    const auto output = v.find("--output");
    if (output == v.end() || output->second.empty())
        return usage(kMissingOutput);
    const std::string& target = output->second;
    const PhoneBookFile::NameFormat format = PhoneBookFile::FormatOfName(target);
    if (format == PhoneBookFile::NameFormat::Unknown)
        return Failure{StringTable::text(PhoneBookTexts::kUnknownFormat) + " " +
                           StringTable::text(kKnownOutputFormats),
                       ConverterCommandLine::kUsage};
    std::string password;
    if (const auto passwordFile = v.find("--password-file"); passwordFile != v.end()) {
        if (format != PhoneBookFile::NameFormat::Quillon)
            return usage(kNoPasswordForFormat);
        if (std::optional<Failure> failure = readPassword(passwordFile->second, password))
            return failure;
    }

    std::variant<ConversionResult, Failure> read = readSource(options);
    if (Failure* failure = std::get_if<Failure>(&read))
        return *failure;
    ConversionResult& result = std::get<ConversionResult>(read);
    if (!result.ok)
        return Failure{result.message, ConverterCommandLine::kFailed};
    if (result.contacts.empty())
        return Failure{StringTable::filled(kNoContacts, {model(source)}), ConverterCommandLine::kFailed};

    // Counted before the contacts are moved into the book, since the list's content is not to be
    // relied on afterwards.
    written = static_cast<int>(result.contacts.size());
    PhoneBook book;
    book.AppendContacts(std::move(result.contacts));
    int saved;
    if (format == PhoneBookFile::NameFormat::Quillon) {
        SilentMessageBox silent;
        saved =
            book.Write(target, password.empty() ? PhoneBookFile::Plain : PhoneBookFile::Protected, password);
    } else {
        saved = book.ExportOld(target, PhoneBookFile::ExtensionOf(target));
    }
    if (saved != PhoneBookFile::kOk)
        return Failure{StringTable::filled(kCannotSave, {model(target)}), ConverterCommandLine::kFailed};
    return std::nullopt;
}

} // namespace

int ConverterCommandLine::Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    if (args.empty())
        return kNoArguments;
    Options options;
    // Parsing comes first, so an unknown option is an error even beside --help; --help in turn
    // wins over --version, and both skip the conversion.
    if (std::optional<Failure> failure = parse(args, options)) {
        err << "quillport: " << Cp1252::toUtf8(failure->message) << "\n";
        return failure->code;
    }
    if (options.help) {
        out << Cp1252::toUtf8(StringTable::text(kHelpText)) << "\n";
        return kSuccess;
    }
    if (options.version) {
        // The converter's window carries a version of its own: both are named.
        out << "quillport " << ProgramVersion::Number() << " ("
            << Cp1252::toUtf8(StringTable::text(ConverterWindowTexts::kCaptionWindow)) << ")\n";
        return kSuccess;
    }
    int written = 0;
    if (std::optional<Failure> failure = convert(options, written)) {
        err << "quillport: " << Cp1252::toUtf8(failure->message) << "\n";
        return failure->code;
    }
    // The closing report goes to err like the failures, which keeps out for the help and version
    // texts. at() finds --output because convert does not succeed without it.
    err << "quillport: "
        << Cp1252::toUtf8(StringTable::filled(
               kConverted, {std::to_string(written), model(options.values.at("--output"))}))
        << "\n";
    return kSuccess;
}

} // namespace quillon
