// quillon-send: hands one message over to the running Quillon of this user and exits with its answer.
#include "common/Cp1252.h"
#include "common/ProgramVersion.h"
#include "delivery/web/GatewayRoute.h"
#include "platform/HandOverBlock.h"
#include "platform/InstanceChannel.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

using namespace quillon;

namespace {

// Exit statuses that calling scripts rely on, also listed in kHelp; change both together. kQueued
// is returned for --help and --version too, where nothing is queued.
constexpr int kQueued = 0;
constexpr int kRefused = 1;
constexpr int kNotRunning = 2;
constexpr int kUsage = 3;

// The %s is filled in by a string replacement in main, not by printf, and only its first
// occurrence is replaced.
const char* const kHelp =
    "Usage: quillon-send [options] INTPREF OPPREF NUMBER [TEXT]\n"
    "\n"
    "Hands one message over to the Quillon program running for this user, which queues it\n"
    "with the header, signature and sender of its compose page.\n"
    "\n"
    "  INTPREF   international prefix of the recipient, e.g. 39\n"
    "  OPPREF    operator prefix, e.g. 347\n"
    "  NUMBER    subscriber number, e.g. 1234567\n"
    "  TEXT      the message; when it is missing or \"-\", it is read from standard input\n"
    "            (one final line break is dropped)\n"
    "\n"
    "Options:\n"
    "  --provider NAME   gateway provider to use (default: %s)\n"
    "  --socket PATH     the program's hand-over socket (default: this user's)\n"
    "  --timeout MS      how long to wait for the answer (default: 5000)\n"
    "  --version         the program's name and version\n"
    "  -h, --help        this text\n"
    "\n"
    "Exit status: 0 the message was queued, 1 the program refused it (or did not answer),\n"
    "2 no copy of the program is running, 3 wrong usage.\n";

// Returns the status so that main can report and leave in one statement.
int usage(const std::string& error)
{
    std::cerr << "quillon-send: " << error << "\nTry 'quillon-send --help'.\n";
    return kUsage;
}

// True for an empty text as well, so main tests NUMBER for emptiness separately, while empty
// prefixes pass. Only 0 to 9 count; digits of other scripts are refused.
bool allDigits(const QString& text)
{
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// The program speaks Windows-1252; the terminal speaks the locale's encoding.
std::string toCp1252(const QString& text)
{
    // QString holds UTF-16 and char16_t has the same width, so the view reads the string's own
    // units without a copy. It is valid only as long as text is, which covers this call.
    return Cp1252::fromUtf16(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                 static_cast<size_t>(text.size())));
}

} // namespace

// Arguments are sorted into options and positionals, checked, and packed into a HandOverBlock
// whose encoded bytes go to the running program; its answer becomes the exit status. All usage
// checks come before the sending, so wrong input never reaches the program.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    // Drops the program's own name.
    args.removeFirst();

    QString provider = QString::fromLatin1(GatewayRoute::kName);
    QString socket;
    int timeoutMs = InstanceChannel::kDefaultTimeoutMs;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            std::string help = kHelp;
            // kHelp must keep its %s: without it find gives npos and replace throws.
            help.replace(help.find("%s"), 2, GatewayRoute::kName);
            std::cout << help;
            return kQueued;
        }
        if (arg == QLatin1String("--version")) {
            std::cout << "quillon-send " << ProgramVersion::Number() << "\n";
            return kQueued;
        }
        if (arg == QLatin1String("--provider") || arg == QLatin1String("--socket") ||
            arg == QLatin1String("--timeout")) {
            if (i + 1 >= args.size())
                return usage(arg.toStdString() + " needs a value");
            // Moves i to the value, while arg still refers to the option's name, which the tests
            // below need.
            const QString value = args[++i];
            if (arg == QLatin1String("--provider")) {
                provider = value;
            } else if (arg == QLatin1String("--socket")) {
                socket = value;
            } else {
                bool ok = false;
                timeoutMs = value.toInt(&ok);
                // "5s" fails the conversion, "0" and "-1" fail the range.
                if (!ok || timeoutMs <= 0)
                    return usage("--timeout needs a positive number of milliseconds");
            }
        } else if (arg == QLatin1String("--")) {
            // Everything after "--" is positional, so a message may itself begin with dashes: 39
            // 347 1234567 -- --ciao.
            positional += args.mid(i + 1);
            break;
        } else if (arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            // Only two dashes make an unknown option. A single "-" has to get through as TEXT, and
            // so does a message such as "-5 gradi".
            return usage("unknown option " + arg.toStdString());
        } else {
            positional += arg;
        }
    }
    // A message of several words without quotes arrives as several arguments and is stopped here.
    if (positional.size() < 3 || positional.size() > 4)
        return usage("expected INTPREF OPPREF NUMBER [TEXT]");
    for (int i = 0; i < 3; ++i) {
        if (!allDigits(positional[i]))
            return usage("INTPREF, OPPREF and NUMBER are digits only: '" + positional[i].toStdString() + "'");
    }
    if (positional[2].isEmpty())
        return usage("NUMBER is empty");

    QString text;
    // An explicit empty TEXT ("") is taken as given; only a missing one or "-" reads standard
    // input, up to its end.
    if (positional.size() == 4 && positional[3] != QLatin1String("-")) {
        text = positional[3];
    } else {
        const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
        text = QString::fromLocal8Bit(input);
        // The longer ending is tested first, since "\r\n" also ends with "\n" and would otherwise
        // leave its "\r" behind. Just one break goes: "Ciao\n\n" keeps the first.
        if (text.endsWith(QLatin1String("\r\n")))
            text.chop(2);
        else if (text.endsWith(QLatin1Char('\n')))
            text.chop(1);
    }

    HandOverBlock block;
    block.intpref = toCp1252(positional[0]);
    block.oppref = toCp1252(positional[1]);
    block.numero = toCp1252(positional[2]);
    block.text = toCp1252(text);
    block.provider = toCp1252(provider);
    // Command-line arguments cannot contain a zero byte, but text from standard input can, and
    // then there is no encoded block to send.
    const std::optional<std::string> bytes = block.Encode();
    if (!bytes)
        return usage("the text and the provider cannot hold a zero byte");
    // The limit applies to the whole encoded block, prefixes and provider included, so the longest
    // possible text varies with them.
    if (bytes->size() > InstanceChannel::kMaxData)
        return usage("the message is too long");

    const QString name = socket.isEmpty() ? InstanceChannel::ServerName() : socket;
    // The size is passed along because QByteArray would otherwise stop at the first zero byte.
    const InstanceChannel::Answer answer = InstanceChannel::SendHandOver(
        name, HandOverBlock::kMessageKind, QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())),
        timeoutMs);
    // A timeout has no case of its own here: the help text counts a missing answer as refused.
    // NotRunning leaves the switch for the message below.
    switch (answer) {
    case InstanceChannel::Answer::Accepted:
        return kQueued;
    case InstanceChannel::Answer::Refused:
        std::cerr << "quillon-send: the message was not queued\n";
        return kRefused;
    case InstanceChannel::Answer::NotRunning:
        break;
    }
    std::cerr << "quillon-send: Quillon is not running\n";
    return kNotRunning;
}
