#!/usr/bin/env python3
"""Decodes SMS PDUs (hex, SMSC field first) with python-gammu, one JSON line each.

The test suite uses it as an oracle that shares no code with the program. The fields the decoded
message does not carry (TP-SRR, the raw TP-VP and DCS octets, the type of address, the time zones) come from gammu's
own debug log of the same decoding.
Exit status 3 when the gammu module is missing.
"""

import binascii
import datetime
import json
import os
import re
import sys
import tempfile

try:
    import gammu
except ImportError:
    sys.stderr.write("python3-gammu is not installed\n")
    sys.exit(3)


def log_fields(log):
    fields = {}
    match = re.search(r"^SMS type: (.*)$", log, re.M)
    if match:
        fields["srr"] = "Delivery report requested" in match.group(1)
    match = re.search(r"^Relative validity: 0x([0-9A-Fa-f]{2})", log, re.M)
    fields["vp"] = int(match.group(1), 16) if match else None
    match = re.search(r"^SMS DCS: 0x([0-9A-Fa-f]{2})", log, re.M)
    if match:
        fields["dcs"] = int(match.group(1), 16)
    types = re.findall(r"^Number type ([0-9A-Fa-f]{2})", log, re.M)
    fields["numberTypes"] = [int(t, 16) for t in types]
    # Time stamps with their zones, in the order of the PDU (a status report: TP-SCTS, then TP-DT).
    stamps = re.findall(r"^Decoding date & time: (.*)$", log, re.M)
    fields["times"] = [int(datetime.datetime.strptime(s.strip(), "%a %b %d %H:%M:%S %Y %z").timestamp())
                       for s in stamps]
    return fields


def when(value):
    return value.isoformat() if value is not None else None


def decode(hex_pdu, log_path):
    open(log_path, "w").close()
    gammu.SetDebugFile(log_path)
    gammu.SetDebugLevel("textall")
    try:
        sms = gammu.DecodePDU(binascii.unhexlify(hex_pdu), SMSC=True)
    except Exception as error:  # gammu raises its own error kinds
        return {"error": type(error).__name__}
    finally:
        gammu.SetDebugLevel("nothing")
        gammu.SetDebugFile(None)
    with open(log_path, encoding="utf-8", errors="replace") as log:
        fields = log_fields(log.read())
    udh = sms["UDH"]
    fields.update({
        "type": sms["Type"],
        "smsc": sms["SMSC"]["Number"],
        "validity": sms["SMSC"]["Validity"],
        "number": sms["Number"],
        # gammu sizes the text by its septets: after an escape pair, NULs fill the rest.
        "text": sms["Text"].split("\0")[0],
        "coding": sms["Coding"],
        "length": sms["Length"],
        "udhType": udh["Type"],
        "reference": udh["ID8bit"],
        "part": udh["PartNumber"],
        "parts": udh["AllParts"],
        "messageReference": sms["MessageReference"],
        "deliveryStatus": sms["DeliveryStatus"],
        "dateTime": when(sms["DateTime"]),
        "smscDateTime": when(sms["SMSCDateTime"]),
    })
    return fields


def main():
    handle, log_path = tempfile.mkstemp(prefix="decode_pdu.", suffix=".log")
    os.close(handle)
    try:
        for hex_pdu in sys.argv[1:]:
            print(json.dumps(decode(hex_pdu, log_path), ensure_ascii=False), flush=True)
    finally:
        os.unlink(log_path)


if __name__ == "__main__":
    main()
