"""A second opinion on SMS PDUs from python-gammu (Debian's python3-gammu), for the fake phone's tests.

Usage: gammu_oracle.py REQUEST.json
REQUEST is {"encode": [...]} with messages {"text", "number", "unicode", "statusReport", "validity",
"serviceCentre", "reference16"} (gammu's EncodeSMS and EncodePDU make the SMS-SUBMIT parts), or
{"decode": ["hex", ...]} (gammu's DecodePDU reads PDUs that start with the service centre field).
Prints JSON: for encode a list of parts per message, each {"hex", "decoded"}; for decode a list of
decoded messages. Exit status 3 when the module is missing.
"""

import json
import sys

try:
    import gammu
except ImportError:
    sys.exit(3)


def plain(decoded):
    udh = decoded.get("UDH") or {}
    smsc = decoded.get("SMSC") or {}

    def stamp(value):
        return value.strftime("%Y-%m-%d %H:%M:%S") if value else None

    text = decoded.get("Text")
    if isinstance(text, str):
        # gammu reads a part holding extension characters some septets too far, after a NUL.
        text = text.split("\0")[0]
    elif isinstance(text, bytes):
        text = text.decode("latin-1")
    return {
        "type": decoded.get("Type"),
        "number": decoded.get("Number"),
        "text": text,
        "coding": decoded.get("Coding"),
        "reference": decoded.get("MessageReference"),
        "status": decoded.get("DeliveryStatus"),
        "time": stamp(decoded.get("DateTime")),
        "serviceCentreTime": stamp(decoded.get("SMSCDateTime")),
        "serviceCentre": smsc.get("Number"),
        "validity": smsc.get("Validity"),
        "concat8": udh.get("ID8bit", -1),
        "concat16": udh.get("ID16bit", -1),
        "sequence": udh.get("PartNumber", -1),
        "count": udh.get("AllParts", 0),
        "length": decoded.get("Length"),
    }


def encode(message):
    entry = "ConcatenatedTextLong16bit" if message.get("reference16") else "ConcatenatedTextLong"
    info = {
        "Class": -1,
        "Unicode": bool(message.get("unicode")),
        "Entries": [{"ID": entry, "Buffer": message["text"]}],
    }
    parts = []
    for sms in gammu.EncodeSMS(info):
        sms["SMSC"] = {
            "Location": 0,
            "Number": message.get("serviceCentre", ""),
            "Validity": message.get("validity", "NA"),
            "Format": "Text",
        }
        sms["Number"] = message["number"]
        # gammu asks for a status report by the message's type.
        sms["Type"] = "Status_Report" if message.get("statusReport") else "Submit"
        pdu = gammu.EncodePDU(sms)
        parts.append({"hex": pdu.hex().upper(), "decoded": plain(gammu.DecodePDU(pdu, True))})
    return parts


def main():
    with open(sys.argv[1], encoding="utf-8") as handle:
        request = json.load(handle)
    if "encode" in request:
        answer = [encode(message) for message in request["encode"]]
    else:
        answer = [plain(gammu.DecodePDU(bytes.fromhex(pdu), True)) for pdu in request["decode"]]
    json.dump(answer, sys.stdout)


if __name__ == "__main__":
    main()
