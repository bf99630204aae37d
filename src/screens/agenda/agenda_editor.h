#pragma once

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <optional>

#include "services/agenda/agenda_appointment.h"
#include "services/norvane_session.h"
#include "services/row.h"

class NorvaneService;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

// The dialog in which an appointment is created or changed. It ends accepted only once
// the back office has confirmed the write; "Fechar" ends it rejected.
class AgendaEditor : public QDialog {
    Q_OBJECT

public:
    AgendaEditor(QPointer<NorvaneService> service, NorvaneSession session, QList<Row> lookups,
                 std::optional<Row> record, QDateTime slot, QWidget* parent = nullptr);

    const AgendaAppointment& appointment() const { return m_appointment; }
    bool isSaving() const { return m_saving; }
    QString errorText() const { return m_errorText; }

    // "Gravar": checks the name and the date, then writes and waits for the confirmation.
    QCoro::Task<void> save();

signals:
    void saveFinished();

private:
    QLineEdit* textField(const QString& objectName, const QString& value, int maxLength);
    QComboBox* choice(const QString& objectName, const QString& kind, const QString& value);
    void readFields();
    void setSaving(bool saving);
    void showError(const QString& text);
    QCoro::Task<void> pickDate();

    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;
    QList<Row> m_lookups;
    AgendaAppointment m_appointment;
    bool m_saving = false;
    QString m_errorText;

    QLineEdit* m_date = nullptr;
    QToolButton* m_dateButton = nullptr;
    QComboBox* m_time = nullptr;
    QComboBox* m_attendant = nullptr;
    QComboBox* m_position = nullptr;
    QComboBox* m_state = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_phone = nullptr;
    QLineEdit* m_mobile = nullptr;
    QLineEdit* m_email = nullptr;
    QLineEdit* m_card = nullptr;
    QLineEdit* m_keyId = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QLabel* m_error = nullptr;
    QPushButton* m_saveButton = nullptr;
    QPushButton* m_closeButton = nullptr;
};
