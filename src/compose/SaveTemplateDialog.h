#pragma once

#include "compose/TemplateStore.h"

#include <QDialog>

#include <functional>
#include <optional>
#include <string>

class QLineEdit;
class QPlainTextEdit;

namespace quillon {

// "Salva il modello" (dialog 256): a name for the template and its header, text and signature, which the
// user may still change. OK refuses an empty name and keeps the dialog open.
class SaveTemplateDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDialogId = 256;
    static constexpr int kSaveButton = 1;
    static constexpr int kCancelButton = 2;
    static constexpr int kNameField = 1005;
    static constexpr int kContentLabel = 1190;
    static constexpr int kHeaderField = 1001;
    static constexpr int kTextField = 1129;
    static constexpr int kSignatureField = 1134;

    // What the user chose: the name (cleaned as it is stored) and the template. Windows-1252.
    struct Choice
    {
        std::string name;
        MessageTemplate tmpl;
    };

    explicit SaveTemplateDialog(const MessageTemplate& initial, QWidget* parent = nullptr);

    std::string name() const;
    MessageTemplate messageTemplate() const;

    QLineEdit* nameEdit() const { return m_name; }
    QLineEdit* headerEdit() const { return m_header; }
    QPlainTextEdit* textEdit() const { return m_text; }
    QLineEdit* signatureEdit() const { return m_signature; }

    void accept() override;

    // How Ask runs the dialog: modally, unless a test installs its own runner.
    using Runner = std::function<std::optional<Choice>(QWidget* parent, const MessageTemplate& initial)>;
    // Returns the previous runner; an empty one restores the modal dialog.
    static Runner SetRunner(Runner runner);
    // The choice, or nothing when the user cancelled.
    static std::optional<Choice> Ask(QWidget* parent, const MessageTemplate& initial);

private:
    MessageTemplate m_initial;
    QLineEdit* m_name;
    QLineEdit* m_header;
    QPlainTextEdit* m_text;
    QLineEdit* m_signature;
};

} // namespace quillon
