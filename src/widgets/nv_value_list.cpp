/*
 * Implements a drop-down style field that opens a modal list dialog instead of a popup. A click
 * runs openList(), the dialog filters its entries through a list model and records one answer, and
 * its finished signal brings that answer back to choose(), which updates the field before it tells
 * listeners. The field stores a value rather than a row and looks the entry up each time it needs
 * the label. Most setters end in refresh(), which brings the accessible texts, tool tip, trailing
 * widget and painting in line with the state.
 */
#include "widgets/nv_value_list.h"

#include <QAbstractListModel>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "models/lookup_value.h"
#include "widgets/norvane_icons.h"
#include "widgets/dialog_frame.h"
#include "widgets/norvane_theme.h"

namespace {

constexpr int kMinimumFitWidth = 120;
constexpr int kHorizontalPadding = 12;
// Width kept free at the right edge for the arrow or trailing icon; the text and the trailing
// widget both end to the left of it.
constexpr int kIconArea = 28;

// An invalid QVariant means no value and equals only another invalid one; the ordinary comparison
// is reached with two valid values.
bool sameValue(const QVariant& a, const QVariant& b) {
    if (!a.isValid() || !b.isValid()) {
        return a.isValid() == b.isValid();
    }
    return a == b;
}

// Label and error text use 0.8 of the field's size, so 10 points become 8. Layout and painting
// both measure with this font and have to stay in step.
QFont smallFont(const QFont& base) {
    QFont font = base;
    font.setPointSizeF(base.pointSizeF() * 0.8);
    return font;
}

// The drop-down chevron drawn when the decoration brings no trailing icon.
void drawArrow(QPainter& p, const QRectF& area, const QColor& colour) {
    const QPointF c = area.center();
    QPainterPath path;
    path.moveTo(c.x() - 4.5, c.y() - 2.0);
    path.lineTo(c.x(), c.y() + 2.5);
    path.lineTo(c.x() + 4.5, c.y() - 2.0);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
    p.restore();
}

}  // namespace

// The entries of a ValueListDialog that pass its filter, in entry order.
class ValueListDialogModel : public QAbstractListModel {
public:
    ValueListDialogModel(const QList<NvValueEntry>& entries, QObject* parent)
        : QAbstractListModel(parent), m_entries(entries) {
        // Labels are folded once here, so each change of the filter folds only the filter text.
        // m_folded stays parallel to m_entries, index by index.
        m_folded.reserve(entries.size());
        for (const NvValueEntry& entry : entries) {
            m_folded.append(NvLookup::searchText(entry.label));
        }
        setFilter(QString());
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        // A flat list: rows exist only below the invalid root index.
        return parent.isValid() ? 0 : static_cast<int>(m_shown.size());
    }

    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= m_shown.size()) {
            return {};
        }
        const NvValueEntry& entry = m_entries.at(m_shown.at(index.row()));
        switch (role) {
            case Qt::DisplayRole:
            case Qt::AccessibleTextRole:
                return entry.label;
            case Qt::ToolTipRole:
                // The span makes the tool tip rich text, which can wrap a long label; escaping
                // keeps characters such as < literal.
                return QStringLiteral("<span>%1</span>").arg(entry.label.toHtmlEscaped());
            default:
                return {};
        }
    }

    // Keeps the entries whose folded label contains the folded filter, taken as typed.
    void setFilter(const QString& filter) {
        const QString folded = NvLookup::searchText(filter);
        // The reset tells the view that all rows may differ, which also drops its current row and
        // selection.
        beginResetModel();
        m_shown.clear();
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            if (m_folded.at(i).contains(folded)) {
                m_shown.append(i);
            }
        }
        endResetModel();
    }

    // Turns a visible row into its entry, or null outside the shown range. The entries do not
    // change after construction, so the pointer stays valid across filter changes for as long as
    // the model lives.
    const NvValueEntry* entryAt(int row) const {
        return row >= 0 && row < m_shown.size() ? &m_entries.at(m_shown.at(row)) : nullptr;
    }

