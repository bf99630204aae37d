/*
 * Builds a labelled input around one of two Qt editors, chosen once in the constructor by the
 * number of lines. From then on exactly one of m_line and m_lines is set, and the methods branch
 * on m_line to reach the editor in use. Edits leave through textEdited, and the error label stays
 * hidden until setErrorText gets a text.
 */
#include "screens/workspace/entities/entity_text_field.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "widgets/norvane_theme.h"

EntityTextField::EntityTextField(const QString& label, const QString& text, int lines, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setObjectName(QStringLiteral("fieldLabel"));
    QFont small = m_label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_label->setFont(small);
    layout->addWidget(m_label);
    if (lines > 1) {
        m_lines = new QPlainTextEdit(this);
        // The text is set before the signal is connected, so the initial value is not reported as
        // an edit.
        m_lines->setPlainText(text);
        m_lines->setObjectName(QStringLiteral("fieldText"));
        m_lines->setFixedHeight(m_lines->fontMetrics().lineSpacing() * lines + 14);
        m_lines->setAccessibleName(label);
        m_label->setBuddy(m_lines);
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] {
            QString now = m_lines->toPlainText();
            // QPlainTextEdit has no length limit of its own, so the text is cut here. With a limit
            // of 5, "abcdefg" becomes "abcde"; setPlainText raises textChanged again, and that
            // nested call finds 5 characters and cuts nothing, which ends the recursion.
            if (m_maxLength > 0 && now.size() > m_maxLength) {
                now.truncate(m_maxLength);
                m_lines->setPlainText(now);
            }
            emit textEdited(now);
        });
        layout->addWidget(m_lines);
    } else {
        m_line = new QLineEdit(text, this);
        m_line->setObjectName(QStringLiteral("fieldText"));
        m_line->setAccessibleName(label);
        m_line->setCursorPosition(0);
        m_label->setBuddy(m_line);
        connect(m_line, &QLineEdit::textEdited, this, &EntityTextField::textEdited);
        layout->addWidget(m_line);
    }
    m_error = new QLabel(this);
    m_error->setTextFormat(Qt::PlainText);
    m_error->setObjectName(QStringLiteral("fieldError"));
    m_error->setStyleSheet(QStringLiteral("color: %1;").arg(NorvaneTheme::error().name()));
    m_error->hide();
    layout->addWidget(m_error);
}

QString EntityTextField::text() const { return m_line ? m_line->text() : m_lines->toPlainText(); }

// QLineEdit's textEdited stays silent for a text set by code, while textChanged of the
// several-line editor fires for it too, so there a setText also emits textEdited.
void EntityTextField::setText(const QString& text) {
    if (m_line) {
        m_line->setText(text);
        m_line->setCursorPosition(0);
    } else {
        m_lines->setPlainText(text);
    }
}

void EntityTextField::setReadOnly(bool readOnly) {
    if (m_line)
        m_line->setReadOnly(readOnly);
    else
        m_lines->setReadOnly(readOnly);
}

void EntityTextField::setMaxLength(int length) {
    // The several-line editor applies the limit at its next change, not to the text it already
    // holds. Zero means no limit there.
    m_maxLength = length;
    if (m_line && length > 0)
        m_line->setMaxLength(length);
}

void EntityTextField::setDigitsOnly() {
    // The pattern also accepts an empty text, so the field can be cleared. A validator restrains
    // typing, not a text set through setText.
    if (m_line)
        m_line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), m_line));
}

void EntityTextField::setMasked() {
    if (m_line)
        m_line->setEchoMode(QLineEdit::Password);
}

void EntityTextField::setErrorText(const QString& text) {
    m_error->setText(text);
    m_error->setVisible(!text.isEmpty());
}

QString EntityTextField::errorText() const { return m_error->text(); }

QString EntityTextField::label() const { return m_label->text(); }
