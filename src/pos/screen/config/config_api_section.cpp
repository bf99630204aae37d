/*
 * Edits a list of service addresses, one at a time, together with a test country. The entry being
 * edited lives in the two text fields, while the list keeps its last stored form;
 * updatedApiConfigurations() merges the two, and reading the values, adding or deleting starts
 * from that merge so typed text is kept. Changes to the list or the selection end in a redraw by
 * refresh(), which writes to the widgets but never to the list. Checking is a separate step:
 * values() does not call validate().
 */
#include "pos/screen/config/config_api_section.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "models/plain_tool_tip.h"
#include "pos/screen/config/config_form.h"
#include "services/base/norvane_config.h"
#include "widgets/norvane_icons.h"
#include "widgets/norvane_theme.h"

namespace {

// Widest label of an address in the drop-down before it is cut.
constexpr int addressLabelWidth = 420;

QIcon plusIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            // Both strokes run from 5 to 19 and cross at (12, 12), so each arm is 7 units long.
            p.drawLine(QPointF(12, 5), QPointF(12, 19));
            p.drawLine(QPointF(5, 12), QPointF(19, 12));
        },
        colour);
}

QIcon deleteIcon(const QColor& colour) {
    return NorvaneIcons::drawn(
        [](QPainter& p) {
            // The lid line lies at y 6.5, and the handle above it and the body below it both start
            // and end at that height so the outlines join. The body narrows from 12 units wide at
            // the lid to 10 at y 20.
            p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
            p.drawPolyline(QPolygonF({QPointF(9, 6.5), QPointF(9.5, 4), QPointF(14.5, 4), QPointF(15, 6.5)}));
            p.drawPolyline(QPolygonF({QPointF(6, 6.5), QPointF(7, 20), QPointF(17, 20), QPointF(18, 6.5)}));
            p.drawLine(QPointF(10, 10), QPointF(10, 16.5));
            p.drawLine(QPointF(14, 10), QPointF(14, 16.5));
        },
        colour);
}

// Marks a field as refused (or not) and shows the message under it.
void showFieldError(QLineEdit* field, QLabel* message, const std::optional<QString>& error) {
    // A style sheet rule that depends on a dynamic property is not evaluated again when the
    // property changes; unpolishing and polishing the field makes the new state visible.
    field->setProperty("error", error.has_value());
    field->style()->unpolish(field);
    field->style()->polish(field);
    message->setText(error.value_or(QString()));
    message->setVisible(error.has_value());
}

}  // namespace

// An unknown active id falls back to the first entry, and an empty list gives a
// default-constructed one.
ApiConfiguration ConfigApiValues::activeApi() const {
    for (const ApiConfiguration& entry : apis) {
        if (entry.id == activeApiId) {
            return entry;
        }
    }
    return apis.value(0);
}

ConfigApiSection::ConfigApiSection(QWidget* parent)
    : QWidget(parent), m_texts(PosText::fromCode(QStringLiteral("pt-PT"))) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(10);
    box->addWidget(buildAddressEditor());

    m_testCountryLabel = ConfigForm::label(this, QStringLiteral("testCountryLabel"));
    box->addWidget(m_testCountryLabel);
    m_testCountryBox = new QComboBox(this);
    m_testCountryBox->setObjectName(QStringLiteral("testCountry"));
    // activated comes only from a choice by the user, so the refill in refresh() does not come
    // back here. A name that matches no country leaves the stored one, and the redraw is given
    // that one to select.
    connect(m_testCountryBox, &QComboBox::activated, this, [this](int index) {
        if (auto member = memberNamed<TestCountry>(m_testCountryBox->itemData(index).toString())) {
            m_testCountry = *member;
        }
        refresh();
    });
    box->addWidget(m_testCountryBox);
    m_testCountryHelp = ConfigForm::help(this, QStringLiteral("testCountryHelp"));
    box->addWidget(m_testCountryHelp);

    // Has to come last: it sets texts on the widgets built above and ends in refresh(), which
    // reads the fields.
    setTexts(m_texts);
}