private:
    QList<NvValueEntry> m_entries;
    QStringList m_folded;
    // Indexes into m_entries, ascending. If entries 0 and 2 pass the filter this holds 0 and 2,
    // and row 1 means entry 2.
    QList<qsizetype> m_shown;
};

NvFieldDecoration decoration(const QString& label) {
    NvFieldDecoration d;
    d.label = label;
    d.dense = true;
    d.outlined = true;
    return d;
}

// Limits a wanted width to the window of the context, or to the primary screen without one, less
// the reserve. For a width of 440 and a reserve of 80, a 400-pixel window gives 320; a 150-pixel
// window leaves 70, which is raised to 120. With neither context nor screen the result is also
// 120.
int nvFitWidth(const QWidget* context, int width, int horizontalReserve) {
    int windowWidth = 0;
    if (context) {
        windowWidth = context->window()->width();
    } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        windowWidth = screen->availableGeometry().width();
    }
    return std::max(kMinimumFitWidth, std::min(width, windowWidth - horizontalReserve));
}

// ---------------------------------------------------------------------------------------
// NvValueList

NvValueList::NvValueList(QWidget* parent) : NvValueList(NvFieldDecoration{}, QVariant(), {}, {}, parent) {}

NvValueList::NvValueList(const NvFieldDecoration& decoration, const QVariant& initialValue,
                         const QList<Entry>& entries, ChangeCallback onChanged, QWidget* parent)
    : QAbstractButton(parent),
      m_decoration(decoration),
      m_initialValue(initialValue),
      m_value(initialValue),
      m_entries(entries),
      m_onChanged(std::move(onChanged)) {
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    // A field without a change callback is disabled, since nobody would hear the choice;
    // setChangeCallback() applies the same rule later.
    setEnabled(hasChangeCallback());
    connect(this, &QAbstractButton::clicked, this, &NvValueList::openList);
    refresh();
}

NvValueList::~NvValueList() = default;

void NvValueList::setFieldDecoration(const NvFieldDecoration& decoration) {
    m_decoration = decoration;
    refresh();
}

void NvValueList::setLabel(const QString& label) {
    m_decoration.label = label;
    refresh();
}

// The value is kept even when no new entry matches it: the field then looks empty and shows the
// label again once a matching entry arrives. A dialog already open keeps the entries it was given.
void NvValueList::setEntries(const QList<Entry>& entries) {
    m_entries = entries;
    refresh();
}

// An unchanged initial value leaves the user's choice alone. With initial 1 and choice 2, passing
// 1 again keeps 2, while passing 3 replaces both.
void NvValueList::setInitialValue(const QVariant& value) {
    if (sameValue(value, m_initialValue)) {
        return;
    }
    m_initialValue = value;
    m_value = value;
    refresh();
}

// Sets the value silently: neither valueChanged nor the callback runs, and the initial value for
// reset() stays.
void NvValueList::setValue(const QVariant& value) {
    m_value = value;
    refresh();
}

