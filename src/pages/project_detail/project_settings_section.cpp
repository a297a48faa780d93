/*
 * Edits a project's settings and writes them back together with the leaks whose values depend on
 * its units. load() hands in the stored project, its leaks and its energy figures, and fills the
 * fields only while typedIn() finds no edits, so a reload does not wipe typed text. m_filledFrom
 * holds what the fields were last filled from and is the baseline for that test. Chosen units are
 * kept apart from the stored project until forgetChoices() clears them, and updateUnitRows()
 * derives labels, menus and the shown specific power from both. save() validates the form, takes
 * one copy of its values and hands the write, reload and retry steps to changed_elsewhere::save.
 */
#include "pages/project_detail/project_settings_section.h"

#include "my_app/keyboard.h"
#include "pages/widgets/changed_elsewhere.h"
#include "utils/leak_units.h"
#include "platform/platform.h"
#include "state/live_refresh.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/detach.h"
#include "utils/number_text.h"
#include "utils/utils.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A real typed into a number field (the price, the specific power, the CO2
// factor); nothing for text that is no finite number.
std::optional<double> parseNumber(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// The specific power and the CO2 factor as typed: numbers within reason.
constexpr double kMaxSpecificPower = 100;
// Both limits are themselves accepted: a factor of 5 passes, 5.1 does not. The power limit counts
// in kW per m³/min even while the form shows kW per 100 cfm.
constexpr double kMaxCo2Factor = 5;

QString powerLabel(bool imperial)
{
    return imperial ? QStringLiteral("Specific power (kW per 100 cfm) *")
                    : QStringLiteral("Specific power (kW per m³/min) *");
}

// A unit row's menu button: its text is the arrow, so the style's own menu
// indicator is left out (the button would show two arrows).
class UnitMenuButton : public QToolButton
{
public:
    explicit UnitMenuButton(QWidget *parent) : QToolButton(parent)
    {
        setText(QStringLiteral("▾"));
        setPopupMode(QToolButton::InstantPopup);
        // setMenu does not take ownership, so the button is made the menu's parent and deletes it.
        // The menu has to exist from the start, because updateUnitRows() and menuEntries() use
        // menu() without testing it.
        setMenu(new QMenu(this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        // The flag is cleared in this paint's option only, so the button keeps its menu and still
        // opens it. Calling the base paintEvent would draw the indicator again.
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        // A key that pressOnReturn does not take goes on to the base class, so the button's usual
        // keys keep working.
        if (!keyboard::pressOnReturn(this, event))
            QToolButton::keyPressEvent(event);
    }
};

// The versions of the leaks as the store read them (none on this computer's file).
QHash<QString, QString> versionsOf(const std::vector<Leak> &leaks)
{
    const LeakState &leakState = stores::get<LeakState>();
    QHash<QString, QString> versions;
    for (const Leak &leak : leaks) {
        const QString version = leakState.versionOf(leak.id);
        // A leak without a version gets no entry at all rather than an empty one, so a missing key
        // means that the store gave no version for it.
        if (!version.isEmpty())
            versions.insert(leak.id, version);
    }
    return versions;
}

QStringList menuEntries(QToolButton *button)
{
    QStringList entries;
    // isVisibleTo asks whether the button would show once its parent does, so the entries are also
    // right while the page is not on screen. A button that updateUnitRows() has hidden gives an
    // empty list.
    if (button->isVisibleTo(button->parentWidget())) {
        for (QAction *action : button->menu()->actions())
            entries << action->text();
    }
    return entries;
}

} // namespace

ProjectSettingsSection::ProjectSettingsSection(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);

    // Registers a field twice: in m_fields for lookup by key and in m_form so that save()
    // validates it. A field left out of m_fields would also be missed by texts(), and so by the
    // test for unsaved edits.
    auto addField = [&](const QString &key, TextFormField *field) {
        m_fields.insert(key, field);
        m_form.add(field);
        return field;
    };
    auto *name =
        addField(QStringLiteral("project.name"), new TextFormField(QStringLiteral("Project name *"), 28, this));
    name->setRequired(QStringLiteral("Name is Required"));
    // The label is only a beginning here. updateUnitRows() completes it with the volume unit and
    // sets the required message, on every load and unit choice.
    auto *price = addField(QStringLiteral("project.price"), new TextFormField(QStringLiteral("Cost/"), 10, this));
    price->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *currency =
        addField(QStringLiteral("project.currency"), new TextFormField(QStringLiteral("Currency *"), 3, this));
    currency->setRequired(QStringLiteral("Currency is Required"));
    auto *hours = addField(QStringLiteral("project.hours"),
                           new TextFormField(QStringLiteral("Operating hours/year :*"), 4, this));
    hours->setDigitsOnly(true);
    hours->setRequired(QStringLiteral("Operating hours/year is Required"));
    hours->setCheck([](const QString &text) {
        // The highest value that passes is 8783; 8784 itself is refused.
        return text.toLongLong() >= 8784 ? QStringLiteral("hours/year should less then 8784(24*366)") : QString();
    });
    auto *power = addField(QStringLiteral("project.power"), new TextFormField(powerLabel(false), 6, this));
    power->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    power->setRequired(QStringLiteral("Specific power is Required"));
    // Judged per m³/min whatever the unit shown, and on the value the text
    // stands for (a shown "0.00" may be a stored 0.004); the limit is given in
    // the unit shown.
    power->setCheck([this](const QString &) {
        // typedPower() already returns the value per m³/min, so one comparison serves both units.
        // Text that is no number gives no value and ends in the message below.
        const std::optional<double> value = typedPower();
        // Example for the cfm message: 100 kW per m³/min is about 283.168 kW per 100 cfm and is
        // named as 283.16. Rounded to the nearest it would read 283.17, which converts back to
        // slightly more than 100 and would be refused.
        if (value && *value > 0 && *value <= kMaxSpecificPower)
            return QString();
        // Rounded down, so that the number named passes.
        if (m_powerImperial)
            return QStringLiteral("Specific power must be a number above 0 and at most %1 kW per 100 cfm")
                .arg(numtext::fixed(std::floor(energy::perHundredCfm(kMaxSpecificPower) * 100) / 100, 2));
        return QStringLiteral("Specific power must be a number above 0 and at most %1 kW per m³/min")
            .arg(kMaxSpecificPower);
    });
    auto *co2 = addField(QStringLiteral("project.co2"), new TextFormField(QStringLiteral("CO2 factor (kg/kWh) *"), 6, this));
    co2->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    co2->setRequired(QStringLiteral("CO2 factor is Required"));
    co2->setCheck([](const QString &text) {
        const std::optional<double> value = parseNumber(text);
        // Zero passes here, unlike for the specific power. Text that is no number fails because
        // parseNumber() returns nothing.
        return value && *value >= 0 && *value <= kMaxCo2Factor
                   ? QString()
                   : QStringLiteral("CO2 factor must be a number from 0 to %1").arg(kMaxCo2Factor);
    });
    auto *note = addField(QStringLiteral("project.note"),
                          new TextFormField(QStringLiteral("Note/Additional survey info"), 100, this));
    note->setMaxLines(5);

    auto *left = new QVBoxLayout;
    left->addWidget(name);
    left->addWidget(price);
    left->addWidget(currency);
    left->addWidget(hours);
    left->addWidget(power);
    left->addWidget(co2);
    left->addStretch();

    // Takes the member pointers by reference and sets them, so one helper builds both unit rows.
    // Texts and menu entries stay empty until updateUnitRows() runs with a project.
    auto unitRow = [&](QLabel *&label, QLabel *&value, QToolButton *&menuButton) {
        // The label, the shown unit and the menu button, a space apart.
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        label = new QLabel(this);
        value = new QLabel(this);
        menuButton = new UnitMenuButton(this);
        row->addWidget(label);
        row->addWidget(value);
        row->addWidget(menuButton);
        row->addStretch();
        return row;
    };
    auto *right = new QVBoxLayout;
    right->addLayout(unitRow(m_flowLabel, m_flowValue, m_flowMenu));
    right->addLayout(unitRow(m_pressureLabel, m_pressureValue, m_pressureMenu));
    right->addWidget(note);
    right->addStretch();

    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    m_save = new QPushButton(QStringLiteral("Save"), this);
    m_save->setAccessibleName(QStringLiteral("Save"));
    // save() is a coroutine and a click handler cannot await it, so it is detached and runs on by
    // itself. The section may be deleted meanwhile, which is why save() keeps a QPointer to it.
    connect(m_save, &QPushButton::clicked, this, [this] { flows::detach(save()); });
    grid->addWidget(m_save, 1, 0, 1, 2, Qt::AlignLeft);
    // The shortcut works only while the focus is inside this section, so it does not save these
    // settings from another part of the page.
    keyboard::saveShortcut(this, m_save, Qt::WidgetWithChildrenShortcut);

    // Tab goes down the left column, then down the right one.
    QWidget::setTabOrder(co2->editor(), m_flowMenu);
    // The note field is created before the menu buttons, so without these calls Tab would reach it
    // first. Each call continues from the widget the previous one placed, so their order matters.
    QWidget::setTabOrder(m_flowMenu, m_pressureMenu);
    QWidget::setTabOrder(m_pressureMenu, note->editor());
}

void ProjectSettingsSection::load(const Project &project, const std::vector<Leak> &leaks, bool metric,
                                  const ProjectEnergy &energy)
{
    // Set before fill() and updateUnitRows(), which read the flow unit from m_project through
    // formImperial().
    m_project = project;
    m_leaks = leaks;
    // The versions of the rows Save converts, as they are now.
    m_leakVersions = versionsOf(leaks);
    // The rows and their versions are replaced on each load, even while the form holds edits; only
    // the fields and m_filledVersion wait.
    m_metric = metric;
    const QString priceText = numtext::shortest(m_savedPrice.value_or(project.cost_per_unit));
    console::print(QStringLiteral("cost_per_unit: ") + priceText);
    console::print(QStringLiteral("--------buildProjectInfo2-------"));
    console::print(QStringLiteral("volumeUnit: ") + project.volume_unit + QStringLiteral(", init: ") + priceText);
    console::print(QStringLiteral("init : ") + priceText);
    // The fields follow the stored project until something is typed or chosen.
    if (!typedIn()) {
        // Fields that already stand for the same project and figures are not set again.
        if (!m_filledFrom || m_filledFrom->project != project || !(m_filledFrom->energy == energy))
            fill(project, energy);
        // Taken even when the fill was skipped, since equal contents may carry a newer version.
        // While there are edits the older version stays, so save() still names the state the user
        // started from and a change made elsewhere in between is noticed.
        m_filledVersion = stores::get<ProjectState>().versionOf(project.id);
    }
    updateUnitRows();
}

void ProjectSettingsSection::fill(const Project &project, const ProjectEnergy &energy)
{
    // Another computer's project: its units and price, not the last save's.
    if (m_filledFrom)
        forgetChoices();
    m_fields[QStringLiteral("project.name")]->setText(project.name);
    m_fields[QStringLiteral("project.price")]->setText(numtext::shortest(project.cost_per_unit));
    m_fields[QStringLiteral("project.currency")]->setText(project.currency_unit);
    m_fields[QStringLiteral("project.hours")]->setText(QString::number(project.operating_hour_per_year));
    m_fields[QStringLiteral("project.note")]->setText(project.note);
    m_energy = energy;
    // Decided after old choices were dropped and before showPower(), which picks the displayed
    // unit by this flag.
    m_powerImperial = formImperial();
    showPower(energy.specific_power);
    m_fields[QStringLiteral("project.co2")]->setText(numtext::shortest(energy.co2_factor));
    // Has to come last: the baseline is the text as displayed, so a specific power of 6.123 is
    // remembered as "6.12" and does not count as an edit.
    m_filledFrom = Filled{project, energy, texts()};
}

QStringList ProjectSettingsSection::texts() const
{
    // The list carries no keys, so two results can be compared only because the fields are
    // registered in the constructor and the set does not change afterwards.
    QStringList texts;
    for (const TextFormField *field : m_fields)
        texts << field->text();
    return texts;
}

bool ProjectSettingsSection::typedIn() const
{
    if (!m_filledFrom)
        return false;
    const Project &filled = m_filledFrom->project;
    // A choice equal to the filled unit does not count as an edit. After a save the selected units
    // are set but match the saved project, so the next load can still refresh the fields.
    auto chosen = [](const std::optional<QString> &unit, const QString &filledUnit) {
        return unit && *unit != filledUnit;
    };
    return texts() != m_filledFrom->texts || chosen(m_selectedFlowUnit, filled.flow_unit)
           || chosen(m_selectedPressureUnit, filled.pressure_unit) || chosen(m_selectedVolumeUnit, filled.volume_unit);
}

void ProjectSettingsSection::showPower(double perCubicMetrePerMinute)
{
    // The exact value is kept beside its rounded text, so that typedPower() can return it while
    // the text is untouched.
    m_powerShownValue = perCubicMetrePerMinute;
    m_powerShown = numtext::fixed(
        m_powerImperial ? energy::perHundredCfm(perCubicMetrePerMinute) : perCubicMetrePerMinute, 2);
    m_fields[QStringLiteral("project.power")]->setText(m_powerShown);
}

std::optional<double> ProjectSettingsSection::typedPower() const
{
    const QString text = m_fields[QStringLiteral("project.power")]->text().trimmed();
    // Untouched text stands for the exact value behind it: a stored 0.004 shown as "0.00" comes
    // back as 0.004, not 0. Parsing it would change the figure on each save or unit switch.
    if (text == m_powerShown)
        return m_powerShownValue;
    const std::optional<double> value = parseNumber(text);
    if (!value)
        return std::nullopt;
    return m_powerImperial ? energy::perCubicMetrePerMinute(*value) : *value;
}

bool ProjectSettingsSection::formImperial() const
{
    // The chosen flow unit wins over the stored one. The metric setting plays no part, so a cfm
    // project shows its power per 100 cfm on a metric page too.
    const QString flow = m_selectedFlowUnit.value_or(m_project ? m_project->flow_unit : QString());
    return flow == QLatin1String("cfm");
}

ProjectSettingsSection::Values ProjectSettingsSection::values() const
{
    Values v;
    v.name = m_fields[QStringLiteral("project.name")]->text();
    v.note = m_fields[QStringLiteral("project.note")]->text();
    v.currency = m_fields[QStringLiteral("project.currency")]->text();
    v.priceText = m_fields[QStringLiteral("project.price")]->text();
    // Stays empty when the text is no number. priceText keeps what was typed, so that the error
    // raised in save() can quote it.
    v.price = parseNumber(v.priceText);
    v.hours = m_fields[QStringLiteral("project.hours")]->text().toLongLong();
    const Project project = m_project.value_or(Project{});
    v.flowUnit = m_selectedFlowUnit.value_or(project.flow_unit);
    v.pressureUnit = m_selectedPressureUnit.value_or(project.pressure_unit);
    v.volumeUnit = m_selectedVolumeUnit.value_or(project.volume_unit);
    v.powerText = m_fields[QStringLiteral("project.power")]->text();
    v.co2Text = m_fields[QStringLiteral("project.co2")]->text();
    const std::optional<double> power = typedPower();
    const std::optional<double> co2 = parseNumber(v.co2Text);
    // The two figures form one record, so energy is set only when both could be read.
    if (power && co2)
        v.energy = ProjectEnergy{*power, *co2};
    return v;
}

QString ProjectSettingsSection::priceLabel() const
{
    return m_fields[QStringLiteral("project.price")]->label();
}

void ProjectSettingsSection::updateUnitRows()
{
    if (!m_project)
        return;
    const Project &p = *m_project;
    const QString volume = m_selectedVolumeUnit.value_or(p.volume_unit);
    TextFormField *price = m_fields[QStringLiteral("project.price")];
    price->setLabel(QStringLiteral("Cost/") + volume + QStringLiteral(" :*"));
    price->setRequired(QStringLiteral("Cost/") + volume + QStringLiteral(" is Required"));

    // The specific power follows the unit system of the chosen flow unit; a
    // typed number is converted with it.
    const bool imperial = formImperial();
    TextFormField *power = m_fields[QStringLiteral("project.power")];
    if (imperial != m_powerImperial) {
        // Read before the flag changes, because typedPower() interprets the text in the old unit.
        // A typed 6 per m³/min becomes "16.99" per 100 cfm, while 6 is kept behind it, so
        // switching back shows "6.00". Text that is no number is left as typed.
        const std::optional<double> typed = typedPower();
        m_powerImperial = imperial;
        if (typed)
            showPower(*typed);
    }
    power->setLabel(powerLabel(imperial));

    QString flow = p.flow_unit;
    if (m_selectedFlowUnit) {
        console::print(QStringLiteral("used the selected flow unit"));
        flow = *m_selectedFlowUnit;
    }
    QString pressure = p.pressure_unit;
    if (m_selectedPressureUnit) {
        console::print(QStringLiteral("used the selected pressure unit"));
        pressure = *m_selectedPressureUnit;
    }

    // Rebuilds a row's menu from scratch, since the entries depend on the unit now shown. An empty
    // list hides the button, which leaves the unit fixed.
    auto fillMenu = [this](QToolButton *button, const QStringList &entries, auto choose) {
        QMenu *menu = button->menu();
        menu->clear();
        for (const QString &entry : entries) {
            QAction *action = menu->addAction(entry);
            // The handler runs long after this function has returned, so it holds its own copies
            // of choose and entry.
            connect(action, &QAction::triggered, this, [choose, entry] { choose(entry); });
        }
        button->setVisible(!entries.isEmpty());
        button->setAccessibleName(entries.join(QLatin1Char(' ')));
    };
    // Turns a menu text back into the enum. Whatever is not listed becomes CFM, so a new entry in
    // the lists below needs its own case here; the pressure menu falls back to PSI in the same
    // way.
    auto chooseFlow = [this](const QString &entry) {
        chooseFlowUnit(entry == QLatin1String("l/min")  ? FlowUnit::L_PER_MIN
                       : entry == QLatin1String("m3/h") ? FlowUnit::M3_PER_H
                                                        : FlowUnit::CFM);
    };
    auto choosePressure = [this](const QString &entry) {
        choosePressureUnit(entry == QLatin1String("MPa")   ? PressureUnit::MPA
                           : entry == QLatin1String("bar") ? PressureUnit::BAR
                                                           : PressureUnit::PSI);
    };

    // On a metric page a project in cfm or psi gets no menu for that row, otherwise the two metric
    // units are offered. On an imperial page the unit is part of the label, the value label is
    // empty and the menu has one entry.
    if (m_metric) {
        m_flowLabel->setText(QStringLiteral("Flow Unit:"));
        m_flowValue->setText(flow);
        fillMenu(m_flowMenu, flow == QLatin1String("cfm") ? QStringList() : QStringList{"l/min", "m3/h"}, chooseFlow);
        m_pressureLabel->setText(QStringLiteral("Pressure Unit:"));
        m_pressureValue->setText(pressure);
        fillMenu(m_pressureMenu, pressure == QLatin1String("psi") ? QStringList() : QStringList{"MPa", "bar"},
                 choosePressure);
    } else {
        m_flowLabel->setText(QStringLiteral("Flow Unit: ") + flow);
        m_flowValue->clear();
        fillMenu(m_flowMenu, QStringList{"cfm"}, chooseFlow);
        m_pressureLabel->setText(QStringLiteral("PressureUnit: ") + pressure);
        m_pressureValue->clear();
        fillMenu(m_pressureMenu, QStringList{"psi"}, choosePressure);
    }
}

QString ProjectSettingsSection::flowUnitText() const
{
    // On an imperial page the value label is empty, so trim removes the joining space. Both
    // layouts read alike: "Flow Unit: l/min" and "Flow Unit: cfm".
    return (m_flowLabel->text() + QLatin1Char(' ') + m_flowValue->text()).trimmed();
}

QString ProjectSettingsSection::pressureUnitText() const
{
    return (m_pressureLabel->text() + QLatin1Char(' ') + m_pressureValue->text()).trimmed();
}

QStringList ProjectSettingsSection::flowMenuEntries() const
{
    return menuEntries(m_flowMenu);
}

QStringList ProjectSettingsSection::pressureMenuEntries() const
{
    return menuEntries(m_pressureMenu);
}

void ProjectSettingsSection::chooseFlowUnit(FlowUnit unit)
{
    console::print(QStringLiteral("selected: ") + units::name(unit));
    m_selectedFlowUnit = units::text(unit);
    // The volume unit has no menu here and follows the flow unit, so the two are always set
    // together. It also names the unit in the price label.
    m_selectedVolumeUnit = units::volumeUnitFor(unit);
    if (m_project && *m_selectedVolumeUnit != m_project->volume_unit) {
        // The field keeps the typed number; the converted price is only printed.
        const double price = m_project->cost_per_unit;
        const double factor = 35.3147248277;
        console::print(QStringLiteral("convert from ") + *m_selectedVolumeUnit + QStringLiteral("  ")
                       + m_project->volume_unit);
        console::print(numtext::shortest(*m_selectedVolumeUnit == QLatin1String("1000m3") ? price * factor
                                                                                          : price / factor));
    }
    updateUnitRows();
}

void ProjectSettingsSection::choosePressureUnit(PressureUnit unit)
{
    console::print(QStringLiteral("selected: ") + units::name(unit));
    m_selectedPressureUnit = units::text(unit);
    updateUnitRows();
}

void ProjectSettingsSection::forgetChoices()
{
    m_selectedFlowUnit.reset();
    m_selectedPressureUnit.reset();
    m_selectedVolumeUnit.reset();
    m_savedPrice.reset();
}

void ProjectSettingsSection::dropEdits()
{
    // Clearing both matters: without a baseline typedIn() returns false at once, and without
    // choices the refilled form shows the stored units.
    forgetChoices();
    m_filledFrom.reset(); // the next load fills the fields
}

QCoro::Task<> ProjectSettingsSection::save()
{
    if (!m_project || !m_form.validate())
        co_return;
    // Copied before the first suspension, so typing while the save runs does not change what is
    // written, and a repeated write uses the same values.
    const Values form = values();
    m_savedPrice = form.price;
    // From now on the rows show these units, chosen or not.
    m_selectedFlowUnit = form.flowUnit;
    m_selectedPressureUnit = form.pressureUnit;
    m_selectedVolumeUnit = form.volumeUnit;

    QPointer<ProjectSettingsSection> self(this);
    ProjectState &projects = stores::get<ProjectState>();
    // What the save converts, with the versions it had: on a team server a
    // project or a leak another computer changed since is not overwritten
    // unseen, and the save is refused whole.
    struct Base
    {
        Project project;
        std::vector<Leak> leaks;
        QString version;
        QHash<QString, QString> leakVersions;
    };
    // Lives in this coroutine's frame and is captured by reference in write and takeStored. That
    // holds because save() awaits the steps to their end before it returns.
    Base base{*m_project, m_leaks, m_filledVersion, m_leakVersions};
    changed_elsewhere::Save steps;
    steps.title = QStringLiteral("Save Project Info");
    steps.what = QStringLiteral("This project");
    steps.write = [self, &projects, &base, form]() -> QCoro::Task<> {
        const Project &previous = base.project;
        console::print(QStringLiteral("----------- update project ") + previous.toString()
                       + QStringLiteral(" -------------"));
        // This error and the one for the energy figures are thrown before the store is called, so
        // nothing has been written by then.
        if (!form.price)
            throw std::runtime_error(QStringLiteral("Cost/%1 is not a number: \"%2\"")
                                         .arg(form.volumeUnit, form.priceText)
                                         .toStdString());
        // Built from an empty Project, not from a copy of the previous one. A member that is not
        // assigned below gets its default, so a new project setting has to be added here too.
        Project updated;
        updated.id = previous.id;
        // A settings save writes the project's id as its creation stamp, as every earlier
        // version did; projects saved before carry that value, so the rule stays.
        updated.create_at = previous.id;
        updated.update_at = Utils::nowSecondsStamp();
        updated.name = form.name;
        updated.note = form.note;
        updated.currency_unit = form.currency;
        updated.distance_unit = previous.distance_unit;
        updated.flow_unit = form.flowUnit;
        updated.pressure_unit = form.pressureUnit;
        updated.volume_unit = form.volumeUnit;
        updated.cost_per_unit = *form.price;
        updated.operating_hour_per_year = form.hours;
        console::print(QStringLiteral("new project: ") + updated.toString());
        console::print(QStringLiteral("----------- leak -------------"));

        // Converted copies; the stores take them only when the project and
        // every leak were written in one transaction.
        std::vector<Leak> converted;
        QHash<QString, QString> expectedLeaks;
        // When the change does not affect the leaks, converted and expectedLeaks both stay empty
        // and the store is given no leaks to write.
        if (leakunits::needUpdateLeak(updated, previous)) {
            converted.reserve(base.leaks.size());
            // Copied by value on purpose: base.leaks keeps the unconverted rows, so running this
            // step again does not convert a leak twice.
            for (Leak leak : base.leaks) {
                console::print(QStringLiteral("Update leak setting with project"));
                console::print(QStringLiteral("Old Leak: ") + leak.toString());
                leakunits::convertLeak(leak, updated);
                leak.update_at = Utils::nowSecondsStamp();
                console::print(QStringLiteral("New Leak: ") + leak.toString());
                converted.push_back(std::move(leak));
            }
            expectedLeaks = base.leakVersions;
        }
        if (!form.energy)
            throw std::runtime_error("The specific power or the CO2 factor is not a number");
        // The energy row is written only when the figures changed.
        std::optional<ProjectEnergy> energy;
        // An exact comparison works for the power because typedPower() returns the stored value
        // for untouched text. A value parsed from the rounded text would look like a change.
        if (self && !(*form.energy == self->m_energy))
            energy = form.energy;
        const bool leaksWritten = !converted.empty();
        co_await projects.updateProjectAndLeaks(updated, converted, energy, base.version, expectedLeaks);
        // Tested again after the await, since the section may have been deleted while the write
        // was under way.
        if (self) {
            // What was written, until the next load: a save before it starts from there.
            self->m_project = updated;
            self->m_leaks = leaksWritten ? std::move(converted) : base.leaks;
            // Read anew, because the versions in base are those from before the write. The next
            // save would otherwise compare with outdated ones.
            self->m_leakVersions = versionsOf(self->m_leaks);
            self->m_energy = *form.energy;
            // The form now stands for what it saved.
            self->m_filledFrom = Filled{updated, *form.energy, self->texts()};
            self->m_filledVersion = projects.versionOf(updated.id);
        }
        console::print(QStringLiteral("Save project info"));
    };
    const QString projectId = base.project.id;
    steps.reload = [projectId]() -> QCoro::Task<> { co_await live_refresh::reloadProject(projectId); };
    // The edits go first and the store notifies afterwards, so the load that follows finds no
    // edits and fills the fields from the stored project.
    steps.dropEdits = [self, &projects] {
        if (self)
            self->dropEdits();
        projects.nofity();
    };
    // Replaces only the base, not the form: what was typed is still written, but on top of the
    // current rows and with their versions. Rows and versions are taken together, as a new version
    // with old leaks would let outdated values overwrite newer ones.
    steps.takeStored = [&projects, &base, projectId] {
        // Saved again from the rows as they are stored now.
        if (std::optional<Project> stored = projects.findProjectByID(projectId))
            base.project = *stored;
        base.leaks = stores::get<LeakState>().leaksOfProject(projectId);
        base.version = projects.versionOf(projectId);
        base.leakVersions = versionsOf(base.leaks);
    };
    const changed_elsewhere::Result result = co_await changed_elsewhere::save(std::move(steps));
    // Only a failure is reported here with its error text; the fields are not touched, so the user
    // can correct them and save again.
    if (result.outcome == changed_elsewhere::Outcome::Failed) {
        co_await platform::showError(QStringLiteral("update project exception: "),
                                     QStringLiteral("Update Project Error"), result.error,
                                     QStringLiteral("Error: ") + result.error);
        co_return;
    }
    if (result.outcome != changed_elsewhere::Outcome::Saved)
        co_return; // reloaded, or the question closed: what was typed stays
    co_await platform::showOk(QStringLiteral("Save Project Info"), QStringLiteral("Done !"));
}
