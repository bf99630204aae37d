/*
 * Runs the two PIN prompts of the configuration screen, one that checks a PIN and one that takes a
 * new PIN twice, on a common base dialog with the layout, error line and busy state. Confirming
 * starts a coroutine in the derived dialog: it checks the input locally, sets busy, awaits the PIN
 * service, then either accepts the dialog or shows an error and leaves it open. After that wait it
 * must first test whether the dialog still exists. The function run waits for the dialog to
 * finish, turns its result into a bool and disposes of it, so callers see nothing but that bool.
 */
#include "pos/screen/config/configuration_pin_dialog.h"

#include <QCloseEvent>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>

#include "pos/services/config/configuration_pin_service.h"
#include "pos/services/texts/pos_text.h"
#include "services/base/norvane_log.h"
#include "widgets/busy_indicator.h"
#include "widgets/norvane_theme.h"
#include "widgets/widget_await.h"

namespace {

// A field for a four-digit PIN: large centred text, every character shown as "●", digits
// only and at most four of them (longer input is cut). Return runs `submit` when there is
// one and otherwise moves on to the next field.
class PinField : public QLineEdit {
public:
    PinField(std::function<void()> submit, QWidget* parent) : QLineEdit(parent) {
        setEchoMode(QLineEdit::Password);
        // U+25CF BLACK CIRCLE, whatever the style would use.
        setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 9679; }"));
        setAlignment(Qt::AlignCenter);
        QFont large = font();
        // Scales the font the style supplies, so 10 pt becomes 18 pt; the spacing below adds 8
        // pixels between characters.
        large.setPointSizeF(large.pointSizeF() * 1.8);
        large.setLetterSpacing(QFont::AbsoluteSpacing, 8);
        setFont(large);
        setMaxLength(4);
        // The pattern also accepts an empty or short text. QLineEdit emits returnPressed only for
        // acceptable input, so with a pattern that demanded four digits, Return after "12" would
        // do nothing and the user would get no error text. The length is checked by isValidPin
        // instead.
        setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), this));
        // This call replaces the whole set of hints, so the hidden and sensitive flags must be
        // listed next to the digits flag.
        setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData |
                            Qt::ImhNoPredictiveText | Qt::ImhNoAutoUppercase);
        setMinimumHeight(48);
        // The connection owns the callback and ends with this field. The callback may therefore
        // point to the dialog that is the field's parent.
        connect(this, &QLineEdit::returnPressed, this, [this, submit = std::move(submit)] {
            if (submit) {
                submit();
            } else {
                // Follows the tab order, which is the order in which the fields were created.
                focusNextChild();
            }
        });
    }
};

// What both PIN dialogs share: the title, the fields added by the dialog, the error text
// below them, and cancel and confirm. While busy neither cancel, Escape nor the window's
// close button closes the dialog, so that its answer always tells what was stored.
class PinDialog : public QDialog {
public:
    // The service is kept as a pointer and used later by the coroutines of the derived dialogs, so
    // it must outlive the dialog. The texts are held by value.
    PinDialog(ConfigurationPinService& service, PosText texts, const QString& titleKey, QWidget* parent)
        : QDialog(parent), m_service(&service), m_texts(std::move(texts)) {
        setWindowTitle(m_texts.config(titleKey));
        setMinimumWidth(340);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(24, 20, 24, 16);
        column->setSpacing(6);
        QLabel* title = NorvaneTheme::heading(m_texts.config(titleKey), 1.3, this);
        title->setObjectName(QStringLiteral("pinTitle"));
        column->addWidget(title);
        column->addSpacing(10);

        // Placed now and filled later: derived constructors add their fields after this one has
        // run, and the nested layout keeps them between the title and the error line.
        m_fields = new QVBoxLayout;
        m_fields->setSpacing(4);
        column->addLayout(m_fields);

        m_error = NorvaneTheme::errorLine(this, QStringLiteral("pinError"));
        column->addWidget(m_error);
        column->addSpacing(12);

        auto* buttons = new QDialogButtonBox(this);
        // Qt's own (translated) cancel text.
        m_cancel = buttons->addButton(QDialogButtonBox::Cancel);
        m_cancel->setObjectName(QStringLiteral("pinCancel"));
        m_cancel->setProperty("variant", QStringLiteral("text"));
        // (The button box has polished its button already; the variant needs a new look.)
        m_cancel->style()->unpolish(m_cancel);
        m_cancel->style()->polish(m_cancel);
        m_confirm =
            buttons->addButton(m_texts.config(QStringLiteral("confirm")), QDialogButtonBox::AcceptRole);
        m_confirm->setObjectName(QStringLiteral("pinConfirm"));
        // Fixes the width the button needs with its text, so that it does not shrink when setBusy
        // swaps the text for the spinner.
        m_confirm->setMinimumWidth(m_confirm->sizeHint().width());
        // Return belongs to the fields (keyPressEvent).
        for (QPushButton* button : {m_cancel, m_confirm}) {
            button->setAutoDefault(false);
            button->setDefault(false);
        }
        // The layout centres the spinner inside the button. The button paints its own text
        // independently of it, which is why setBusy clears the text.
        auto* confirmLayout = new QHBoxLayout(m_confirm);
        confirmLayout->setContentsMargins(0, 0, 0, 0);
        m_busyIndicator = new BusyIndicator(m_confirm, 16);
        m_busyIndicator->setObjectName(QStringLiteral("pinBusy"));
        m_busyIndicator->setColour(NorvaneTheme::primary());
        m_busyIndicator->hide();
        confirmLayout->addWidget(m_busyIndicator, 0, Qt::AlignCenter);
        column->addWidget(buttons);

        connect(m_cancel, &QPushButton::clicked, this, [this] {
            if (!m_busy) {
                reject();
            }
        });
        // The virtual is called at click time, when the derived dialog is complete.
        connect(m_confirm, &QPushButton::clicked, this, [this] { confirm(); });
    }

protected:
    // Starts the dialog's step. It can be called while a step is still running, because setBusy
    // leaves the PIN fields enabled and Return in the last one comes here too; an implementation
    // must return at once when busy.
    virtual void confirm() = 0;