// Finds the first entry equal to the value, so with duplicate values the earlier label is shown.
// An invalid value gives -1 even if an entry carries one, so choosing such an entry leaves the
// field looking empty.
int NvValueList::shownIndex() const {
    if (!m_value.isValid()) {
        return -1;
    }
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        if (sameValue(m_entries.at(i).value, m_value)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

QString NvValueList::shownLabel() const {
    const int index = shownIndex();
    return index >= 0 ? m_entries.at(index).label : QString();
}

void NvValueList::setChangeCallback(ChangeCallback onChanged) {
    m_onChanged = std::move(onChanged);
    setEnabled(hasChangeCallback());
    refresh();
}

// Read when the dialog is built, so a change takes effect the next time the list opens.
void NvValueList::setSearchable(bool searchable) { m_searchable = searchable; }

void NvValueList::setValidator(Validator validator) { m_validator = std::move(validator); }

// Without a validator this clears the error and passes. choose() does not call it, so an error
// stays until validate(), setErrorText() or reset() replaces it.
bool NvValueList::validate() {
    setErrorText(m_validator ? m_validator(m_value) : QString());
    return m_errorText.isEmpty();
}

void NvValueList::setErrorText(const QString& text) {
    if (text == m_errorText) {
        return;
    }
    m_errorText = text;
    // The error line adds to the height in sizeHint(), so the layout has to ask again.
    updateGeometry();
    update();
}

// Returns to the initial value and clears the error without notifying anyone.
void NvValueList::reset() {
    m_value = m_initialValue;
    m_errorText.clear();
    updateGeometry();
    refresh();
}

// The field owns the widget: the previous one is deleted, and null just removes it. Reparenting
// hides a widget, hence the show().
void NvValueList::setTrailingWidget(QWidget* widget) {
    if (widget == m_trailingWidget) {
        return;
    }
    delete m_trailingWidget.data();
    m_trailingWidget = widget;
    if (m_trailingWidget) {
        m_trailingWidget->setParent(this);
        m_trailingWidget->show();
    }
    placeTrailingWidget();
    updateGeometry();
    update();
}

ValueListDialog* NvValueList::openDialog() const { return m_dialog; }

// The font can outgrow the fixed minimum: a dense box is 36 high for text up to 18 pixels, and
// 20-pixel text makes it 38. A trailing widget gets at least 4 pixels above and below.
int NvValueList::boxHeight() const {
    const int text = fontMetrics().height();
    int height = std::max(m_decoration.dense ? 36 : 48, text + (m_decoration.dense ? 18 : 26));
    if (m_trailingWidget) {
        height = std::max(height, m_trailingWidget->sizeHint().height() + 8);
    }
    return height;
}

// The outlined box; above it half the small label's height, where a floating label sits
// on the border, and below it the error line when there is an error.
QRect NvValueList::boxRect() const {
    const int top = QFontMetrics(smallFont(font())).height() / 2;
    return QRect(0, top, width(), boxHeight());
}

QSize NvValueList::sizeHint() const {
    const QFontMetrics small(smallFont(font()));
    int height = small.height() / 2 + boxHeight();
    if (!m_errorText.isEmpty()) {
        // The 4 extra pixels cover the gap and the slack that paintEvent() adds around the error
        // text.
        height += small.height() + 4;
    }
    int width = 220;
    if (m_trailingWidget) {
        width += m_trailingWidget->sizeHint().width();
    }
    return {width, height};
}

QSize NvValueList::minimumSizeHint() const { return {kMinimumFitWidth, sizeHint().height()}; }

void NvValueList::openList() {
    // A dialog still open blocks a second one.
    if (!isEnabled() || !hasChangeCallback() || m_dialog) {
        return;
    }
    const QString title =
        m_decoration.label.isEmpty() ? QStringLiteral("Escolher valor") : m_decoration.label;
    auto* dialog = new ValueListDialog(title, m_entries, m_searchable, this);
    m_dialog = dialog;
    // The field owns the dialog, so a field that goes away takes its dialog with it and
    // never hears an answer.
    connect(dialog, &QDialog::finished, this, [this, dialog](int) {
        const std::optional<QVariant> answer = dialog->answer();
        // The answer arrives from inside the dialog's own event handling (a click on its
        // list), and the callback may delete this field: the dialog leaves the field first
        // and goes on a later turn of the event loop.
        dialog->setParent(nullptr);
        dialog->deleteLater();
        // deleteLater() has not deleted the dialog yet, so the pointer is cleared by hand;
        // otherwise openList() would refuse a call made from the callback.
        m_dialog.clear();
        // No answer means the dialog was closed without a choice. An answer holding an invalid
        // QVariant is still a choice, which is why the result is optional.
        if (answer) {
            choose(*answer);
        }
    });
    // open() returns at once; the result arrives later through finished.
    dialog->open();
}

// The field shows the new value before anyone is told, so listeners that read it back see the
// choice. Choosing the current value again notifies too.
void NvValueList::choose(const QVariant& value) {
    m_value = value;
    refresh();
    // A slot of valueChanged may delete the field; the guarded pointer then turns null and no
    // member is touched after that.
    const QPointer<NvValueList> self(this);
    emit valueChanged(value);
    if (!self) {
        return;
    }
    // A copy: the callback may replace the field's callback or delete the field.
    const ChangeCallback onChanged = m_onChanged;
    if (onChanged) {
        onChanged(value);
    }
}

void NvValueList::refresh() {
    setAccessibleName(m_decoration.label);
    const QString shown = shownLabel();
    setAccessibleDescription(shown);
    setToolTip(shown.isEmpty() ? QString() : QStringLiteral("<span>%1</span>").arg(shown.toHtmlEscaped()));
    placeTrailingWidget();
    update();
}

void NvValueList::placeTrailingWidget() {
    if (!m_trailingWidget) {
        return;
    }
    const QRect box = boxRect();
    // At most half the box wide and 4 pixels lower than it, so the text keeps some room. In a
    // 220-wide field the right edge is 219, and a 40-wide widget starts at 219 - 28 - 40 = 151.
    const QSize hint = m_trailingWidget->sizeHint().boundedTo(QSize(box.width() / 2, box.height() - 4));
    const int x = box.right() - kIconArea - hint.width();
    const int y = box.top() + (box.height() - hint.height()) / 2;
    m_trailingWidget->setGeometry(QRect(QPoint(x, y), hint));
}

void NvValueList::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeTrailingWidget();
}

void NvValueList::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // The box position and heights derive from font metrics, so the size hint and the trailing
    // widget have to follow.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        updateGeometry();
        placeTrailingWidget();
    }
}

