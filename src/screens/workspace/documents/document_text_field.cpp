/*
 * Builds a labelled input that reports the user's typing through edited, together with its key.
 * The constructor creates either m_edit or, for more than one line, m_lines, and text, setText and
 * setReadOnly branch on which one exists. Text set from code is not reported back, so the owner
 * can write a value without causing a loop. Errors appear only when validate is called.
 */
#include "screens/workspace/documents/document_text_field.h"

#include <QHBoxLayout>
#include <algorithm>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include "widgets/nv_value_list.h"
#include "widgets/norvane_theme.h"
#include "widgets/workspace_icons.h"

namespace {

// The room the form keeps beside its fields when it fits them to the window.
constexpr int kReserve = 190;

}  // namespace

DocumentTextField::DocumentTextField(const QString& key, const QString& label, int width, Kind kind, int lines,
                                     QWidget* parent)
    : QWidget(parent), m_key(key), m_kind(kind) {
    setObjectName(QStringLiteral("field_") + key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_label = new QLabel(label, this);
    m_label->setTextFormat(Qt::PlainText);
    QFont small = m_label->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_label->setFont(small);
    QPalette palette = m_label->palette();
    palette.setColor(QPalette::WindowText, NorvaneTheme::outline());
    m_label->setPalette(palette);
    layout->addWidget(m_label);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    if (lines > 1) {
        m_lines = new QPlainTextEdit(this);
        m_lines->setObjectName(QStringLiteral("text_") + key);
        m_lines->setAccessibleName(label);
        // Tab moves on to the next field instead of putting a tab character in the notes.
        m_lines->setTabChangesFocus(true);
        m_lines->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // With 4 lines and a line spacing of 17 the height is 4 * 17 + 16 = 84 pixels.
        m_lines->setFixedHeight(lines * m_lines->fontMetrics().lineSpacing() + 16);
        // Unlike textEdited, textChanged also fires for changes made by code, so the focus and
        // read-only tests keep only what the user types.
        connect(m_lines, &QPlainTextEdit::textChanged, this, [this] {
            if (!m_lines->isReadOnly() && m_lines->hasFocus())
                emit edited(m_key, m_lines->toPlainText());
        });
        row->addWidget(m_lines);
    } else {
        m_edit = new QLineEdit(this);
        m_edit->setObjectName(QStringLiteral("edit_") + key);
        m_edit->setAccessibleName(label);
        m_edit->setMinimumHeight(36);
        // The hints guide on-screen keyboards; they do not check the text, which is left to the
        // validator.
        if (kind == Kind::Number)
            m_edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        if (kind == Kind::Date || kind == Kind::Time)
            m_edit->setInputMethodHints(Qt::ImhDate | Qt::ImhTime);
        connect(m_edit, &QLineEdit::textEdited, this, [this](const QString& text) { emit edited(m_key, text); });
        row->addWidget(m_edit);
    }
    if (kind == Kind::Date || kind == Kind::Time) {
        m_picker = new QToolButton(this);
        m_picker->setObjectName(QStringLiteral("pick_") + key);
        const QString tip = kind == Kind::Date ? QStringLiteral("Escolher data") : QStringLiteral("Escolher hora");
        m_picker->setToolTip(tip);
        m_picker->setAccessibleName(tip);
        if (kind == Kind::Date) {
            m_picker->setIcon(WorkspaceIcons::icon(WorkspaceIcon::Calendar, NorvaneTheme::onSurface()));
            m_picker->setIconSize(QSize(20, 20));
        } else {
            m_picker->setText(QStringLiteral("hh:mm"));
        }
        m_picker->setAutoRaise(true);
        connect(m_picker, &QToolButton::clicked, this, [this] { emit pickRequested(m_key); });
        row->addWidget(m_picker);
    }
    layout->addLayout(row);
    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("error_") + key);
    m_error->setTextFormat(Qt::PlainText);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::WindowText, NorvaneTheme::error());
    m_error->setPalette(errorPalette);
    m_error->setFont(small);
    m_error->hide();
    layout->addWidget(m_error);

    // A time field is capped: a fitted width of 200 becomes 120, while 90 stays 90.
    const int fitted = nvFitWidth(parent, width, kReserve);
    setFixedWidth(kind == Kind::Time ? std::min(fitted, 120) : fitted);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Maximum);
}

QString DocumentTextField::text() const { return m_lines ? m_lines->toPlainText() : m_edit->text(); }

// Setting an equal text again would reset the cursor and the undo history, which matters when the
// form writes back what the user is typing.
void DocumentTextField::setText(const QString& text) {
    if (this->text() == text)
        return;
    if (m_lines) {
        // setPlainText fires textChanged, which would pass for the user's edit while the field has
        // the focus.
        const QSignalBlocker blocker(m_lines);
        m_lines->setPlainText(text);
    } else {
        m_edit->setText(text);
    }
}

void DocumentTextField::setReadOnly(bool readOnly) {
    m_readOnly = readOnly;
    if (m_lines)
        m_lines->setReadOnly(readOnly);
    else
        m_edit->setReadOnly(readOnly);
    refreshPicker();
}

void DocumentTextField::setBusy(bool busy) {
    m_busy = busy;
    refreshPicker();
}

// Busy disables the button in any case. Otherwise a read-only date field loses its picker, while a
// time field keeps it even when read-only. setReadOnly and setBusy both end here, so the order of
// their calls does not matter.
void DocumentTextField::refreshPicker() {
    if (m_picker)
        m_picker->setEnabled(!m_busy && (!m_readOnly || m_kind == Kind::Time));
}

// Without a validator any text is valid. Validity depends on whether the validator returns a
// value, so even an empty error string counts as invalid.
bool DocumentTextField::validate() {
    const std::optional<QString> error = m_validator ? m_validator(text()) : std::nullopt;
    m_error->setText(error.value_or(QString()));
    m_error->setVisible(error.has_value());
    return !error;
}

QString DocumentTextField::errorText() const { return m_error->isVisible() ? m_error->text() : QString(); }
