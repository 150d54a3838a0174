#pragma once

#include "ProgramOutput.h"
#include "TempDir.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <optional>
#include <string>

namespace quillon::test {

// python-gammu (Debian's python3-gammu) through tests/tools/gammu_oracle.py: an encoder and decoder
// of SMS PDUs written by other people, so the fake phone's own codec is never its only judge.
class GammuOracle
{
public:
    // The interpreter that has the module; empty when none has it (the test is then skipped).
    static const std::string& Python()
    {
        static const std::string found = pythonWithModule("gammu");
        return found;
    }

    // Sends a request to the script; nothing when it fails, with what it printed in error.
    static std::optional<QJsonArray> Ask(const QJsonObject& request, std::string& error)
    {
        TempDir dir;
        writeAll(dir.file("request.json"), QJsonDocument(request).toJson().toStdString());
        std::string out;
        const int status =
            runForOutput({Python(), TOOLS_TEST_DIR "/gammu_oracle.py", dir.file("request.json")}, out);
        const QJsonDocument answer = QJsonDocument::fromJson(QByteArray::fromStdString(out));
        if (status != 0 || !answer.isArray()) {
            error = "gammu_oracle.py ended with " + std::to_string(status) + ": " + out;
            return std::nullopt;
        }
        return answer.array();
    }
};

} // namespace quillon::test
