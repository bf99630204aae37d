#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// One text field of the document form, bound to a field key: its label above, the text
// (one line, or several for notes), an error text under it once validated, and for dates
// and times a button that opens the picker. The form keeps the texts; the field reports
// the user's edits and shows what the form sets.
class DocumentTextField : public QWidget {
    Q_OBJECT

public:
    enum class Kind { Plain, Number, Date, Time };
    using Validator = std::function<std::optional<QString>(const QString& text)>;

    DocumentTextField(const QString& key, const QString& label, int width, Kind kind = Kind::Plain,
                      int lines = 1, QWidget* parent = nullptr);

    QString key() const { return m_key; }
    QString text() const;
    // Shows a text set by the form (no edited() signal).
    void setText(const QString& text);
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Disables the picker button while the form is busy.
    void setBusy(bool busy);
    void setValidator(Validator validator) { m_validator = std::move(validator); }
    // Runs the validator and shows its text; true when the text is valid.
    bool validate();
    QString errorText() const;

    QLineEdit* lineEdit() const { return m_edit; }
    QToolButton* pickerButton() const { return m_picker; }

signals:
    void edited(const QString& key, const QString& text);
    // The picker button was pressed.
    void pickRequested(const QString& key);

private:
    void refreshPicker();

    QString m_key;
    Kind m_kind;
    bool m_readOnly = false;
    bool m_busy = false;
    Validator m_validator;
    QLabel* m_label = nullptr;
    QLineEdit* m_edit = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QToolButton* m_picker = nullptr;
    QLabel* m_error = nullptr;
};