// The strip above the box and the error line below it do not count as part of the button.
bool NvValueList::hitButton(const QPoint& pos) const { return boxRect().contains(pos); }

void NvValueList::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    const bool active = isEnabled() && hasChangeCallback();
    const bool hasError = !m_errorText.isEmpty();
    const bool focused = hasFocus() && active;
    const QPalette& pal = palette();
    const QFont small = smallFont(font());
    const QFontMetrics smallMetrics(small);

    // Half a pixel inwards puts a one-pixel outline on whole pixels, so it stays crisp.
    const QRectF box = QRectF(boxRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QString shown = shownLabel();
    // Tested by index and not by label, because a chosen entry may have an empty label.
    const bool empty = shownIndex() < 0;

    // The floating label, when there is content to float above.
    QRect notch;
    if (!empty && !m_decoration.label.isEmpty()) {
        const int labelWidth =
            std::min(smallMetrics.horizontalAdvance(m_decoration.label), width() - 3 * kHorizontalPadding);
        // Starts 4 pixels before the padding, and the label is drawn 4 pixels inside it, so it
        // lines up at x = 12 with field text that has no prefix icon. A label too long for a
        // 220-wide field is held to 220 - 36 = 184.
        notch = QRect(kHorizontalPadding - 4, 0, labelWidth + 10, smallMetrics.height());
    }

    QColor border = NorvaneTheme::outline();
    qreal borderWidth = 1.0;
    // The first match wins: disabled, then error, then focus, then hover. An error keeps its
    // colour under focus and only gets thicker.
    if (!active) {
        border = NorvaneTheme::surfaceVariant();
    } else if (hasError) {
        border = NorvaneTheme::error();
        borderWidth = focused ? 2.0 : 1.0;
    } else if (focused) {
        border = NorvaneTheme::primary();
        borderWidth = 2.0;
    } else if (underMouse()) {
        border = NorvaneTheme::onSurface();
    }
    const QColor fill = active ? QColor(Qt::white) : NorvaneTheme::surface();

    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(box, 4, 4);

    p.save();
    if (!notch.isNull()) {
        // Cuts the label's area out of the clip, so the outline leaves a gap there instead of
        // running through the text.
        p.setClipRegion(QRegion(rect()).subtracted(QRegion(notch)));
    }
    p.setPen(QPen(border, borderWidth));
    p.setBrush(Qt::NoBrush);
    // A 2-pixel pen moves in by half a pixel, so the outline grows inwards and its outer edge
    // stays put on focus.
    const qreal inset = (borderWidth - 1.0) / 2.0;
    p.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), 4, 4);
    p.restore();

    const QColor textColour = pal.color(active ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    const QColor mutedColour =
        pal.color(active ? QPalette::Active : QPalette::Disabled, QPalette::PlaceholderText);

    int left = static_cast<int>(box.left()) + kHorizontalPadding;
    // A trailing widget that was explicitly hidden gives its room back to the text.
    const int right = static_cast<int>(box.right()) - kIconArea -
                      (m_trailingWidget && !m_trailingWidget->isHidden() ? m_trailingWidget->width() + 4 : 0);

    if (!m_decoration.prefixIcon.isNull()) {
        const QRect iconRect(left, static_cast<int>(box.center().y()) - 10, 20, 20);
        m_decoration.prefixIcon.paint(&p, iconRect, Qt::AlignCenter,
                                      active ? QIcon::Normal : QIcon::Disabled);
        left += 28;
    }

    const QRect textRect(left, static_cast<int>(box.top()), std::max(0, right - left - 4),
                         static_cast<int>(box.height()));
    if (empty) {
        // The label sits inside the empty field as its placeholder.
        p.setFont(font());
        p.setPen(mutedColour);
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(m_decoration.label, Qt::ElideRight, textRect.width()));
    } else {
        p.setFont(font());
        p.setPen(textColour);
        QString line = shown;
        // The label is drawn on one line, so line breaks in it become spaces.
        line.replace(QLatin1Char('\n'), QLatin1Char(' '));
        p.drawText(textRect, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                   fontMetrics().elidedText(line, Qt::ElideRight, textRect.width()));
        if (!notch.isNull()) {
            p.setFont(small);
            p.setPen(hasError ? NorvaneTheme::error() : (focused ? NorvaneTheme::primary() : mutedColour));
            p.drawText(notch.adjusted(4, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
                       smallMetrics.elidedText(m_decoration.label, Qt::ElideRight, notch.width() - 6));
        }
    }

    const QRectF iconArea(box.right() - kIconArea, box.top(), kIconArea - 4, box.height());
    if (!m_decoration.trailingIcon.isNull()) {
        m_decoration.trailingIcon.paint(&p, iconArea.toAlignedRect(), Qt::AlignCenter,
                                        active ? QIcon::Normal : QIcon::Disabled);
    } else {
        drawArrow(p, iconArea, active ? textColour : mutedColour);
    }

    if (hasError) {
        p.setFont(small);
        p.setPen(NorvaneTheme::error());
        const QRect errorRect(kHorizontalPadding, static_cast<int>(box.bottom()) + 2,
                              width() - 2 * kHorizontalPadding, smallMetrics.height() + 2);
        p.drawText(errorRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   smallMetrics.elidedText(m_errorText, Qt::ElideRight, errorRect.width()));
    }
}

