#pragma once

#include "models/leak.h"
#include "models/project.h"
#include "models/project_energy.h"
#include "pages/widgets/text_form_field.h"
#include "utils/units.h"

#include <QCoro/QCoroTask>

#include <QHash>
#include <QMap>
#include <QWidget>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QToolButton;

// The "Project Info" form of the detail page: name, price, currency, operating
// hours, the report's energy figures (specific power, CO2 factor), note, and
// the flow and pressure rows with their unit menus. A unit choice changes only
// the form (the specific power is shown in the chosen unit system); Save
// writes the project, its energy figures when they changed and, when its
// units, price or hours changed, every leak converted to them.
class ProjectSettingsSection : public QWidget
{
    Q_OBJECT

public:
    explicit ProjectSettingsSection(QWidget *parent = nullptr);

    // What the form holds; a unit not chosen in a menu is the project's.
    struct Values
    {
        QString name;
        QString note;
        QString currency;
        QString priceText;
        std::optional<double> price; // nothing when the text is no finite number
        qint64 hours = 0;
        QString flowUnit;
        QString pressureUnit;
        QString volumeUnit;
        QString powerText;
        QString co2Text;
        // The energy figures, the specific power per m³/min; nothing when a
        // text is no finite number.
        std::optional<ProjectEnergy> energy;
    };

    // Shows the project of a build, with its leaks (what Save converts). The
    // fields take the project's texts on the first load, and later while
    // nothing was typed or chosen in the form (another computer's change then
    // shows); what was typed is kept. The price label and the unit rows follow
    // every load.
    void load(const Project &project, const std::vector<Leak> &leaks, bool metric, const ProjectEnergy &energy = {});
    Values values() const;

    // The flow of the form's Save. On a team server a project, or one of its
    // leaks, that another computer changed since it was shown is not
    // overwritten unseen: the user reloads the project or keeps their own.
    QCoro::Task<> save();
    void chooseFlowUnit(FlowUnit unit);
    void choosePressureUnit(PressureUnit unit);

    // A field by key: "project.name", "project.price", "project.currency",
    // "project.hours", "project.power", "project.co2", "project.note".
    TextFormField *field(const QString &key) const { return m_fields.value(key); }
    QPushButton *saveButton() const { return m_save; }
    QString priceLabel() const;
    // A unit row as it reads, label and unit.
    QString flowUnitText() const;
    QString pressureUnitText() const;
    // The entries of a row's menu; none when the row has no menu button.
    QStringList flowMenuEntries() const;
    QStringList pressureMenuEntries() const;

private:
    // What the fields were filled from and the texts they were given.
    struct Filled
    {
        Project project;
        ProjectEnergy energy;
        QStringList texts;
    };
    void fill(const Project &project, const ProjectEnergy &energy);
    QStringList texts() const;
    // Whether a text was typed or a unit chosen since the fields were filled.
    bool typedIn() const;
    // The rows show the project's units again, the console its price.
    void forgetChoices();
    // "Reload": the next load shows the stored project.
    void dropEdits();
    void updateUnitRows();
    // Whether the form's flow unit is cfm (the specific power per 100 cfm).
    bool formImperial() const;

    std::optional<Project> m_project;
    std::vector<Leak> m_leaks;
    QHash<QString, QString> m_leakVersions; // of m_leaks, by id
    bool m_metric = true;
    std::optional<Filled> m_filledFrom;
    QString m_filledVersion; // the stored project's when the form was filled
    // The price of the last save, shown by later loads instead of the project's.
    std::optional<double> m_savedPrice;
    ProjectEnergy m_energy;
    // The unit system the specific power field's text is in, the text the
    // form put there and the value per m³/min it stands for (so that showing
    // it in the other system and back changes nothing).
    bool m_powerImperial = false;
    QString m_powerShown;
    double m_powerShownValue = 0;
    void showPower(double perCubicMetrePerMinute);
    // The specific power typed, per m³/min; nothing for text that is no number.
    std::optional<double> typedPower() const;
    std::optional<QString> m_selectedFlowUnit, m_selectedPressureUnit, m_selectedVolumeUnit;

    Form m_form;
    QMap<QString, TextFormField *> m_fields;
    QLabel *m_flowLabel = nullptr;
    QLabel *m_flowValue = nullptr;
    QToolButton *m_flowMenu = nullptr;
    QLabel *m_pressureLabel = nullptr;
    QLabel *m_pressureValue = nullptr;
    QToolButton *m_pressureMenu = nullptr;
    QPushButton *m_save = nullptr;
};