    // Adds a labelled PIN field below the earlier ones.
    PinField* addField(const QString& labelKey, const QString& name, std::function<void()> submit) {
        // The dialog owns the label and the field; the returned pointer is valid as long as the
        // dialog is. The accessible name repeats the label for screen readers.
        auto* label = new QLabel(m_texts.config(labelKey), this);
        label->setTextFormat(Qt::PlainText);
        auto* field = new PinField(std::move(submit), this);
        field->setObjectName(name);
        field->setAccessibleName(label->text());
        label->setBuddy(field);
        m_fields->addWidget(label);
        m_fields->addWidget(field);
        m_fields->addSpacing(6);
        return field;
    }

    QString text(const QString& key, const PosText::Parameters& parameters = {}) const {
        return m_texts.config(key, parameters);
    }

    // The one place that changes m_busy, so the flag, the buttons and the spinner stay in step.
    void setBusy(bool busy) {
        m_busy = busy;
        m_cancel->setEnabled(!busy);
        m_confirm->setEnabled(!busy);
        m_confirm->setText(busy ? QString() : text(QStringLiteral("confirm")));
        m_busyIndicator->setVisible(busy);
    }

    // No value hides the line; a value shows it, even an empty one.
    void setError(const std::optional<QString>& error) {
        m_error->setText(error.value_or(QString()));
        m_error->setVisible(error.has_value());
    }

    void keyPressEvent(QKeyEvent* event) override {
        if (m_busy && event->key() == Qt::Key_Escape) {
            event->accept();
            return;
        }
        // Return has already done its work in a PIN field; QDialog would also press the
        // default button (the button box makes confirm one) and run the step twice. On a
        // focused button Return presses that button.
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            auto* button = qobject_cast<QPushButton*>(focusWidget());
            if (button && button->isEnabled()) {
                button->click();
            }
            // Accepted even when no button had the focus, so the key goes no further than this
            // dialog.
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent* event) override {
        if (m_busy) {
            event->ignore();
            return;
        }
        QDialog::closeEvent(event);
    }

    ConfigurationPinService* m_service;
    PosText m_texts;
    bool m_busy = false;

private:
    QVBoxLayout* m_fields = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
    BusyIndicator* m_busyIndicator = nullptr;
};

// Asks for the PIN and closes accepted once it is valid.
class VerifyPinDialog : public PinDialog {
public:
    VerifyPinDialog(ConfigurationPinService& service, PosText texts, QWidget* parent)
        : PinDialog(service, std::move(texts), QStringLiteral("enterPinTitle"), parent) {
        m_pin = addField(QStringLiteral("pin"), QStringLiteral("pinField"), [this] { confirm(); });
        m_pin->setFocus();
    }

protected:
    void confirm() override { check(); }

private:
    // Nobody awaits this task: it runs up to the service call within the click or key event and
    // continues from the event loop. That is why it has to deal with every exception itself.
    QCoro::Task<void> check() {
        QPointer<VerifyPinDialog> self(this);
        try {
            if (m_busy) {
                co_return;
            }
            const QString pin = m_pin->text();
            if (!ConfigurationPinService::isValidPin(pin)) {
                setError(text(QStringLiteral("pinFourDigits")));
                co_return;
            }
            setBusy(true);
            setError(std::nullopt);
            // Stays empty when the service call throws, which keeps "no answer" apart from "wrong
            // PIN".
            std::optional<ConfigurationPinResult> result;
            try {
                QCoro::Task<ConfigurationPinResult> checking = m_service->verify(pin);
                result = co_await std::move(checking);
            } catch (...) {
                result.reset();
            }
            // During the wait the dialog may have been deleted with its parent or hidden. `self`
            // is tested first, because isVisible must not be called on a deleted dialog.
            if (!self || !isVisible()) {
                co_return;
            }
            if (!result) {
                // A failed call says nothing about the PIN, so the typed digits stay for another
                // try.
                setBusy(false);
                setError(m_texts.serverError());
                co_return;
            }
            switch (result->status) {
                case ConfigurationPinStatus::valid:
                    setBusy(false);
                    accept();
                    break;
                case ConfigurationPinStatus::locked: {
                    // Keeps the shown wait within 1 to 30 seconds. The cast drops fractions, so
                    // 400 ms left would give 0 and is shown as 1; 45 s would be shown as 30.
                    const qint64 seconds = std::clamp<qint64>(
                        std::chrono::duration_cast<std::chrono::seconds>(result->remaining).count(), 1, 30);
                    m_pin->clear();
                    setBusy(false);
                    setError(text(QStringLiteral("pinLocked"), {{QStringLiteral("seconds"), seconds}}));
                    break;
                }
                // A missing PIN gets the same answer as a wrong one.
                case ConfigurationPinStatus::invalid:
                case ConfigurationPinStatus::notConfigured:
                    m_pin->clear();
                    setBusy(false);
                    setError(text(QStringLiteral("pinInvalid")));
                    break;
            }
            // accept has hidden the dialog in the valid case, so the focus moves only when the
            // user has to type again.
            if (self && isVisible()) {
                m_pin->setFocus();
            }
        } catch (...) {
            qCWarning(lcConfig).noquote()
                << "configuration PIN check ended by a failure:" << NorvaneLog::currentFailure();
            // Nothing may reach the event loop.
        }
    }