// ---------------------------------------------------------------------------------------
// ValueListDialog

ValueListDialog::ValueListDialog(const QString& title, const QList<NvValueEntry>& entries, bool searchable,
                                 QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(title);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 18, 20, 12);
    layout->setSpacing(12);
    layout->addWidget(NorvaneTheme::heading(title, 1.25, this));

    if (searchable) {
        m_filterEdit = new QLineEdit(this);
        m_filterEdit->setObjectName(QStringLiteral("filterEdit"));
        m_filterEdit->setPlaceholderText(QStringLiteral("Filtrar lista"));
        m_filterEdit->setAccessibleName(QStringLiteral("Filtrar lista"));
        m_filterEdit->setClearButtonEnabled(true);
        m_filterEdit->addAction(NorvaneIcons::search(NorvaneTheme::outline()), QLineEdit::LeadingPosition);
        m_filterEdit->installEventFilter(this);
        connect(m_filterEdit, &QLineEdit::textChanged, this, &ValueListDialog::setFilterText);
        layout->addWidget(m_filterEdit);
    }

    m_model = new ValueListDialogModel(entries, this);
    m_listView = new QListView(this);
    m_listView->setObjectName(QStringLiteral("valueList"));
    m_listView->setModel(m_model);
    // Lets the view measure one row for all of them, which keeps long lists quick.
    m_listView->setUniformItemSizes(true);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setTextElideMode(Qt::ElideRight);
    m_listView->setStyleSheet(
        QStringLiteral("QListView { background: #FFFFFF; border: 1px solid %1; border-radius: 4px;"
                       " padding: 4px; }"
                       "QListView::item { padding: 8px 8px; border-radius: 4px; }"
                       "QListView::item:hover { background: %2; }")
            .arg(NorvaneTheme::surfaceVariant().name(), QStringLiteral("#E6F0F2")));
    connect(m_listView, &QListView::clicked, this,
            [this](const QModelIndex& index) { chooseRow(index.row()); });
    // One click can raise both clicked and activated where the platform activates on a single
    // click; chooseRow() takes only the first.
    connect(m_listView, &QListView::activated, this,
            [this](const QModelIndex& index) { chooseRow(index.row()); });

    m_emptyLabel = new QLabel(QStringLiteral("Sem resultados"), this);
    m_emptyLabel->setObjectName(QStringLiteral("emptyLabel"));
    m_emptyLabel->setTextFormat(Qt::PlainText);
    m_emptyLabel->setAlignment(Qt::AlignCenter);

    m_stack = new QStackedWidget(this);
    m_stack->addWidget(m_listView);
    m_stack->addWidget(m_emptyLabel);
    layout->addWidget(m_stack, 1);

    QHBoxLayout* buttons = DialogFrame::buttonRow();
    buttons->addWidget(DialogFrame::rejectButton(this, QStringLiteral("Fechar"), QStringLiteral("closeButton")));
    layout->addLayout(buttons);

    DialogFrame::fixSize(this, QSize(440, 520), parent);

    // Runs after model and stack exist, because it fills the list and picks the page; a dialog
    // without entries opens on the empty label.
    setFilterText(QString());
    if (m_filterEdit) {
        m_filterEdit->setFocus();
    } else {
        m_listView->setFocus();
    }
}