QWidget* ConfigApiSection::buildAddressEditor() {
    auto* editor = new QWidget(this);
    editor->setObjectName(QStringLiteral("addressEditor"));
    auto* layout = new QVBoxLayout(editor);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    m_savedApis = ConfigForm::label(editor, QStringLiteral("savedApis"));
    layout->addWidget(m_savedApis);
    m_singleApiNote = ConfigForm::help(editor, QStringLiteral("singleApiNote"));
    layout->addWidget(m_singleApiNote);
    m_activeApiLabel = ConfigForm::label(editor, QStringLiteral("activeApiLabel"));
    layout->addWidget(m_activeApiLabel);
    m_activeApi = new QComboBox(editor);
    m_activeApi->setObjectName(QStringLiteral("activeApi"));
    // The width follows a minimum of 16 characters instead of the widest item, so a long address
    // does not stretch the form.
    m_activeApi->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_activeApi->setMinimumContentsLength(16);
    connect(m_activeApi, &QComboBox::activated, this,
            [this](int index) { selectApi(m_activeApi->itemData(index).toString()); });
    layout->addWidget(m_activeApi);

    auto* buttons = new QHBoxLayout;
    m_addApi = new QPushButton(plusIcon(NorvaneTheme::primary()), QString(), editor);
    m_addApi->setObjectName(QStringLiteral("addApi"));
    m_addApi->setProperty("variant", QStringLiteral("outlined"));
    m_addApi->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_addApi, &QPushButton::clicked, this, &ConfigApiSection::addApi);
    buttons->addWidget(m_addApi, 1);
    m_deleteApi = new QToolButton(editor);
    m_deleteApi->setObjectName(QStringLiteral("deleteApi"));
    m_deleteApi->setIcon(deleteIcon(NorvaneTheme::error()));
    m_deleteApi->setIconSize(QSize(22, 22));
    m_deleteApi->setAutoRaise(true);
    connect(m_deleteApi, &QToolButton::clicked, this, [this] {
        if (m_selectedApiId) {
            deleteApi(*m_selectedApiId);
        }
    });
    buttons->addWidget(m_deleteApi);
    layout->addLayout(buttons);

    m_descriptionLabel = ConfigForm::label(editor, QStringLiteral("apiDescriptionLabel"));
    layout->addWidget(m_descriptionLabel);
    m_description = new QLineEdit(editor);
    m_description->setObjectName(QStringLiteral("apiDescription"));
    m_description->setMaxLength(int(ApiConfiguration::maxDescriptionLength));
    // Typing redraws the counter, the preview and the entry's label in the list. The flag is up
    // while showApi() fills the fields, and that method's callers see to the redraw.
    connect(m_description, &QLineEdit::textChanged, this, [this] {
        if (!m_updating) {
            refresh();
        }
    });
    layout->addWidget(m_description);
    m_descriptionError = ConfigForm::error(editor, QStringLiteral("apiDescriptionError"));
    layout->addWidget(m_descriptionError);
    m_descriptionCounter = ConfigForm::help(editor, QStringLiteral("apiDescriptionCounter"));
    m_descriptionCounter->setAlignment(Qt::AlignRight);
    layout->addWidget(m_descriptionCounter);

    m_serverLabel = ConfigForm::label(editor, QStringLiteral("apiServerLabel"));
    layout->addWidget(m_serverLabel);
    m_server = new QLineEdit(editor);
    m_server->setObjectName(QStringLiteral("apiServer"));
    m_server->setInputMethodHints(Qt::ImhUrlCharactersOnly | Qt::ImhNoAutoUppercase);
    connect(m_server, &QLineEdit::textChanged, this, [this] {
        if (!m_updating) {
            refresh();
        }
    });
    layout->addWidget(m_server);
    m_serverError = ConfigForm::error(editor, QStringLiteral("apiServerError"));
    layout->addWidget(m_serverError);

    // Every address goes over HTTPS: the switch only says so, ticked and disabled, with a
    // tooltip that tells why.
    m_useHttps = new QCheckBox(editor);
    m_useHttps->setObjectName(QStringLiteral("useHttps"));
    m_useHttps->setChecked(true);
    m_useHttps->setEnabled(false);
    layout->addWidget(m_useHttps);

    m_preview = ConfigForm::label(editor, QStringLiteral("apiPreview"));
    layout->addWidget(m_preview);
    return editor;
}

// The list is stored first because selectApi() reads it. The fields still hold the previous entry,
// so they must not be merged into the new list, and the redraw waits until the country is set too.
// With an empty list selectApi() returns early and the fields stay as they were.
void ConfigApiSection::setValues(const ConfigApiValues& values) {
    m_apis = values.apis;
    selectApi(values.activeApiId, false, false);
    m_testCountry = values.testCountry;
    refresh();
}

