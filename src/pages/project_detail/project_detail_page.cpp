#include "pages/project_detail/project_detail_page.h"

#include "my_scaffold/my_scaffold.h"
#include "pages/project_detail/leak_editor.h"
#include "pages/project_detail/leak_slot.h"
#include "pages/project_detail/leak_units.h"
#include "pages/project_detail/report_flow.h"
#include "pages/widgets/section_widgets.h"
#include "utils/detach.h"
#include "platform/platform.h"
#include "state/storage.h"
#include "state/stores.h"
#include "utils/console.h"
#include "utils/number_text.h"
#include "utils/utils.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTimer>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

QLabel *heading(const QString &text, int pointSize, QWidget *parent)
{
    return widgets::heading(text, pointSize, widgets::FontUnit::Points, parent);
}

using widgets::divider;

QString dateOf(const QString &stamp)
{
    try {
        return Utils::formatDateFromSecondFromEpoch(stamp).left(10);
    } catch (const std::exception &) {
        return QString();
    }
}

// A real typed into the price field; nothing for text that is no finite number.
std::optional<double> parsePrice(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

QString whatOf(const std::exception &e)
{
    return QString::fromUtf8(e.what());
}

const QList<platform::DialogButton> okButton = {QStringLiteral("Ok")};

// A unit row's menu button: its text is the arrow, so the style's own menu
// indicator is left out (the button would show two arrows).
class UnitMenuButton : public QToolButton
{
public:
    explicit UnitMenuButton(QWidget *parent) : QToolButton(parent)
    {
        setText(QStringLiteral("▾"));
        setPopupMode(QToolButton::InstantPopup);
        setMenu(new QMenu(this));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.features &= ~QStyleOptionToolButton::HasMenu;
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
    }
};

} // namespace

QString MyProjectDetailPage::projectStorageFolder(const QString &appPath, const QString &projectId)
{
    return storage::projectFolder(appPath, projectId) + QLatin1Char('/');
}

MyProjectDetailPage::MyProjectDetailPage(const Project &project, QWidget *parent)
    : QWidget(parent)
    , m_projectID(project.id)
    , m_appPath(storage::appFolder())
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    auto *scroll = new ViewportScrollArea(m_stack);
    m_scroll = scroll;
    scroll->onViewChanged = [this] { scheduleEditorsInView(); };
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget(scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(8);

    column->addWidget(heading(QStringLiteral("Leak Detail"), 16, content));
    column->addWidget(divider(content));
    auto *generate = new QPushButton(QStringLiteral("Generate PDF"), content);
    generate->setAccessibleName(generate->text());
    m_namedButtons.insert(QStringLiteral("Generate PDF"), generate);
    connect(generate, &QPushButton::clicked, this, [this] { flows::detach(generatePdf()); });
    column->addWidget(generate, 0, Qt::AlignLeft);
    column->addWidget(divider(content));
    column->addWidget(heading(QStringLiteral("Project Info"), 14, content));
    column->addWidget(makeSettingsSection());
    column->addWidget(divider(content));
    column->addWidget(heading(QStringLiteral("Project Summary"), 14, content));
    column->addWidget(makeSummarySection());
    column->addWidget(divider(content));
    column->addWidget(heading(QStringLiteral("Customer Info"), 14, content));
    column->addWidget(makeCustomerSection());
    column->addWidget(divider(content));
    column->addWidget(heading(QStringLiteral("Leak List"), 14, content));
    m_printAllBox = new QCheckBox(QStringLiteral("Select to print(all leaks)"), content);
    m_printAllBox->setAccessibleName(m_printAllBox->text());
    // toggled, not clicked: assistive technology toggles without a click.
    connect(m_printAllBox, &QCheckBox::toggled, this, &MyProjectDetailPage::setPrintAll);
    column->addWidget(m_printAllBox);
    column->addWidget(divider(content));
    m_editorLayout = new QVBoxLayout;
    m_editorLayout->setSpacing(0);
    column->addLayout(m_editorLayout);
    column->addStretch();
    scroll->setWidget(content);
    m_stack->addWidget(scroll);

    m_error = new QLabel(QStringLiteral("Error, can not find the project"), m_stack);
    m_error->setAlignment(Qt::AlignCenter);
    m_stack->addWidget(m_error);

    for (Store *store : std::initializer_list<Store *>{&stores::get<ProjectState>(), &stores::get<LeakState>(),
                                                        &stores::get<CustomerState>(),
                                                        &stores::get<ServiceCompanyState>(),
                                                        &stores::get<UnitSystemState>()})
        connect(store, &Store::changed, this, &MyProjectDetailPage::scheduleBuild);
    build();
}

