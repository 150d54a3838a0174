#include "shell/CommandLine.h"

#include <algorithm>

namespace quillon {

namespace {

char lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c;
}

} // namespace

CommandLine::CommandLine(std::string_view line)
{
    std::string folded(line);
    std::transform(folded.begin(), folded.end(), folded.begin(), lower);

    m_multiUser = folded.find("-m") != std::string::npos;

    const size_t u = folded.find("-u");
    // "-u" at the very end, or followed only by its separator, names nobody.
    if (u != std::string::npos && u + 3 < line.size()) {
        const size_t start = u + 3;
        const size_t end = std::min(line.find(' ', start), line.size());
        if (end > start)
            m_userName = std::string(line.substr(start, end - start));
    }
}

CommandLine CommandLine::FromArguments(const std::vector<std::string>& arguments)
{
    std::string line;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (i > 0)
            line += ' ';
        line += arguments[i];
    }
    return CommandLine(line);
}

std::optional<std::string> CommandLine::InformationFor(const std::vector<std::string>& arguments,
                                                       std::string_view version)
{
    const auto given = [&arguments](std::string_view a) {
        return std::find(arguments.begin(), arguments.end(), a) != arguments.end();
    };
    if (given("--version"))
        return "quillon " + std::string(version) + "\n";
    if (!given("--help") && !given("-h"))
        return std::nullopt;
    return "Uso: quillon [--tray] [-m] [-u UTENTE]\n"
           "Invia SMS dal computer attraverso il gateway web dell'operatore.\n"
           "\n"
           "  --tray        avvia nascosto, con la sola icona nell'area di notifica\n"
           "  -m            mostra sempre la scelta del profilo utente\n"
           "  -u UTENTE     avvia con il profilo indicato\n"
           "  --version     mostra nome e versione\n"
           "  -h, --help    mostra questo aiuto\n"
           "\n"
           "Una sola copia gira per ogni utente: un secondo avvio porta in primo piano la prima.\n"
           "Nel programma, F1 apre la guida; \"man quillon\" descrive file e cartelle.\n";
}

} // namespace quillon