ConfigApiValues ConfigApiSection::values() const {
    ConfigApiValues values;
    values.apis = updatedApiConfigurations();
    // The merged list has at least the edited entry, so first() has something to return. It also
    // serves as the active entry when nothing is selected yet.
    values.activeApiId = values.apis.first().id;
    for (const ApiConfiguration& entry : values.apis) {
        if (m_selectedApiId && entry.id == *m_selectedApiId) {
            values.activeApiId = entry.id;
            break;
        }
    }
    values.testCountry = m_testCountry;
    return values;
}

void ConfigApiSection::setTexts(const PosText& texts) {
    m_texts = texts;
    const auto t = [&texts](const char* key) { return texts.config(QString::fromLatin1(key)); };
    m_singleApiNote->setText(t("singleApi"));
    m_activeApiLabel->setText(t("activeApi"));
    m_addApi->setText(t("addApi"));
    m_deleteApi->setToolTip(t("deleteApi"));
    m_descriptionLabel->setText(t("apiName"));
    m_serverLabel->setText(t("apiServer"));
    m_useHttps->setText(t("useHttps"));
    m_useHttps->setToolTip(t("useHttpsFixed"));
    m_testCountryLabel->setText(t("testCountry"));
    m_testCountryHelp->setText(t("testCountryHelp"));
    // The count, the characters, the preview and the country names are worded in refresh(), so
    // they change language only through this call.
    refresh();
}

void ConfigApiSection::refresh() {
    const QList<ApiConfiguration> merged = updatedApiConfigurations();
    m_savedApis->setText(
        m_texts.config(QStringLiteral("savedApis"), {{QStringLiteral("count"), merged.size()}}));

    // An empty list counts as single too, since the merge then holds just the entry in the fields.
    const bool single = m_apis.size() < 2;
    m_singleApiNote->setVisible(single);
    m_activeApiLabel->setVisible(!single);
    m_activeApi->setVisible(!single);
    {
        const QSignalBlocker blocker(m_activeApi);
        m_activeApi->clear();
        const QFontMetrics metrics(m_activeApi->font());
        for (const ApiConfiguration& entry : merged) {
            const QString description = entry.description.trimmed();
            const QString label = (description.isEmpty() ? QStringLiteral("Configuração") : description) +
                                  QStringLiteral(" · ") + entry.normalizedServer();
            // The label is cut to the pixel limit, the tooltip carries it whole, and the id
            // travels as item data so that a choice does not depend on the text.
            m_activeApi->addItem(metrics.elidedText(label, Qt::ElideRight, addressLabelWidth), entry.id);
            m_activeApi->setItemData(m_activeApi->count() - 1, plainToolTip(label), Qt::ToolTipRole);
        }
        // Without a selected id the search normally finds nothing and gives -1, which leaves the
        // box with no current item.
        m_activeApi->setCurrentIndex(m_activeApi->findData(m_selectedApiId.value_or(QString())));
    }
    m_deleteApi->setEnabled(m_apis.size() > 1);

    // Counts the text as typed, while validateDescription() trims it first: "Loja " shows 5 here
    // and is checked as 4.
    m_descriptionCounter->setText(m_texts.config(
        QStringLiteral("characters"), {{QStringLiteral("current"), m_description->text().size()},
                                       {QStringLiteral("max"), ApiConfiguration::maxDescriptionLength}}));
    m_preview->setText(m_texts.config(QStringLiteral("willUse"), {{QStringLiteral("url"), apiPreview()}}));

    // The item data is the country's name in code, not the translated label, so the choice
    // survives a change of language.
    ConfigForm::setItems(
        m_testCountryBox,
        {{m_texts.config(QStringLiteral("testCountryAutomatic")), nameOf(TestCountry::automatic)},
         {m_texts.config(QStringLiteral("testCountryPortugal")), nameOf(TestCountry::portugal)},
         {m_texts.config(QStringLiteral("testCountryBrazil")), nameOf(TestCountry::brazil)}},
        nameOf(m_testCountry));
}

// Returns a copy of the list with the fields' content in place of the selected entry, at the same
// position. With api_1 and api_2 stored and api_2 selected, the result is the stored api_1
// followed by api_2 as typed. Ids have to be unique: each entry with the selected id would be
// replaced. A blank description becomes "POS", and with no selection the entry is called api_1.
QList<ApiConfiguration> ConfigApiSection::updatedApiConfigurations() const {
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
    // Reached when the list is empty or lacks the selected id; the typed entry is then added at
    // the end.
    if (!found) {
        merged.append(edited);
    }
    return merged;
}

