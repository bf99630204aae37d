// The back-office address list of the configuration screen: the saved addresses, the one
// being edited in the two fields and the active one.

#include "pos/screen/config/config_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/plain_tool_tip.h"
#include "pos/services/texts/pos_text.h"
#include "services/norvane_config.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"

namespace {

// Widest label of an address in the drop-down before it is cut.
constexpr int addressLabelWidth = 420;

// Two strokes that cross at (12, 12) and reach 7 units each way, from 5 to 19.
QIcon plusIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
        },
        colour);
}

// A bin from four shapes: the rim at height 6.5, the handle above it, the body that narrows from
// 12 units at the top to 10 at the bottom, and two ribs inside it.
QIcon deleteIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
            p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(15, 6.5)}));
            p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20), QPointF(17, 20), QPointF(18, 6.5)}));
            p.drawLine(QPointF(10, 10), QPointF(10, 16.5));
            p.drawLine(QPointF(14, 10), QPointF(14, 16.5));
        },
        colour);
}

QLabel* fieldLabel(QWidget* parent, const QString& objectName, const QString& role = {}) {
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    // Some of these labels show what the user types, such as the address preview. As plain text, a
    // typed "<b>" appears as it is and is not taken for markup.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    if (!role.isEmpty()) {
        label->setProperty("role", role);
    }
    return label;
}

}  // namespace

// Builds the controls without filling them: retranslateAddresses() supplies the fixed texts and
// refreshAddresses() the list, the counter and the preview. The widget has no parent, so the
// caller has to place it in one.
QWidget* ConfigScreen::buildAddressEditor() {
    auto* editor = new QWidget;
    editor->setObjectName(QStringLiteral("addressEditor"));
    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_savedApis = fieldLabel(editor, QStringLiteral("savedApis"));
    layout->addWidget(m_savedApis);
    m_singleApiNote = fieldLabel(editor, QStringLiteral("singleApiNote"), QStringLiteral("help"));
    layout->addWidget(m_singleApiNote);
    m_activeApiLabel = fieldLabel(editor, QStringLiteral("activeApiLabel"));
    layout->addWidget(m_activeApiLabel);
    m_activeApi = new QComboBox(editor);
    m_activeApi->setObjectName(QStringLiteral("activeApi"));
    // Takes the width hint from 16 characters and not from the longest entry, so a long address
    // cannot push the form wider.
    m_activeApi->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_activeApi->setMinimumContentsLength(16);
    // Qt sends activated only for a choice made by the user, so filling the list in code does not
    // call selectApi(). The item data holds the id of the entry, which stays right when labels
    // change or are cut.
    connect(m_activeApi, &QComboBox::activated, this,
            [this](int index) { selectApi(m_activeApi->itemData(index).toString()); });
    layout->addWidget(m_activeApi);

    auto* buttons = new QHBoxLayout;
    m_addApi = new QPushButton(plusIcon(NorvaneTheme::primary()), QString(), editor);
    m_addApi->setObjectName(QStringLiteral("addApi"));
    m_addApi->setProperty("variant", QStringLiteral("outlined"));
    m_addApi->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_addApi, &QPushButton::clicked, this, &ConfigScreen::addApi);
    buttons->addWidget(m_addApi, 1);
    m_deleteApi = new QToolButton(editor);
    m_deleteApi->setObjectName(QStringLiteral("deleteApi"));
    m_deleteApi->setIcon(deleteIcon(NorvaneTheme::error()));
    m_deleteApi->setIconSize(QSize(22, 22));
    m_deleteApi->setAutoRaise(true);
    connect(m_deleteApi, &QToolButton::clicked, this, [this] {
        // Nothing is selected until showApi() has run once, and then the button does nothing.
        if (m_selectedApiId) {
            deleteApi(*m_selectedApiId);
        }
    });
    buttons->addWidget(m_deleteApi);
    layout->addLayout(buttons);

    m_descriptionLabel = fieldLabel(editor, QStringLiteral("apiDescriptionLabel"));
    layout->addWidget(m_descriptionLabel);
    m_description = new QLineEdit(editor);
    m_description->setObjectName(QStringLiteral("apiDescription"));
    m_description->setMaxLength(int(ApiConfiguration::maxDescriptionLength));
    // Each keystroke redraws the list, so the entry's label, the counter and the preview follow
    // the typing. m_apis itself stays as it was until an entry is selected, added or deleted. The
    // flag keeps out the changes that showApi() makes.
    connect(m_description, &QLineEdit::textChanged, this, [this] {
        if (!m_updating) {
            refreshAddresses();
        }
    });
    layout->addWidget(m_description);
    m_descriptionError = fieldLabel(editor, QStringLiteral("apiDescriptionError"), QStringLiteral("error"));
    m_descriptionError->hide();
    layout->addWidget(m_descriptionError);
    m_descriptionCounter =
        fieldLabel(editor, QStringLiteral("apiDescriptionCounter"), QStringLiteral("help"));
    m_descriptionCounter->setAlignment(Qt::AlignRight);
    layout->addWidget(m_descriptionCounter);

    m_serverLabel = fieldLabel(editor, QStringLiteral("apiServerLabel"));
    layout->addWidget(m_serverLabel);
    m_server = new QLineEdit(editor);
    m_server->setObjectName(QStringLiteral("apiServer"));
    // These are hints for on-screen keyboards and do not restrict the input; validateServer() does
    // the checking.
    m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(m_server, &QLineEdit::textChanged, this, [this] {
        if (!m_updating) {
            refreshAddresses();
        }
    });
    layout->addWidget(m_server);
    m_serverError = fieldLabel(editor, QStringLiteral("apiServerError"), QStringLiteral("error"));
    m_serverError->hide();
    layout->addWidget(m_serverError);

    // Every address goes over HTTPS: the switch only says so, ticked and disabled, with a
    // tooltip that tells why.
    m_useHttps = new QCheckBox(editor);
    m_useHttps->setObjectName(QStringLiteral("useHttps"));
    m_useHttps->setChecked(true);
    m_useHttps->setEnabled(false);
    layout->addWidget(m_useHttps);

    m_preview = fieldLabel(editor, QStringLiteral("apiPreview"));
    layout->addWidget(m_preview);
    return editor;
}

