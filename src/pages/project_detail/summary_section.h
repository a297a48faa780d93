#pragma once

#include "models/leak_repair.h"
#include "models/project.h"
#include "models/project_summary.h"

#include <QHash>
#include <QWidget>

class QLabel;

// The "Project Summary" block of the detail page: the totals over every leak of
// the project, where their repairs stand, and its dates, in the project's
// stored units.
class SummarySection : public QWidget
{
    Q_OBJECT

public:
    explicit SummarySection(QWidget *parent = nullptr);

    void load(const Project &project, const ProjectSummary &summary, const RepairProgress &repairs);
    // The value beside a label ("Total Number of Leaks:", ...).
    QString value(const QString &label) const;

private:
    QHash<QString, QLabel *> m_values;
};