// Makes the entry with this id the edited one, or the first when the id is unknown. With
// preserveCurrent the text in the fields is merged into the list first; without it that text is
// dropped. An empty list changes nothing.
void ConfigApiSection::selectApi(const QString& id, bool rebuild, bool preserveCurrent) {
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
    ApiConfiguration chosen = list.first();
    for (const ApiConfiguration& entry : list) {
        if (entry.id == id) {
            chosen = entry;
            break;
        }
    }
    // The list was built before this point because showApi() overwrites the fields, the only place
    // where unsaved typing is held.
    m_apis = list;
    showApi(chosen);
    if (rebuild) {
        refresh();
    }
}

void ConfigApiSection::showApi(const ApiConfiguration& entry) {
    m_selectedApiId = entry.id;
    // Without this the fields' change handlers would redraw the list with a half-set entry.
    const bool updating = m_updating;
    m_updating = true;
    m_description->setText(entry.description);
    m_server->setText(entry.server);
    // Puts back the earlier value rather than false, so a call made during a wider update does not
    // lift that update's guard.
    m_updating = updating;
}

void ConfigApiSection::addApi() {
    const QList<ApiConfiguration> merged = updatedApiConfigurations();
    // Counting starts after the list's size and skips ids in use: with api_1 and api_3 left, n
    // starts at 3, finds it taken and gives api_4, shown as "API 4".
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
    // The merged list replaces the stored one before showApi() fills the fields with the new
    // entry; otherwise the text typed for the previous entry would be lost.
    m_apis = merged;
    m_apis.append(added);
    showApi(added);
    refresh();
}

// The last entry cannot be deleted. After a deletion the first remaining entry is selected, and an
// unknown id removes nothing but still moves the selection there. The delete button passes a
// reference to the selected id itself, so the filtering must be finished before showApi() changes
// it.
void ConfigApiSection::deleteApi(const QString& id) {
    if (m_apis.size() <= 1) {
        return;
    }
    QList<ApiConfiguration> remaining;
    for (const ApiConfiguration& entry : updatedApiConfigurations()) {
        if (entry.id != id) {
            remaining.append(entry);
        }
    }
    if (remaining.isEmpty()) {
        return;
    }
    m_apis = remaining;
    showApi(remaining.first());
    refresh();
}

// Looks only at the entry in the fields, not at the others in the list. Both checks run before the
// result is formed, so both messages appear together and a field that now passes loses its mark.
bool ConfigApiSection::validate() {
    const std::optional<QString> description = validateDescription(m_description->text(), m_texts);
    const std::optional<QString> server = validateServer(m_server->text(), m_texts);
    showFieldError(m_description, m_descriptionError, description);
    showFieldError(m_server, m_serverError, server);
    return !description && !server;
}

std::optional<QString> ConfigApiSection::validateDescription(const QString& text, const PosText& texts) {
    const QString trimmed = text.trimmed();
    // A blank name is refused here, although the merge would replace it with "POS".
    if (trimmed.isEmpty()) {
        return texts.config(QStringLiteral("descriptionRequired"));
    }
    if (trimmed.size() > ApiConfiguration::maxDescriptionLength) {
        return texts.config(QStringLiteral("maxCharacters"));
    }
    return std::nullopt;
}

std::optional<QString> ConfigApiSection::validateServer(const QString& text, const PosText& texts) {
    // The check works on the normalized text, the same form that apiPreview() uses.
    const QString server = ApiConfiguration::normalizeServer(text);
    if (server.isEmpty()) {
        return texts.config(QStringLiteral("serverRequired"));
    }
    // A host and an optional port only: a user, a path, a query or a fragment would steer
    // the service address.
    if (server.contains(QStringLiteral("://")) || !ApiConfiguration::isHostAndPort(server)) {
        return texts.config(QStringLiteral("serverOnly"));
    }
    return std::nullopt;
}

QString ConfigApiSection::apiPreview() const {
    // The address the entry will have: its server, or the default host, always over https.
    ApiConfiguration preview;
    preview.server = ApiConfiguration::normalizeServer(m_server->text());
    // An empty server shows the default host in the preview, yet validateServer() still refuses
    // it.
    if (preview.server.isEmpty()) {
        preview.server = NorvaneConfig::defaultHost();
    }
    return preview.apiUrl();
}