// Sets only the texts that do not depend on the data. Those with a count or an address in them
// come from refreshAddresses(), so a change of language needs both.
void ConfigScreen::retranslateAddresses() {
    const PosText texts = strings();
    m_singleApiNote->setText(texts.config(QStringLiteral("singleApi")));
    m_activeApiLabel->setText(texts.config(QStringLiteral("activeApi")));
    m_addApi->setText(texts.config(QStringLiteral("addApi")));
    m_deleteApi->setToolTip(texts.config(QStringLiteral("deleteApi")));
    m_descriptionLabel->setText(texts.config(QStringLiteral("apiName")));
    m_serverLabel->setText(texts.config(QStringLiteral("apiServer")));
    m_useHttps->setText(texts.config(QStringLiteral("useHttps")));
    m_useHttps->setToolTip(texts.config(QStringLiteral("useHttpsFixed")));
}

// Redraws everything that depends on the addresses from m_apis and the two fields. It changes
// neither, which is why the fields' change handlers can call it on each keystroke.
void ConfigScreen::refreshAddresses() {
    const PosText texts = strings();
    const QList<ApiConfiguration> merged = updatedApiConfigurations();
    m_savedApis->setText(
        texts.config(QStringLiteral("savedApis"), {{QStringLiteral("count"), merged.size()}}));

    // Goes by the saved list and not by merged. With m_apis empty, merged already holds the entry
    // being edited and the count says 1, while the note for a single address is shown.
    const bool single = m_apis.size() < 2;
    m_singleApiNote->setVisible(single);
    m_activeApiLabel->setVisible(!single);
    m_activeApi->setVisible(!single);
    {
        // Clearing and refilling the box would otherwise send index signals for states that the
        // user never chose.
        const QSignalBlocker blocker(m_activeApi);
        m_activeApi->clear();
        const QFontMetrics metrics(m_activeApi->font());
        for (const ApiConfiguration& entry : merged) {
            const QString description = entry.description.trimmed();
            const QString label = (description.isEmpty() ? QStringLiteral("Configuração") : description) +
                                  QStringLiteral(" · ") + entry.normalizedServer();
            // The label is cut at 420 pixels in the box's own font; the tooltip set next carries
            // it in full.
            m_activeApi->addItem(metrics.elidedText(label, Qt::ElideRight, addressLabelWidth), entry.id);
            m_activeApi->setItemData(m_activeApi->count() - 1, plainToolTip(label), Qt::ToolTipRole);
        }
        // findData() gives -1 for an id that is not in the list, and the box then shows no entry
        // as current.
        m_activeApi->setCurrentIndex(m_activeApi->findData(m_selectedApiId.value_or(QString())));
    }
    // The same limit as the guard in deleteApi(): the last address cannot be removed.
    m_deleteApi->setEnabled(m_apis.size() > 1);

    // Counts the text as typed, while validateDescription() measures it trimmed: "  Bar " counts
    // as 6 here and as 3 there.
    m_descriptionCounter->setText(texts.config(
        QStringLiteral("characters"), {{QStringLiteral("current"), m_description->text().size()},
                                       {QStringLiteral("max"), ApiConfiguration::maxDescriptionLength}}));
    m_preview->setText(texts.config(QStringLiteral("willUse"), {{QStringLiteral("url"), apiPreview()}}));
}

