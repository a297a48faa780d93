/*
 * Builds a two-column grid of labels and values once, then refills the value column on each load.
 * The label text is also the key under which a value is stored, so the constructor, load() and
 * value() must spell it identically.
 */
#include "pages/project_detail/summary_section.h"

#include "utils/number_text.h"
#include "utils/utils.h"

#include <QGridLayout>
#include <QLabel>

namespace {

QString dateOf(const QString &stamp)
{
    // A stamp that cannot be formatted leaves its own row blank instead of ending load() with an
    // exception. The first 10 characters are the date without the time.
    try {
        return Utils::formatDateFromSecondFromEpoch(stamp).left(10);
    } catch (const std::exception &) {
        return QString();
    }
}

} // namespace

SummarySection::SummarySection(QWidget *parent) : QWidget(parent)
{
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(24);
    const QStringList labels = {QStringLiteral("Total Number of Leaks:"), QStringLiteral("Total estimate losses:"),
                                QStringLiteral("Total estimate costs:"), QStringLiteral("Open / repaired / verified:"),
                                QStringLiteral("Costs still open:"), QStringLiteral("Project start time:"),
                                QStringLiteral("Project end time:")};
    for (int row = 0; row < labels.size(); ++row) {
        grid->addWidget(new QLabel(labels[row], this), row, 0);
        auto *value = new QLabel(this);
        grid->addWidget(value, row, 1);
        // The map only refers to the labels; this widget is their parent and deletes them.
        m_values.insert(labels[row], value);
    }
    // The empty third column takes all spare width, which keeps the values close to their labels.
    grid->setColumnStretch(2, 1);
}

void SummarySection::load(const Project &project, const ProjectSummary &s, const RepairProgress &repairs)
{
    // With 3 open, 2 repaired and 1 verified this reads "3 / 2 / 1". The lookup with [] would
    // insert a null pointer for a key the constructor did not add, and setText would then crash.
    m_values[QStringLiteral("Open / repaired / verified:")]->setText(
        QStringLiteral("%1 / %2 / %3").arg(repairs.open).arg(repairs.repaired).arg(repairs.verified));
    m_values[QStringLiteral("Costs still open:")]->setText(numtext::fixed(repairs.openCost, 0) + QLatin1Char(' ')
                                                           + project.currency_unit + QStringLiteral("/year"));
    m_values[QStringLiteral("Total Number of Leaks:")]->setText(QString::number(s.total_leak_num));
    m_values[QStringLiteral("Total estimate losses:")]->setText(numtext::fixed(s.total_leak_loss, 2) + QLatin1Char(' ')
                                                                + project.flow_unit);
    m_values[QStringLiteral("Total estimate costs:")]->setText(numtext::fixed(s.total_leak_cost, 0) + QLatin1Char(' ')
                                                               + project.currency_unit);
    m_values[QStringLiteral("Project start time:")]->setText(dateOf(project.create_at));
    m_values[QStringLiteral("Project end time:")]->setText(dateOf(project.update_at));
}

QString SummarySection::value(const QString &label) const
{
    // Unlike [], value() adds nothing for an unknown label; the caller gets an empty string, as it
    // does before the first load.
    const QLabel *value = m_values.value(label);
    return value ? value->text() : QString();
}