void MyProjectDetailPage::scheduleBuild()
{
    if (m_buildQueued)
        return;
    m_buildQueued = true;
    QTimer::singleShot(0, this, [this] {
        if (m_buildQueued)
            build();
    });
}

void MyProjectDetailPage::build()
{
    m_buildQueued = false;
    console::print(QStringLiteral("...............build ProjectID:") + m_projectID);
    const auto project = stores::get<ProjectState>().findProjectByID(m_projectID);
    if (!project) {
        m_build.reset();
        m_stack->setCurrentWidget(m_error);
        return;
    }
    Build b;
    b.project = *project;
    b.metric = stores::get<UnitSystemState>().isMetricSystem();

    console::print(QStringLiteral("...............get project leaks"));
    for (const Leak &leak : stores::get<LeakState>().leakList()) {
        if (leak.project_id == m_projectID)
            b.leaks.push_back(leak);
    }
    console::print(QStringLiteral("...............calulate summary"));
    b.summary = ProjectSummary::of(b.project, b.leaks);

    b.company = stores::get<ServiceCompanyState>().ensureServiceCompany();
    CustomerState &customers = stores::get<CustomerState>();
    if (auto customer = customers.findCustomerByID(m_projectID)) {
        b.customer = *customer;
        console::print(QStringLiteral("Customer name: ") + customer->name);
    } else {
        b.customer = customers.ensureCustomer(m_projectID);
    }

    console::print(QStringLiteral("WorkingPath: ") + m_appPath);
    console::print(QStringLiteral("...............reset all leak print status"));
    for (const Leak &leak : b.leaks) {
        if (!m_printSelection.contains(leak.id))
            m_printSelection.insert(leak.id, m_printAll);
    }

    const bool first = !m_formsFilled;
    m_formsFilled = true;
    m_build = std::move(b);
    m_stack->setCurrentIndex(0);
    updateSettingsSection(*m_build, first);
    updateSummary(*m_build);
    updateCustomer(m_build->customer, first);
    {
        const QSignalBlocker quiet(m_printAllBox);
        m_printAllBox->setChecked(m_printAll);
    }
    updateEditors(*m_build);
}

// ---- project settings form ----------------------------------------------------

QWidget *MyProjectDetailPage::makeSettingsSection()
{
    auto *section = new QWidget(this);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);

    auto addField = [&](const QString &key, TextFormField *field) {
        m_fields.insert(key, field);
        m_projectForm.add(field);
        return field;
    };
    auto *name = addField(QStringLiteral("project.name"), new TextFormField(QStringLiteral("Project name *"), 28, section));
    name->setRequired(QStringLiteral("Name is Required"));
    auto *price = addField(QStringLiteral("project.price"), new TextFormField(QStringLiteral("Cost/"), 10, section));
    price->lineEdit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    auto *currency = addField(QStringLiteral("project.currency"), new TextFormField(QStringLiteral("Currency *"), 3, section));
    currency->setRequired(QStringLiteral("Currency is Required"));
    auto *hours = addField(QStringLiteral("project.hours"),
                           new TextFormField(QStringLiteral("Operating hours/year :*"), 4, section));
    hours->setDigitsOnly(true);
    hours->setRequired(QStringLiteral("Operating hours/year is Required"));
    hours->setCheck([](const QString &text) {
        return text.toLongLong() >= 8784 ? QStringLiteral("hours/year should less then 8784(24*366)") : QString();
    });
    auto *note = addField(QStringLiteral("project.note"),
                          new TextFormField(QStringLiteral("Note/Additional survey info"), 100, section));
    note->setMaxLines(5);

    auto *left = new QVBoxLayout;
    left->addWidget(name);
    left->addWidget(price);
    left->addWidget(currency);
    left->addWidget(hours);
    left->addStretch();

    auto unitRow = [&](QLabel *&label, QLabel *&value, QToolButton *&menuButton) {
        // The label, the shown unit and the menu button, a space apart.
        auto *row = new QHBoxLayout;
        row->setSpacing(8);
        label = new QLabel(section);
        value = new QLabel(section);
        menuButton = new UnitMenuButton(section);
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
    auto *save = new QPushButton(QStringLiteral("Save"), section);
    save->setAccessibleName(QStringLiteral("Save"));
    m_namedButtons.insert(QStringLiteral("project.save"), save);
    connect(save, &QPushButton::clicked, this, [this] { flows::detach(saveProjectSettings()); });
    grid->addWidget(save, 1, 0, 1, 2, Qt::AlignLeft);
    return section;
}