// Returns the saved list with the fields' contents in place of the selected entry, and leaves
// m_apis alone. With api_1 and api_2 saved and api_2 selected, the result is api_1 as saved
// followed by api_2 as typed, so the order is kept. Without a selection the fields count as api_1,
// and an empty description becomes "POS".
QList<ApiConfiguration> ConfigScreen::updatedApiConfigurations() const {
    const QString id = m_selectedApiId.value_or(QStringLiteral("api_1"));
    QString description = m_description->text().trimmed();
    if (description.isEmpty()) {
        description = QStringLiteral("POS");
    }
    const ApiConfiguration edited =
        ApiConfiguration{id, description, m_server->text().trimmed(), true}.normalized(id);

    QList<ApiConfiguration> merged;
    merged.reserve(m_apis.size() + 1);
    bool found = false;
    for (const ApiConfiguration& entry : m_apis) {
        if (entry.id == id) {
            merged.append(edited);
            found = true;
        } else {
            merged.append(entry.normalized());
        }
    }
    // The selected id is not in the saved list, for instance because that list is empty: the
    // edited entry goes to the end instead of being lost.
    if (!found) {
        merged.append(edited);
    }
    return merged;
}

// Makes another address the edited one. With preserveCurrent the contents of the fields are kept
// in the list; without it they are dropped in favour of the saved entries. The list has to be
// built before showApi(), which overwrites both the fields and m_selectedApiId that
// updatedApiConfigurations() reads.
void ConfigScreen::selectApi(const QString& id, bool rebuild, bool preserveCurrent) {
    QList<ApiConfiguration> list;
    if (preserveCurrent) {
        list = updatedApiConfigurations();
    } else {
        for (const ApiConfiguration& entry : m_apis) {
            list.append(entry.normalized());
        }
    }
    if (list.isEmpty()) {
        return;
    }
    // The first entry is the fallback: an id that no entry has selects it, and m_selectedApiId
    // then takes its id and not the one asked for.
    ApiConfiguration chosen = list.first();
    for (const ApiConfiguration& entry : list) {
        if (entry.id == id) {
            chosen = entry;
            break;
        }
    }
    m_apis = list;
    showApi(chosen);
    // With rebuild false the caller has to call refresh() itself, or the list keeps showing the
    // earlier selection.
    if (rebuild) {
        refresh();
    }
}