    PinField* m_pin = nullptr;
};

// Asks for a new PIN twice and closes accepted once it is stored.
class CreatePinDialog : public PinDialog {
public:
    CreatePinDialog(ConfigurationPinService& service, PosText texts, QWidget* parent)
        : PinDialog(service, std::move(texts), QStringLiteral("createPinTitle"), parent) {
        m_newPin = addField(QStringLiteral("newPin"), QStringLiteral("newPinField"), {});
        m_confirmPin =
            addField(QStringLiteral("confirmPin"), QStringLiteral("confirmPinField"), [this] { confirm(); });
        m_newPin->setFocus();
    }

protected:
    void confirm() override { save(); }

private:
    // The format is checked before the match: "12" in both fields asks for four digits, "1234" and
    // "1235" report a mismatch. The service therefore receives only a valid PIN that was typed
    // twice.
    QCoro::Task<void> save() {
        QPointer<CreatePinDialog> self(this);
        try {
            if (m_busy) {
                co_return;
            }
            const QString pin = m_newPin->text();
            if (!ConfigurationPinService::isValidPin(pin)) {
                setError(text(QStringLiteral("pinFourDigits")));
                co_return;
            }
            if (m_confirmPin->text() != pin) {
                setError(text(QStringLiteral("pinMismatch")));
                co_return;
            }
            setBusy(true);
            setError(std::nullopt);
            bool stored = false;
            try {
                QCoro::Task<void> storing = m_service->setPin(pin);
                co_await std::move(storing);
                // Reached only when the await did not throw; setPin returns no value that could
                // tell.
                stored = true;
            } catch (...) {
                stored = false;
            }
            if (!self || !isVisible()) {
                co_return;
            }
            setBusy(false);
            // Both fields keep their text, so confirming again retries the same PIN.
            if (!stored) {
                setError(m_texts.serverError());
                co_return;
            }
            accept();
        } catch (...) {
            qCWarning(lcConfig).noquote()
                << "configuration PIN entry ended by a failure:" << NorvaneLog::currentFailure();
            // Nothing may reach the event loop.
        }
    }

    PinField* m_newPin = nullptr;
    PinField* m_confirmPin = nullptr;
};

// Shows the dialog window-modal until it finishes; true only when it was accepted.
QCoro::Task<bool> run(QDialog* created) {
    // The dialog may be destroyed together with its parent during the wait; the pointer then
    // becomes null and the clean-up is skipped.
    QPointer<QDialog> dialog(created);
    QCoro::Task<std::optional<int>> waiting = WidgetAwait::finished(created);
    const std::optional<int> result = co_await std::move(waiting);
    if (dialog) {
        dialog->hide();
        // Deferred, because this may run inside accept, called from a step of the dialog that
        // still reads its members afterwards.
        dialog->deleteLater();
    }
    // No result (the dialog went away) is no acceptance.
    co_return result == QDialog::Accepted;
}

}  // namespace

// Not a coroutine itself: the dialog is built during the call, and the returned task owns the
// rest. `service` must stay valid until that task has ended.
QCoro::Task<bool> ConfigurationPinDialog::verify(QWidget* parent, ConfigurationPinService& service,
                                                 PosText texts) {
    return run(new VerifyPinDialog(service, std::move(texts), parent));
}

QCoro::Task<bool> ConfigurationPinDialog::create(QWidget* parent, ConfigurationPinService& service,
                                                 PosText texts) {
    return run(new CreatePinDialog(service, std::move(texts), parent));
}
