// fake-phone: a GSM phone or modem on a pseudo-terminal, answering a phonebook import and sending
// SMS from a script.
//
// Usage: fake-phone [--once] [--record FILE] SCRIPT
//   Prints "fake-phone listening on /dev/pts/N" on the first line and answers AT commands sent to
//   that device until SIGTERM or SIGINT, or until the script pulls the cable; with --once it ends
//   when the other side closes the device after at least one command. --record appends what the
//   phone takes to FILE as JSON lines.
//
// The script is a text file of lines, '#' starts a comment. The phonebook:
//   manufacturer=Nokia                     answer to AT+CGMI
//   model=6310i                            answer to AT+CGMM (and ATI)
//   baud=9600,115200                       the speeds the phone answers at (a pseudo-terminal has
//                                          none: use ignore-first to play a phone at another speed)
//   ignore-first=2                         the first 2 ATE0 get no answer at all
//   storage SM=(1-250)                     AT+CPBS="SM" selects it; AT+CPBR=? answers
//                                          +CPBR: (1-250),20,14 (or the text given after the range)
//   storage ME=error                       AT+CPBS="ME" answers +CME ERROR: 10
//   storage FD=plain-error                 AT+CPBS="FD" answers ERROR
//   entry SM=1,"3471234567",129,"Mario"    one +CPBR: line for AT+CPBR=a,b when its index is in a..b
//   unsolicited=RING                       a line sent once, before the next answer
//   silent-after=3                         a listing stops after 3 entries, with no final OK
//   echo=on                                every command is echoed before its answer, whatever
//                                          ATE0 says; echo=ate: on until ATE0, ATE1 turns it on
//                                          again (a modem's way); echo=off (default): never
//   charset=GSM                            AT+CSCS? answers +CSCS: "GSM"; names, written in UTF-8 in
//                                          the script, are sent in that set (GSM, UCS2, IRA, 8859-1;
//                                          any other as written). Without it AT+CSCS? answers ERROR
//                                          and names go as written.
//   silent=on                              the phone takes every command and answers none (a phone
//                                          switched off); answer= lines still answer
//   answer=AT+CGMI -> \r\nNokia\r\n\r\nOK\r\n
//                                          the next AT+CGMI gets exactly these bytes instead of the
//                                          phone's own answer, and does nothing else: \r, \n, \t,
//                                          \\ and \xHH stand for bytes (\x23 for '#', \x20 for a
//                                          space at either end); nothing after "->": no answer.
//                                          Several for one command answer its comings in order;
//                                          reply-delay applies to them too
// The first storage in the script is the one selected at the start.
//
// The modem (3GPP TS 27.007 / 27.005; AT, ATZ, AT+CMEE, AT+CPIN, AT+CREG, AT+CEREG, AT+COPS?,
// AT+CSQ, AT+CSCA, AT+CMGF, AT+CNMI, AT+CSMP, AT+CSMS, AT+CPMS, AT+CMGS, AT+CMGR, AT+CMGL, AT+CMGD):
//   cmee=1                                 +CME ERROR as a number (default), 0: plain ERROR,
//                                          2: in words; AT+CMEE=n changes it
//   pin=1234                               the SIM asks for PIN 1234: AT+CPIN? answers +CPIN: SIM PIN,
//                                          AT+CPIN="1234" OK, a wrong PIN +CME ERROR: 16, the third
//                                          wrong one blocks the SIM (+CPIN: SIM PUK)
//   sim=puk | sim=missing                  a blocked SIM (+CME ERROR: 12) or none (+CME ERROR: 10)
//   registration=home after 3 asks         the network state of AT+CREG?/AT+CEREG? once registered:
//   registration=roaming after 1500 ms     home (1, default), roaming (5), denied (3), searching
//                                          (2), none (0); before that "searching" (2). Counted from
//                                          the SIM being ready; "after N ms" also sends +CREG: /
//                                          +CEREG: when AT+CREG=1 or 2 asked for it
//   lte=on|off|only                        AT+CEREG? answers like AT+CREG? (on, default), ERROR (off:
//                                          a 2G modem), or alone (only: AT+CREG? says 0)
//   operator=I TIM                         +COPS: 0,0,"I TIM" once registered (default Fake Net)
//   signal=17,99                           +CSQ: 17,99 (default 20,99)
//   service-centre=+393492000200           +CSCA: "+393492000200",145 (default); none: ""
//   reference=250                          the TP-MR of the first part (then counting, 255 -> 0)
//   reply-delay=300                        every answer comes 300 ms after its command (a slow phone)
//   send-delay=2000                        the answer to each part comes 2000 ms after its Ctrl-Z
//   cancel-answer=ok|none                  ESC at the prompt answers OK (default) or nothing
//   refuse part 2=38                       the 2nd part handed over gets +CMS ERROR: 38; silent:
//                                          no answer at all. Parts count from 1 over the whole run,
//                                          refused ones included; a part is also refused with 304
//                                          when its PDU cannot be read or its length is not
//                                          AT+CMGS=<n>, and with 331 while not registered
//   report=delivered after 500 ms          the status report of every part asking for one
//                                          (TP-SRR): delivered (00), pending (20h), failed (41h),
//                                          expired (46h) or a TP-ST number (0x46, 70); "after N ms"
//                                          from the part's answer, else at once; several, comma
//                                          separated (pending after 100 ms, delivered after 900 ms);
//                                          none: no report. Default: delivered at once
//   report part 3=failed                   the same for one part
//   report-slots=20                        status reports the SIM holds (AT+CNMI <ds> 2)
//   pull-cable=after-part 2                the line closes after the answer to part 2;
//   pull-cable=during-part 2               ...after part 2 is taken, before its answer;
//   pull-cable=on AT+CSQ                   ...when a command starting with AT+CSQ comes;
//   pull-cable=after 5000 ms               ...5 s after the first command
// AT+CMGS=<n> (PDU mode) answers "> ", reads hex up to Ctrl-Z (ESC cancels), checks and decodes it and
// answers +CMGS: <mr>; in text mode (AT+CMGF=1) AT+CMGS="number" takes text up to Ctrl-Z. Status
// reports follow AT+CNMI's <ds>: 1 sends +CDS: <length> and the PDU, 2 stores them (read with
// AT+CMGR=<index>, listed with AT+CMGL, deleted with AT+CMGD) announcing +CDSI: "SR",<index>, 0
// keeps none. Other commands answer ERROR.