void MyProjectDetailPage::updateSettingsSection(const Build &b, bool firstBuild)
{
    const QString priceText = numtext::shortest(m_formPrice.value_or(b.project.cost_per_unit));
    console::print(QStringLiteral("cost_per_unit: ") + priceText);
    console::print(QStringLiteral("--------buildProjectInfo2-------"));
    console::print(QStringLiteral("volumeUnit: ") + b.project.volume_unit + QStringLiteral(", init: ") + priceText);
    console::print(QStringLiteral("init : ") + priceText);
    if (firstBuild) {
        m_fields[QStringLiteral("project.name")]->setText(b.project.name);
        m_fields[QStringLiteral("project.price")]->setText(priceText);
        m_fields[QStringLiteral("project.currency")]->setText(b.project.currency_unit);
        m_fields[QStringLiteral("project.hours")]->setText(QString::number(b.project.operating_hour_per_year));
        m_fields[QStringLiteral("project.note")]->setText(b.project.note);
    }
    updateUnitRows();
}

QString MyProjectDetailPage::priceLabel() const
{
    return m_fields[QStringLiteral("project.price")]->label();
}

void MyProjectDetailPage::updateUnitRows()
{
    if (!m_build)
        return;
    const Project &p = m_build->project;
    const bool metric = m_build->metric;
    const QString volume = m_selectedVolumeUnit.value_or(p.volume_unit);
    TextFormField *price = m_fields[QStringLiteral("project.price")];
    price->setLabel(QStringLiteral("Cost/") + volume + QStringLiteral(" :*"));
    price->setRequired(QStringLiteral("Cost/") + volume + QStringLiteral(" is Required"));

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

    auto fillMenu = [this](QToolButton *button, const QStringList &entries, auto choose) {
        QMenu *menu = button->menu();
        menu->clear();
        for (const QString &entry : entries) {
            QAction *action = menu->addAction(entry);
            connect(action, &QAction::triggered, this, [choose, entry] { choose(entry); });
        }
        button->setVisible(!entries.isEmpty());
        button->setAccessibleName(entries.join(QLatin1Char(' ')));
    };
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

    if (metric) {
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

QString MyProjectDetailPage::flowUnitText() const
{
    return (m_flowLabel->text() + QLatin1Char(' ') + m_flowValue->text()).trimmed();
}

QString MyProjectDetailPage::pressureUnitText() const
{
    return (m_pressureLabel->text() + QLatin1Char(' ') + m_pressureValue->text()).trimmed();
}

static QStringList menuEntries(QToolButton *button)
{
    QStringList entries;
    if (button->isVisibleTo(button->parentWidget())) {
        for (QAction *action : button->menu()->actions())
            entries << action->text();
    }
    return entries;
}

QStringList MyProjectDetailPage::flowMenuEntries() const
{
    return menuEntries(m_flowMenu);
}

QStringList MyProjectDetailPage::pressureMenuEntries() const
{
    return menuEntries(m_pressureMenu);
}

void MyProjectDetailPage::chooseFlowUnit(FlowUnit unit)
{
    console::print(QStringLiteral("selected: ") + units::name(unit));
    m_selectedFlowUnit = units::text(unit);
    m_selectedVolumeUnit = units::volumeUnitFor(unit);
    if (m_build && *m_selectedVolumeUnit != m_build->project.volume_unit) {
        // The field keeps the typed number; the converted price is only printed.
        const double price = m_build->project.cost_per_unit;
        const double factor = 35.3147248277;
        console::print(QStringLiteral("convert from ") + *m_selectedVolumeUnit + QStringLiteral("  ")
                       + m_build->project.volume_unit);
        console::print(numtext::shortest(*m_selectedVolumeUnit == QLatin1String("1000m3") ? price * factor
                                                                                          : price / factor));
    }
    updateUnitRows();
}

void MyProjectDetailPage::choosePressureUnit(PressureUnit unit)
{
    console::print(QStringLiteral("selected: ") + units::name(unit));
    m_selectedPressureUnit = units::text(unit);
    updateUnitRows();
}

QCoro::Task<> MyProjectDetailPage::saveProjectSettings()
{
    if (!m_build)
        co_return;
    if (!m_projectForm.validate())
        co_return;
    m_formName = m_fields[QStringLiteral("project.name")]->text();
    m_formNote = m_fields[QStringLiteral("project.note")]->text();
    m_formCurrency = m_fields[QStringLiteral("project.currency")]->text();
    const QString priceText = m_fields[QStringLiteral("project.price")]->text();
    m_formPrice = parsePrice(priceText);
    m_formHours = m_fields[QStringLiteral("project.hours")]->text().toLongLong();

    const Project previous = m_build->project;
    const std::vector<Leak> leaks = m_build->leaks;
    if (!m_selectedFlowUnit)
        m_selectedFlowUnit = previous.flow_unit;
    if (!m_selectedPressureUnit)
        m_selectedPressureUnit = previous.pressure_unit;
    if (!m_selectedVolumeUnit)
        m_selectedVolumeUnit = previous.volume_unit;

    QPointer<MyProjectDetailPage> self(this);
    std::optional<QString> error;
    try {
        console::print(QStringLiteral("----------- update project ") + previous.toString()
                       + QStringLiteral(" -------------"));
        if (!m_formPrice)
            throw std::runtime_error(QStringLiteral("Cost/%1 is not a number: \"%2\"")
                                         .arg(*m_selectedVolumeUnit, priceText)
                                         .toStdString());
        Project updated;
        updated.id = previous.id;
        updated.create_at = previous.id;
        updated.update_at = Utils::nowSecondsStamp();
        updated.name = m_formName;
        updated.note = m_formNote;
        updated.currency_unit = m_formCurrency;
        updated.distance_unit = previous.distance_unit;
        updated.flow_unit = *m_selectedFlowUnit;
        updated.pressure_unit = *m_selectedPressureUnit;
        updated.volume_unit = *m_selectedVolumeUnit;
        updated.cost_per_unit = *m_formPrice;
        updated.operating_hour_per_year = *m_formHours;
        console::print(QStringLiteral("new project: ") + updated.toString());
        console::print(QStringLiteral("----------- leak -------------"));

        // The page converts copies; the stores take them only when the project
        // and every leak were written in one transaction.
        std::vector<Leak> converted;
        if (leakunits::needUpdateLeak(updated, previous)) {
            converted.reserve(leaks.size());
            for (Leak leak : leaks) {
                console::print(QStringLiteral("Update leak setting with project"));
                console::print(QStringLiteral("Old Leak: ") + leak.toString());
                leakunits::convertLeak(leak, updated);
                leak.update_at = Utils::nowSecondsStamp();
                console::print(QStringLiteral("New Leak: ") + leak.toString());
                converted.push_back(std::move(leak));
            }
        }
        co_await stores::get<ProjectState>().updateProjectAndLeaks(updated, std::move(converted));
        console::print(QStringLiteral("Save project info"));
    } catch (const std::exception &e) {
        error = whatOf(e);
    }
    if (error) {
        console::print(QStringLiteral("update project exception: ") + *error);
        co_await platform::showMessage(QStringLiteral("Update Project Error"), QStringLiteral("Error: ") + *error,
                                       okButton);
        co_return;
    }
    co_await platform::showMessage(QStringLiteral("Save Project Info"), QStringLiteral("Done !"), okButton);
}

// ---- summary -------------------------------------------------------------------

QWidget *MyProjectDetailPage::makeSummarySection()
{
    auto *section = new QWidget(this);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    const QStringList labels = {QStringLiteral("Total Number of Leaks:"), QStringLiteral("Total estimate losses:"),
                                QStringLiteral("Total estimate costs:"), QStringLiteral("Project start time:"),
                                QStringLiteral("Project end time:")};
    for (int row = 0; row < labels.size(); ++row) {
        grid->addWidget(new QLabel(labels[row], section), row, 0);
        auto *value = new QLabel(section);
        grid->addWidget(value, row, 1);
        m_summary.insert(labels[row], value);
    }
    grid->setColumnStretch(2, 1);
    return section;
}

void MyProjectDetailPage::updateSummary(const Build &b)
{
    const ProjectSummary &s = b.summary;
    m_summary[QStringLiteral("Total Number of Leaks:")]->setText(QString::number(s.total_leak_num));
    m_summary[QStringLiteral("Total estimate losses:")]->setText(numtext::fixed(s.total_leak_loss, 2) + QLatin1Char(' ')
                                                                 + b.project.flow_unit);
    m_summary[QStringLiteral("Total estimate costs:")]->setText(numtext::fixed(s.total_leak_cost, 0) + QLatin1Char(' ')
                                                                + b.project.currency_unit);
    m_summary[QStringLiteral("Project start time:")]->setText(dateOf(b.project.create_at));
    m_summary[QStringLiteral("Project end time:")]->setText(dateOf(b.project.update_at));
}

QString MyProjectDetailPage::summaryValue(const QString &label) const
{
    const QLabel *value = m_summary.value(label);
    return value ? value->text() : QString();
}

// ---- customer form ---------------------------------------------------------------

QWidget *MyProjectDetailPage::makeCustomerSection()
{
    auto *section = new QWidget(this);
    auto *grid = new QGridLayout(section);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    auto add = [&](const QString &key, const QString &label, int max, int lines) {
        auto *field = new TextFormField(label, max, section);
        if (lines > 1)
            field->setMaxLines(lines);
        m_fields.insert(key, field);
        m_customerForm.add(field);
        return field;
    };
    auto *left = new QVBoxLayout;
    auto *name = add(QStringLiteral("customer.name"), QStringLiteral("Customer name *"), 30, 1);
    name->setRequired(QStringLiteral("Name is Required"));
    auto *address1 = add(QStringLiteral("customer.address1"), QStringLiteral("Address1 *"), 50, 2);
    address1->setRequired(QStringLiteral("Address1 is Required"));
    left->addWidget(name);
    left->addWidget(address1);
    left->addWidget(add(QStringLiteral("customer.address2"), QStringLiteral("Address2"), 50, 2));
    left->addWidget(add(QStringLiteral("customer.zip"), QStringLiteral("Zip"), 12, 1));
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addWidget(add(QStringLiteral("customer.city"), QStringLiteral("City"), 50, 1));
    right->addWidget(add(QStringLiteral("customer.country"), QStringLiteral("Country"), 40, 1));
    right->addWidget(add(QStringLiteral("customer.note"), QStringLiteral("Note/Additional customer info"), 500, 4));
    right->addStretch();
    grid->addLayout(left, 0, 0);
    grid->addLayout(right, 0, 1);
    auto *save = new QPushButton(QStringLiteral("Save"), section);
    save->setAccessibleName(QStringLiteral("Save"));
    m_namedButtons.insert(QStringLiteral("customer.save"), save);
    connect(save, &QPushButton::clicked, this, [this] { flows::detach(saveCustomer()); });
    grid->addWidget(save, 1, 0, 1, 2, Qt::AlignLeft);
    return section;
}

void MyProjectDetailPage::updateCustomer(const Customer &customer, bool firstBuild)
{
    if (!firstBuild)
        return;
    m_fields[QStringLiteral("customer.name")]->setText(customer.name);
    m_fields[QStringLiteral("customer.address1")]->setText(customer.address1);
    m_fields[QStringLiteral("customer.address2")]->setText(customer.address2);
    m_fields[QStringLiteral("customer.zip")]->setText(customer.zip);
    m_fields[QStringLiteral("customer.city")]->setText(customer.city);
    m_fields[QStringLiteral("customer.country")]->setText(customer.country);
    m_fields[QStringLiteral("customer.note")]->setText(customer.note);
}

QCoro::Task<> MyProjectDetailPage::saveCustomer()
{
    if (!m_build || !m_customerForm.validate())
        co_return;
    auto text = [this](const char *key) { return m_fields[QLatin1String("customer.") + QLatin1String(key)]->text(); };
    Customer updated = m_build->customer;
    updated.name = text("name");
    updated.address1 = text("address1");
    updated.address2 = text("address2");
    updated.zip = text("zip");
    updated.city = text("city");
    updated.country = text("country");
    updated.note = text("note");
    for (const QString &line : {updated.name, updated.address1, updated.address2, updated.zip, updated.city,
                                updated.country, updated.name, updated.note})
        console::print(line);
    updated.update_at = Utils::nowSecondsStamp();

    QPointer<MyProjectDetailPage> self(this);
    std::optional<QString> error;
    try {
        co_await stores::get<CustomerState>().updateCustomer(updated);
        if (self && self->m_build)
            self->m_build->customer = updated;
    } catch (const std::exception &e) {
        error = whatOf(e);
    }
    if (error) {
        console::print(QStringLiteral("excception ") + *error);
        co_await platform::showMessage(QStringLiteral("Save Customer Info error"), *error, okButton);
        co_return;
    }
    co_await platform::showMessage(QStringLiteral("Save Customer Info"), QStringLiteral("Done !"), okButton);
    console::print(QStringLiteral("Update customer"));
}

// ---- leak list ----------------------------------------------------------------------

void MyProjectDetailPage::updateEditors(const Build &b)
{
    const QString folder = projectStorageFolder(m_appPath, m_projectID);
    m_leakIndex.clear();
    for (size_t i = 0; i < b.leaks.size(); ++i)
        m_leakIndex.insert(b.leaks[i].id, int(i));
    for (auto it = m_slots.begin(); it != m_slots.end();) {
        if (!m_leakIndex.contains(it.key())) {
            m_editorLayout->removeWidget(it.value());
            it.value()->deleteLater();
            m_editors.remove(it.key());
            it = m_slots.erase(it);
        } else {
            ++it;
        }
    }
    for (size_t i = 0; i < b.leaks.size(); ++i) {
        const Leak &leak = b.leaks[i];
        LeakSlot *slot = m_slots.value(leak.id);
        if (!slot) {
            slot = new LeakSlot(leak.id, m_editorHeight, this);
            slot->onShownEmpty = [this] { scheduleEditorsInView(); };
            m_slots.insert(leak.id, slot);
        }
        QLayoutItem *item = m_editorLayout->itemAt(int(i));
        if (!item || item->widget() != slot) {
            m_editorLayout->removeWidget(slot);
            m_editorLayout->insertWidget(int(i), slot);
        }
        // Only the editors that exist are shown the leak; the others read it
        // when they come into view. An editor whose leak, units and print state
        // did not change is left alone.
        if (LeakEditor *editor = slot->editor())
            editor->display(leak, b.project, folder, m_printSelection.value(leak.id, m_printAll));
    }
    scheduleEditorsInView();
}

LeakEditor *MyProjectDetailPage::ensureEditor(const QString &leakId)
{
    LeakSlot *slot = m_slots.value(leakId);
    if (!slot || !m_build)
        return nullptr;
    if (LeakEditor *editor = slot->editor())
        return editor;
    const auto index = m_leakIndex.find(leakId);
    if (index == m_leakIndex.end())
        return nullptr;
    auto *editor = new LeakEditor(leakId, slot);
    connect(editor, &LeakEditor::printToggled, this, &MyProjectDetailPage::setLeakPrinted);
    connect(editor, &LeakEditor::saveRequested, this, [this](const QString &id) { flows::detach(saveLeak(id)); });
    connect(editor, &LeakEditor::deleteRequested, this,
            [this](const QString &id) { flows::detach(deleteLeak(id)); });
    connect(editor, &LeakEditor::generateRequested, this, [this] { flows::detach(generatePdf()); });
    editor->display(m_build->leaks[size_t(*index)], m_build->project, projectStorageFolder(m_appPath, m_projectID),
                    m_printSelection.value(leakId, m_printAll));
    slot->setEditor(editor);
    m_editors.insert(leakId, editor);
    const int height = editor->sizeHint().height();
    if (height > 0 && height != m_editorHeight) {
        // Empty slots take the height of a real editor, so the scroll bar tells
        // the truth and the slots in view are the ones that get editors.
        m_editorHeight = height;
        for (LeakSlot *other : std::as_const(m_slots))
            other->setPlaceholderHeight(height);
    }
    return editor;
}

void MyProjectDetailPage::scheduleEditorsInView()
{
    if (m_editorsQueued)
        return;
    m_editorsQueued = true;
    QMetaObject::invokeMethod(this, &MyProjectDetailPage::makeEditorsInView, Qt::QueuedConnection);
}

void MyProjectDetailPage::makeEditorsInView()
{
    m_editorsQueued = false;
    if (!m_scroll->isVisible() || m_slots.isEmpty())
        return;
    // What is in view and one screen further each way, so scrolling finds
    // editors ready.
    const QRect view = m_scroll->visibleContentRect();
    const QRect wanted = view.adjusted(0, -view.height(), 0, view.height());
    bool made = false;
    for (int i = 0; i < m_editorLayout->count(); ++i) {
        auto *slot = qobject_cast<LeakSlot *>(m_editorLayout->itemAt(i)->widget());
        if (!slot || slot->editor())
            continue;
        const QRect place(slot->mapTo(m_scroll->widget(), QPoint(0, 0)), slot->size());
        if (place.intersects(wanted)) {
            ensureEditor(slot->leakId());
            made = true;
        } else if (place.top() > wanted.bottom()) {
            break;
        }
    }
    if (made) {
        // The new editors may have moved what follows them: look again once
        // the layout has settled.
        scheduleEditorsInView();
    }
}

LeakEditor *MyProjectDetailPage::editor(const QString &leakId)
{
    return ensureEditor(leakId);
}

QList<LeakEditor *> MyProjectDetailPage::editors()
{
    QList<LeakEditor *> ordered;
    for (int i = 0; i < m_editorLayout->count(); ++i) {
        if (auto *slot = qobject_cast<LeakSlot *>(m_editorLayout->itemAt(i)->widget()))
            ordered << ensureEditor(slot->leakId());
    }
    return ordered;
}

void MyProjectDetailPage::setPrintAll(bool printAll)
{
    m_printAll = printAll;
    if (m_build) {
        for (const Leak &leak : m_build->leaks)
            m_printSelection[leak.id] = printAll;
    }
    const QSignalBlocker quiet(m_printAllBox);
    m_printAllBox->setChecked(printAll);
    for (LeakEditor *editor : std::as_const(m_editors)) {
        const QSignalBlocker quietEditor(editor->printBox());
        editor->printBox()->setChecked(m_printSelection.value(editor->leakId(), printAll));
    }
}

void MyProjectDetailPage::setLeakPrinted(const QString &leakId, bool printed)
{
    console::print(QStringLiteral("check value: ") + (printed ? QStringLiteral("true") : QStringLiteral("false")));
    m_printSelection[leakId] = printed;
    if (LeakEditor *editor = m_editors.value(leakId)) {
        const QSignalBlocker quiet(editor->printBox());
        editor->printBox()->setChecked(printed);
    }
}

std::vector<Leak> MyProjectDetailPage::selectedLeaks(const std::vector<Leak> &leaks) const
{
    std::vector<Leak> selected;
    for (const Leak &leak : leaks) {
        if (m_printSelection.value(leak.id, false))
            selected.push_back(leak);
    }
    return selected;
}

QCoro::Task<> MyProjectDetailPage::saveLeak(QString leakId)
{
    LeakEditor *editor = m_editors.value(leakId);
    if (!editor)
        co_return;
    m_editedLocations[leakId] = editor->locationField()->text();
    m_editedGroups[leakId] = editor->groupField()->text();
    m_editedNotes[leakId] = editor->noteField()->text();
    console::print(m_editedLocations[leakId]);
    console::print(m_editedGroups[leakId]);
    console::print(m_editedNotes[leakId]);

    std::optional<QString> error;
    try {
        auto leak = stores::get<LeakState>().findLeakByID(leakId);
        if (!leak)
            throw std::runtime_error(QStringLiteral("Leak \"%1\" no longer exists").arg(leakId).toStdString());
        leak->location = m_editedLocations[leakId];
        leak->grp = m_editedGroups[leakId];
        leak->note = m_editedNotes[leakId];
        leak->update_at = Utils::nowSecondsStamp();
        co_await stores::get<LeakState>().updateLeak(*leak);
        console::print(QStringLiteral("Save leak completed"));
    } catch (const std::exception &e) {
        error = whatOf(e);
    }
    if (error) {
        console::print(QStringLiteral("Save leak exception: ") + *error);
        co_await platform::showMessage(QStringLiteral("Save leak error"), *error, okButton);
        co_return;
    }
    co_await platform::showMessage(QStringLiteral("Save Leak"), QStringLiteral("Done !"), okButton);
}

QCoro::Task<> MyProjectDetailPage::deleteLeak(QString leakId)
{
    auto leak = stores::get<LeakState>().findLeakByID(leakId);
    if (!leak)
        co_return;
    console::print(QStringLiteral("Delete leak"));
    console::print(QStringLiteral("ask customer to confirm deleting leak"));
    QList<platform::DialogButton> buttons;
    buttons << platform::DialogButton(QStringLiteral("yes"), QStringLiteral("confirm"))
            << platform::DialogButton(QStringLiteral("cancel"), QStringLiteral("cancel"));
    const auto answer = co_await platform::showMessage(QStringLiteral("Delete leak: ") + leak->tag,
                                                       QStringLiteral("Are you sure to delete ?"), buttons);
    console::print(answer.value_or(QStringLiteral("null")));
    if (answer != QLatin1String("confirm"))
        co_return;

    std::optional<QString> error;
    try {
        console::print(QStringLiteral("perform the real delete here"));
        co_await stores::get<LeakState>().deleteLeak(*leak);
        console::print(QStringLiteral("Delete leak completed"));
    } catch (const std::exception &e) {
        error = whatOf(e);
    }
    if (error) {
        console::print(QStringLiteral("Delete leak exception: ") + *error);
        co_await platform::showMessage(QStringLiteral("Delete leak error"), *error, okButton);
        co_return;
    }
    co_await platform::showMessage(QStringLiteral("Delete leak"), QStringLiteral("Done !"), okButton);
}

QCoro::Task<> MyProjectDetailPage::generatePdf()
{
    if (!m_build)
        co_return;
    platform::showProgress(QStringLiteral("Generate PDF report ..."));
    try {
        // The inputs are a named local: g++ 12 mishandles temporaries with
        // destructors inside a co_await expression.
        Build inputs = *m_build;
        QCoro::Task<> report = report_flow::run(*this, std::move(inputs));
        co_await std::move(report);
    } catch (const std::exception &e) {
        console::print(QStringLiteral("Exception: ") + whatOf(e));
    }
    platform::closeTopMostDialog();
}

// ---- accessors ------------------------------------------------------------------------

TextFormField *MyProjectDetailPage::field(const QString &label) const
{
    return m_fields.value(label);
}

QPushButton *MyProjectDetailPage::button(const QString &name) const
{
    return m_namedButtons.value(name);
}

QString MyProjectDetailPage::errorText() const
{
    return m_stack->currentWidget() == m_error ? m_error->text() : QString();
}

ProjectDetailPage::ProjectDetailPage(const Project &project, QWidget *parent) : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_detail = new MyProjectDetailPage(project);
    layout->addWidget(new MyScaffold(m_detail, QStringLiteral("/Leak"), this));
}