ValueListDialog::~ValueListDialog() = default;

QStringList ValueListDialog::shownLabels() const {
    QStringList labels;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        labels.append(m_model->entryAt(row)->label);
    }
    return labels;
}

// Rows are those of the filtered list. The answer is stored before accept(), since finished fires
// from there and the field reads answer() in it. A row out of range or a second choice is ignored.
void ValueListDialog::chooseRow(int row) {
    const NvValueEntry* entry = m_model->entryAt(row);
    if (!entry || m_answer) {
        return;
    }
    m_answer = entry->value;
    accept();
}

// Down in the filter box moves into the list, so the keyboard alone can choose.
bool ValueListDialog::eventFilter(QObject* watched, QEvent* event) {
    // Returning true consumes the key. With no rows left it passes on, and the focus stays in the
    // filter box.
    if (watched == m_filterEdit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Down && m_model->rowCount() > 0) {
        m_listView->setFocus();
        m_listView->setCurrentIndex(m_model->index(0, 0));
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void ValueListDialog::setFilterText(const QString& text) {
    m_filterText = text;
    m_model->setFilter(text);
    // The count is read after the filter has run, so the empty label replaces the list as soon as
    // nothing matches and gives way when something does.
    m_stack->setCurrentWidget(m_model->rowCount() > 0 ? static_cast<QWidget*>(m_listView) : m_emptyLabel);
}
