#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

// A dense text field of the entity form: its label above the text, one line or several,
// and the error of a failed check below it. The wanted width (before the group scales
// it) travels as the widget's "nvWidth" property.
class EntityTextField : public QWidget {
    Q_OBJECT

public:
    EntityTextField(const QString& label, const QString& text, int lines = 1, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    void setReadOnly(bool readOnly);
    void setMaxLength(int length);
    void setDigitsOnly();
    void setMasked();
    void setErrorText(const QString& text);
    QString errorText() const;
    QString label() const;

    // The editor: a QLineEdit for one line, a QPlainTextEdit for more.
    QLineEdit* lineEdit() const { return m_line; }
    QPlainTextEdit* textEdit() const { return m_lines; }

signals:
    void textEdited(const QString& text);

private:
    QLabel* m_label = nullptr;
    QLineEdit* m_line = nullptr;
    QPlainTextEdit* m_lines = nullptr;
    QLabel* m_error = nullptr;
    int m_maxLength = 0;
};