// Puts an entry into the fields and marks it as selected. It neither stores the previous contents
// nor redraws, so callers take updatedApiConfigurations() before it and refresh after it.
void ConfigScreen::showApi(const ApiConfiguration& entry) {
    m_selectedApiId = entry.id;
    // Without this the fields' change handlers would redraw the list with a half-set entry.
    const bool updating = m_updating;
    m_updating = true;
    m_description->setText(entry.description);
    m_server->setText(entry.server);
    // Restores the earlier value and not simply false, so a caller that had already set the flag
    // keeps it.
    m_updating = updating;
}

// Adds an address on the default host and opens it for editing. The list is merged first, so what
// was typed for the present entry is kept.
void ConfigScreen::addApi() {
    const QList<ApiConfiguration> merged = updatedApiConfigurations();
    // Starts one past the number of entries and moves on while the id is taken, as deletions leave
    // gaps. With api_1 and api_3 left, n starts at 3, which is taken, so the new entry becomes
    // api_4 with the name "API 4".
    qsizetype n = merged.size() + 1;
    const auto taken = [&merged](const QString& id) {
        for (const ApiConfiguration& entry : merged) {
            if (entry.id == id) {
                return true;
            }
        }
        return false;
    };
    while (taken(QStringLiteral("api_%1").arg(n))) {
        ++n;
    }
    const ApiConfiguration added =
        ApiConfiguration{QStringLiteral("api_%1").arg(n), QStringLiteral("API %1").arg(n),
                         NorvaneConfig::defaultHost(), true}
            .normalized();
    m_apis = merged;
    m_apis.append(added);
    showApi(added);
    refresh();
}

// Removes one address and then shows the first of those left. Going through the merged list keeps
// the text typed for the selected entry when a different one is deleted.
void ConfigScreen::deleteApi(const QString& id) {
    if (m_apis.size() <= 1) {
        return;
    }
    QList<ApiConfiguration> remaining;
    for (const ApiConfiguration& entry : updatedApiConfigurations()) {
        if (entry.id != id) {
            remaining.append(entry);
        }
    }
    // Possible despite the guard above when all entries carry the same id; the list then stays as
    // it was.
    if (remaining.isEmpty()) {
        return;
    }
    m_apis = remaining;
    showApi(remaining.first());
    refresh();
}

// Returns the message to show, or no value when the text is valid. It judges the trimmed text, the
// form in which updatedApiConfigurations() takes it over, so a text of spaces alone counts as
// missing.
std::optional<QString> ConfigScreen::validateDescription(const QString& text) const {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return strings().config(QStringLiteral("descriptionRequired"));
    }
    if (trimmed.size() > ApiConfiguration::maxDescriptionLength) {
        return strings().config(QStringLiteral("maxCharacters"));
    }
    return std::nullopt;
}

std::optional<QString> ConfigScreen::validateServer(const QString& text) const {
    // The checks below see the normalised text, so whatever the normalising removes is not held
    // against the user.
    const QString server = ApiConfiguration::normalizeServer(text);
    if (server.isEmpty()) {
        return strings().config(QStringLiteral("serverRequired"));
    }
    // A host and an optional port only: a user, a path, a query or a fragment would steer
    // the service address.
    if (server.contains(QStringLiteral("://")) || !ApiConfiguration::isHostAndPort(server)) {
        return strings().config(QStringLiteral("serverOnly"));
    }
    return std::nullopt;
}

// Builds the address from the field as it stands, without validating it. When the normalised text
// is empty the default host takes its place, so the preview line is never left without a host.
QString ConfigScreen::apiPreview() const {
    QString server = ApiConfiguration::normalizeServer(m_server->text());
    if (server.isEmpty()) {
        server = NorvaneConfig::defaultHost();
    }
    return QStringLiteral("https://%1/service.asmx").arg(server);
}