#include "FakePhone.h"
#include "PhoneTerminal.h"

#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

volatile std::sig_atomic_t g_stop = 0;

void onStop(int)
{
    g_stop = 1;
}

void usage()
{
    std::puts(
        "Usage: fake-phone [--once] [--record FILE] SCRIPT\n"
        "Plays a GSM phone or modem on a pseudo-terminal: prints \"fake-phone listening on DEVICE\", then\n"
        "answers the AT commands of a phonebook import and of sending SMS from SCRIPT until SIGTERM or\n"
        "SIGINT, or until the script pulls the cable.\n"
        "  --once         end when the other side closes the device after at least one command\n"
        "  --record FILE  append the parts, messages, refusals and status reports to FILE, JSON lines\n"
        "Script lines ('#' starts a comment). The phonebook:\n"
        "  manufacturer=TEXT, model=TEXT      answers to AT+CGMI and AT+CGMM\n"
        "  baud=RATE[,RATE...]                speeds it answers at (not seen on a pseudo-terminal)\n"
        "  ignore-first=N                     the first N ATE0 get no answer\n"
        "  storage XX=(first-last)[,n,t]      a phonebook; error or plain-error to refuse it\n"
        "  entry XX=INDEX,\"NUMBER\",TYPE,\"NAME\"  an entry of storage XX, listed in order\n"
        "  unsolicited=TEXT                   a line sent once before the next answer\n"
        "  silent-after=N                     a listing stops after N entries, with no OK\n"
        "  echo=on|off|ate                    echo commands back: always (a phone ignoring ATE0),\n"
        "                                     never (default), or until ATE0 / again after ATE1\n"
        "  charset=SET                        answer AT+CSCS? with SET and send the names (UTF-8\n"
        "                                     in the script) in it: GSM, UCS2, IRA, 8859-1\n"
        "  silent=on|off                      take every command, answer none (answer= lines still do)\n"
        "  answer=COMMAND -> BYTES            the next COMMAND gets exactly BYTES (\\r \\n \\t \\\\ \\xHH;\n"
        "                                     none: no answer) instead of the phone's own answer\n"
        "The modem:\n"
        "  cmee=0|1|2                         +CME ERROR plain, as a number (default), in words\n"
        "  pin=DIGITS                         the SIM asks for this PIN; 3 wrong ones: SIM PUK\n"
        "  sim=ready|puk|missing              the SIM's state at power-on\n"
        "  registration=STATE [after N asks|after N ms]\n"
        "                                     home (default), roaming, denied, searching or none,\n"
        "                                     \"searching\" until then (from the SIM being ready)\n"
        "  lte=on|off|only                    AT+CEREG? like AT+CREG?, ERROR, or alone\n"
        "  operator=NAME, signal=RSSI,BER     AT+COPS? and AT+CSQ\n"
        "  service-centre=NUMBER|none         AT+CSCA? (default +393492000200)\n"
        "  reference=N                        the TP-MR of the first part (0-255, then counting)\n"
        "  reply-delay=MS                     every answer MS ms after its command\n"
        "  send-delay=MS                      the answer to each part MS ms after its Ctrl-Z\n"
        "  cancel-answer=ok|none              what ESC at the prompt gets\n"
        "  refuse part N=CODE|silent          the Nth part handed over gets +CMS ERROR: CODE, or\n"
        "                                     no answer (bad PDU or length: 304; unregistered: 331)\n"
        "  report[ part N]=STEP[,STEP...]|none\n"
        "                                     status reports of parts asking for one; STEP is\n"
        "                                     delivered, pending, failed, expired or a TP-ST value,\n"
        "                                     with \"after N ms\" from the part's answer (default:\n"
        "                                     delivered at once); AT+CNMI <ds> 1 sends +CDS, 2 stores\n"
        "                                     them for AT+CMGR/AT+CMGL/AT+CMGD and sends +CDSI\n"
        "  report-slots=N                     status reports the SIM holds (default 20)\n"
        "  pull-cable=after-part N|during-part N|on COMMAND|after N ms\n"
        "                                     the line closes: after part N's answer, after part N\n"
        "                                     is taken but before its answer, when a command starting\n"
        "                                     so comes, or N ms after the first command\n"
        "AT+CMGS=<n> answers \"> \" and reads the PDU in hex up to Ctrl-Z (ESC cancels), then\n"
        "+CMGS: <mr>; AT+CMGF=1 and AT+CMGS=\"NUMBER\" take text instead. Other commands: ERROR.");
}

} // namespace

