#pragma once

#include <QAbstractButton>
#include <QDialog>
#include <QIcon>
#include <QList>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;
class ValueListDialogModel;

// How a workspace form field is drawn: its label (shown inside the empty field as a
// placeholder, above the value otherwise), an optional leading icon and trailing icon,
// a dense layout and an outlined border.
struct NvFieldDecoration {
    QString label;
    QIcon prefixIcon;
    QIcon trailingIcon;  // a pick-list draws a drop-down arrow when this is null
    bool dense = true;
    bool outlined = true;
};

// The standard decoration of every workspace form field: the label, dense, outlined.
NvFieldDecoration decoration(const QString& label);

// The width for a field that would like `width`: no wider than the window of `context`
// minus `horizontalReserve`, but never narrower than 120. Without a context the primary
// screen's available width stands for the window.
int nvFitWidth(const QWidget* context, int width, int horizontalReserve = 170);

// One choice of a pick-list: the value it stands for and the text shown for it.
struct NvValueEntry {
    QVariant value;
    QString label;
};

// A pick-list form field. It looks like an outlined input showing the label of the
// chosen entry; clicking it (or Space when it has the focus) opens a ValueListDialog with
// every entry, and choosing one there sets the value, emits valueChanged() and then calls
// the change callback.
//
// The value is a QVariant; an invalid QVariant is "no value". The shown entry is the
// first whose value equals the current value; a value that matches no entry shows an
// empty field with the label inside (the value itself is kept and still validated).
// Values are compared with QVariant's ==, so entries and values should carry the same
// type (QString "1" and int 1 do not match).
//
// The field is enabled only while it has a change callback. The validator runs only when
// validate() is called, never while the user chooses.
class NvValueList : public QAbstractButton {
    Q_OBJECT

public:
    using Entry = NvValueEntry;
    using ChangeCallback = std::function<void(const QVariant& value)>;
    // Returns an error text, or an empty text when the value is valid.
    using Validator = std::function<QString(const QVariant& value)>;

    explicit NvValueList(QWidget* parent = nullptr);
    NvValueList(const NvFieldDecoration& decoration, const QVariant& initialValue,
                const QList<Entry>& entries, ChangeCallback onChanged = {}, QWidget* parent = nullptr);
    ~NvValueList() override;

    void setFieldDecoration(const NvFieldDecoration& decoration);
    NvFieldDecoration fieldDecoration() const { return m_decoration; }
    // Shortcut for the decoration's label; also the accessible name and the dialog title.
    void setLabel(const QString& label);
    QString label() const { return m_decoration.label; }

    void setEntries(const QList<Entry>& entries);
    QList<Entry> entries() const { return m_entries; }

    // The value the caller builds the field with. A different initial value than the
    // previous one replaces the current value; the same one keeps the user's last choice.
    void setInitialValue(const QVariant& value);
    QVariant initialValue() const { return m_initialValue; }

    // Sets the current value without emitting valueChanged() or calling the callback.
    void setValue(const QVariant& value);
    QVariant value() const { return m_value; }

    // The index in entries() of the shown entry, -1 when none; and its label ("" when none).
    int shownIndex() const;
    QString shownLabel() const;

    // Setting a callback enables the field, clearing it disables it.
    void setChangeCallback(ChangeCallback onChanged);
    bool hasChangeCallback() const { return static_cast<bool>(m_onChanged); }

    // Whether the list dialog offers its filter box (default true).
    void setSearchable(bool searchable);
    bool isSearchable() const { return m_searchable; }

    void setValidator(Validator validator);
    // Runs the validator on the current value and shows its error under the field.
    // Returns true when the value is valid (or there is no validator).
    bool validate();
    QString errorText() const { return m_errorText; }
    // Shows an error found elsewhere (e.g. by the back office); "" clears it.
    void setErrorText(const QString& text);
    // Back to the initial value, without error.
    void reset();

    // A widget shown inside the field, before the trailing icon (a refresh button, a busy
    // indicator). The field takes ownership; nullptr removes (and deletes) the current one.
    void setTrailingWidget(QWidget* widget);
    QWidget* trailingWidget() const { return m_trailingWidget.data(); }

    // The list dialog while it is open, else nullptr.
    class ValueListDialog* openDialog() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

public slots:
    // Opens the list dialog (what a click does); nothing happens while the field is
    // disabled or a dialog is already open.
    void openList();

signals:
    // The user chose an entry; emitted before the change callback is called.
    void valueChanged(const QVariant& value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void choose(const QVariant& value);
    void refresh();
    QRect boxRect() const;
    int boxHeight() const;
    void placeTrailingWidget();

    NvFieldDecoration m_decoration;
    QVariant m_initialValue;
    QVariant m_value;
    QList<Entry> m_entries;
    ChangeCallback m_onChanged;
    Validator m_validator;
    QString m_errorText;
    bool m_searchable = true;
    QPointer<QWidget> m_trailingWidget;
    QPointer<class ValueListDialog> m_dialog;
};

// The dialog of a pick-list: a fixed-size window titled with the field's label, with a
// "Filtrar lista" box (when searchable) that keeps the entries whose folded label
// contains the folded filter, the list, and a "Fechar" button. Clicking an entry accepts
// the dialog with that entry's value; "Fechar", Escape or closing the window gives no
// answer.
class ValueListDialog : public QDialog {
    Q_OBJECT

public:
    ValueListDialog(const QString& title, const QList<NvValueEntry>& entries, bool searchable,
                    QWidget* parent = nullptr);
    ~ValueListDialog() override;

    // The value of the entry chosen, none before a choice or after "Fechar".
    std::optional<QVariant> answer() const { return m_answer; }

    QString filterText() const { return m_filterText; }
    // The labels the list shows now, in entry order.
    QStringList shownLabels() const;

    // Parts, for tests and for callers that need to reach them.
    QLineEdit* filterEdit() const { return m_filterEdit; }  // nullptr when not searchable
    QListView* listView() const { return m_listView; }

    // What a click on the shown entry at `row` does.
    void chooseRow(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setFilterText(const QString& text);

    std::optional<QVariant> m_answer;
    QString m_filterText;
    QLineEdit* m_filterEdit = nullptr;
    QListView* m_listView = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QStackedWidget* m_stack = nullptr;
    ValueListDialogModel* m_model = nullptr;
};
