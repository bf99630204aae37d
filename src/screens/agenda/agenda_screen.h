#pragma once

#include <QCoro/QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "services/agenda/agenda_calendar.h"
#include "services/agenda/agenda_event.h"
#include "services/norvane_session.h"
#include "services/row.h"

class AgendaEditor;
class NorvaneService;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;

// The company's appointments as a full page: the month grid, a week, a day of hourly rows
// or a plain list, filtered by state, position, attendant and text; a tap opens the
// editor for an appointment or for a new one.
class AgendaScreen : public QWidget {
    Q_OBJECT

public:
    AgendaScreen(QPointer<NorvaneService> service, NorvaneSession session, QWidget* parent = nullptr);
    ~AgendaScreen() override;

    AgendaView view() const { return m_view; }
    QDate focusDate() const { return m_focus; }
    QString rangeStart() const;
    QString rangeEnd() const;
    const QList<AgendaEvent>& events() const { return m_events; }
    const QList<Row>& lookups() const { return m_lookups; }
    QString errorText() const { return m_errorText; }
    bool isLoading() const { return m_loading; }
    QString periodTitle() const;

    // The steps of the page, as its buttons run them.
    QCoro::Task<void> load();
    void shift(int n);
    void changeView(AgendaView view);
    void goToToday();
    // An existing appointment (read again first) or a new one at `slot` (else the
    // focus day).
    QCoro::Task<void> openEditor(std::optional<AgendaEvent> event, std::optional<QDateTime> slot);

signals:
    // A load or the preparation has ended (its reply used, or its failure shown).
    void loadFinished();
    // The editor is open (for tests and for the first frame of the dialog).
    void editorShown(AgendaEditor* editor);
    // The editor has closed and what follows it (a reload) has started.
    void editorFinished();

private:
    QCoro::Task<void> prepare();
    QWidget* filterLine();
    QWidget* navigationLine();
    QComboBox* filter(const QString& objectName, const QString& kind);
    QWidget* dateField(const QString& label, QLineEdit** field);
    void fillFilters();
    void refresh();
    void rebuildCalendar();
    void restoreScroll();
    QWidget* monthCalendar();
    QWidget* weekCalendar();
    QWidget* dayCalendar();
    QWidget* agendaList();
    QWidget* dayCell(const QDate& date, int shownEvents, int minimumHeight);
    QWidget* eventBox(const AgendaEvent& event);
    QWidget* eventTile(const AgendaEvent& event);
    bool inLoadedRange(const QDate& date) const;
    void setError(const QString& text);
    QCoro::Task<void> pickDate(QLineEdit* field);

    QPointer<NorvaneService> m_service;
    NorvaneSession m_session;

    QList<Row> m_lookups;
    QList<AgendaEvent> m_events;
    std::optional<AgendaRange> m_loadedRange;
    QString m_state = QStringLiteral("%");
    QString m_position = QStringLiteral("%");
    QString m_attendant = QStringLiteral("%");
    QString m_errorText;
    bool m_loading = true;
    quint64 m_requests = 0;
    QDate m_focus;
    AgendaView m_view = AgendaView::Day;
    // The view and day the calendar shows, and where it was scrolled when it was rebuilt.
    std::optional<AgendaView> m_shownView;
    QDate m_shownFocus;
    int m_keptScroll = 0;

    QComboBox* m_stateFilter = nullptr;
    QComboBox* m_positionFilter = nullptr;
    QComboBox* m_attendantFilter = nullptr;
    QLineEdit* m_start = nullptr;
    QLineEdit* m_end = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_newButton = nullptr;
    QLabel* m_title = nullptr;
    QButtonGroup* m_chips = nullptr;
    QLabel* m_error = nullptr;
    QStackedWidget* m_body = nullptr;
    QScrollArea* m_calendarScroll = nullptr;
};
