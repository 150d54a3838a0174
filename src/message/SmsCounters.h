#pragma once

#include "message/SmsRecord.h"

namespace quillon {

// The six counters the composer shows while the user types, in the order of the status bar panes.
struct SmsCounters
{
    // Message shown (title "Errore", exclamation icon) when the header leaves no room for text.
    static constexpr int kHeaderTooLongText = 32834;

    int maxLength = 0;
    int charsLeft = 0;
    int smsCount = 0;
    int charsTyped = 0;
    int cursorPos = 0;
    int charsSelected = 0;

    bool operator==(const SmsCounters&) const = default;

    enum class Status { Ok, HeaderTooLong };

    struct Result;

    // The counters for a message whose text the edit control holds; textLength is the length the
    // control gives, caret and selectionLength its selection.
    static Result Compute(const SmsRecord& sms, int maxLength, int textLength, int caret,
                          int selectionLength);

    // The cursor and selection counters alone: with a selection the cursor shows 0.
    void SetSelection(int caret, int selectionLength);
};

struct SmsCounters::Result
{
    // HeaderTooLong: the caller shows kHeaderTooLongText and keeps the counters it shows; the counters
    // and parts here mean nothing then.
    Status status = Status::Ok;
    SmsCounters counters;
    // The cut the counters come from, for colouring the parts.
    SmsPartList parts;
};

} // namespace quillon
