#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <optional>

#include "pos/models/api_configuration.h"
#include "pos/models/app_config_enums.h"
#include "pos/services/texts/pos_text.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

// The values of the back-office address section, as the configuration record holds them.
struct ConfigApiValues {
    // The saved addresses, in display order.
    QList<ApiConfiguration> apis;
    // The id of the address in use; values() always gives one of `apis`.
    QString activeApiId;
    TestCountry testCountry = TestCountry::automatic;

    // The entry with the active id, else the first one.
    ApiConfiguration activeApi() const;
};

// The "Configuração/API" section of the configuration screen: the device's saved
// back-office addresses, one of them edited at a time in two fields and the selected one
// made active by the save, then the demo-access country. The fields hold the truth about
// the selected entry until the list is merged with them: on a switch, an addition, a
// deletion and when the values are read.
class ConfigApiSection : public QWidget {
    Q_OBJECT

public:
    explicit ConfigApiSection(QWidget* parent = nullptr);

    // The loaded values: the list taken in its stored order, normalised, without merging
    // the fields into it; the fields show the active entry.
    void setValues(const ConfigApiValues& values);
    // The list merged with the fields, the selected entry as the active one.
    ConfigApiValues values() const;

    // Runs the field validators and shows their messages under the fields; true when both
    // accept what is typed.
    bool validate();
    // A message text, or none when the text is a valid description / server.
    static std::optional<QString> validateDescription(const QString& text, const PosText& texts);
    static std::optional<QString> validateServer(const QString& text, const PosText& texts);

    // Shows every text in the accessor's language.
    void setTexts(const PosText& texts);

private:
    QWidget* buildAddressEditor();

    // The address list merged with the fields: the selected entry replaced by the edited one.
    QList<ApiConfiguration> updatedApiConfigurations() const;
    // Makes the entry with that id the selected one (the first when there is none).
    void selectApi(const QString& id, bool rebuild = true, bool preserveCurrent = true);
    // Makes the entry the selected one and shows it in the two fields.
    void showApi(const ApiConfiguration& entry);
    void addApi();
    void deleteApi(const QString& id);
    // The service address the fields lead to.
    QString apiPreview() const;
    // Shows the state in every control.
    void refresh();

    PosText m_texts;
    QList<ApiConfiguration> m_apis;
    std::optional<QString> m_selectedApiId;
    TestCountry m_testCountry = TestCountry::automatic;
    bool m_updating = false;  // the fields are being set from the state

    QLabel* m_savedApis = nullptr;
    QLabel* m_singleApiNote = nullptr;
    QLabel* m_activeApiLabel = nullptr;
    QComboBox* m_activeApi = nullptr;
    QPushButton* m_addApi = nullptr;
    QToolButton* m_deleteApi = nullptr;
    QLabel* m_descriptionLabel = nullptr;
    QLineEdit* m_description = nullptr;
    QLabel* m_descriptionCounter = nullptr;
    QLabel* m_descriptionError = nullptr;
    QLabel* m_serverLabel = nullptr;
    QLineEdit* m_server = nullptr;
    QLabel* m_serverError = nullptr;
    QCheckBox* m_useHttps = nullptr;
    QLabel* m_preview = nullptr;
    QLabel* m_testCountryLabel = nullptr;
    QComboBox* m_testCountryBox = nullptr;
    QLabel* m_testCountryHelp = nullptr;
};
