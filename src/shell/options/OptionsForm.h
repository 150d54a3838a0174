#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "contact/Contact.h"

namespace quillon {

class Options;
class SmsRecord;

// What the options dialog edits: plain copies taken from the options when it opens, so that "Annulla"
// leaves the options untouched, and copied back in one step on OK.
struct OptionsForm
{
    // The message for a whole-number field that holds something else.
    static constexpr int kNotWholeNumberText = 31430;
    // A failed write of the options file; %s is the file's path.
    static constexpr int kSaveFailedText = 31431;

    // "Mittente"
    std::string senderName;
    std::string senderIntPref;
    std::string senderOpPref;
    std::string senderNumber;

    // "Messaggio"
    bool allowSplitting = false;
    bool breakOnSpace = true;
    bool cutStartingSpaces = true;
    bool differentColors = true;
    uint32_t color1 = 0; // 0x00BBGGRR
    uint32_t color2 = 0;
    bool clearText = false;
    bool sendCopyToSender = false;

    // "Vari"
    bool autoClose = false;
    bool checkForNewVersion = true;
    bool askForDelete = true;
    bool savePassword = true;

    // The strip
    bool showStrip = false;
    bool autoHide = false;
    bool alwaysOnTop = true;
    int defPos = 1; // 1 top, 3 bottom; other stored values are kept until a radio is clicked

    // "Valori predefiniti"
    std::string header;    // "argomento"
    std::string signature; // "firma"
    std::string provider;  // carried through: no control edits it
    // The phonebook contact chosen as default recipient; none empties the default recipient.
    std::optional<Contact> defaultRecipient;

    // "Connessione"
    bool useTimer = true;
    bool sendJustConnected = true;
    bool noBeep = false;
    bool autoDisconnect = false;
    int timeout = 600;
    int debugLevel = 0;

    // "Modalità di connessione"
    bool useDefault = true;
    int useProxy = 0;
    std::string proxyAddress;
    int proxyPort = 8080;

    // "Effetti sonori"
    int playMode = 1;

    static OptionsForm From(const Options& options);

    // OK: the values go back into the options, and the sender and the two splitting flags also into the
    // template of new messages; so do the default header, signature and recipient when they changed (an
    // emptied recipient leaves the template's alone). Automatic disconnection stays on only when
    // dialUpAvailable() says the machine can hang up (it tells the user when it cannot).
    void ApplyTo(Options& options, SmsRecord& templateMessage,
                 const std::function<bool()>& dialUpAvailable) const;

    // The sender's name holds 11 characters, or 13 when it is an international number ("+" and digits).
    static int SenderNameLimit(const std::string& name);
    static std::string FitSenderName(const std::string& name);
    // The two debug boxes as one level: 2 detailed, 1 debug, 0 off.
    static int DebugLevelOf(bool debug, bool detailed);
    // A whole number as the dialog accepts it (optional sign, digits, within int); none otherwise.
    static std::optional<int> WholeNumber(const std::string& text);
};

} // namespace quillon
