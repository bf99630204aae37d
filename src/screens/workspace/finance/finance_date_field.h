#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <QWidget>
#include <optional>

class QLineEdit;
class QToolButton;

// A date text field ("yyyy-MM-dd") with a calendar button. The picker offers 1 January
// 1900 to 1 January 2100 and starts at the field's date (today when it holds none); a
// picked date is written into the field and edited() follows, as after typing.
class FinanceDateField : public QWidget {
    Q_OBJECT

public:
    FinanceDateField(const QString& label, const QString& tooltip, QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);
    QLineEdit* edit() const { return m_edit; }
    QToolButton* pickButton() const { return m_pick; }

    // The calendar dialog over `context`; the chosen date, or none when cancelled.
    static QCoro::Task<std::optional<QString>> pick(QWidget* context, QString current);

signals:
    void edited();

private:
    QCoro::Task<void> pickDate();

    QLineEdit* m_edit = nullptr;
    QToolButton* m_pick = nullptr;
};