int main(int argc, char** argv)
{
    bool once = false;
    std::string scriptPath;
    std::string recordPath;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        }
        if (arg == "--once") {
            once = true;
        } else if (arg == "--record" && i + 1 < argc && recordPath.empty()) {
            recordPath = argv[++i];
        } else if (scriptPath.empty() && !arg.starts_with("-")) {
            scriptPath = arg;
        } else {
            usage();
            return 2;
        }
    }
    if (scriptPath.empty()) {
        usage();
        return 2;
    }

    std::ifstream file(scriptPath, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "fake-phone: cannot read %s\n", scriptPath.c_str());
        return 1;
    }
    std::stringstream text;
    text << file.rdbuf();
    quillon::FakePhone phone;
    std::string error;
    if (!phone.LoadScript(text.str(), error)) {
        std::fprintf(stderr, "fake-phone: %s: %s\n", scriptPath.c_str(), error.c_str());
        return 1;
    }
    if (!recordPath.empty() && !phone.OpenRecord(recordPath, error)) {
        std::fprintf(stderr, "fake-phone: %s\n", error.c_str());
        return 1;
    }

    quillon::PhoneTerminal terminal(std::move(phone));
    if (!terminal.Open(error)) {
        std::fprintf(stderr, "fake-phone: %s\n", error.c_str());
        return 1;
    }

    struct sigaction action
    {
    };
    action.sa_handler = onStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::printf("fake-phone listening on %s\n", terminal.Device().c_str());
    std::fflush(stdout);

    terminal.Run([] { return g_stop != 0; }, once);
    if (terminal.CablePulled())
        std::fprintf(stderr, "fake-phone: cable pulled\n");
    return 0;
}
