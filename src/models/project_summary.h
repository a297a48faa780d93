#pragma once

#include "models/leak.h"
#include "models/project.h"

#include <vector>

// Totals of one project, computed for the detail page and the report; never stored.
struct ProjectSummary
{
    Project project;
    qint64 total_leak_num = 0;
    double total_leak_cost = 0.0;
    double total_leak_loss = 0.0;

    // Sums over the given leaks, added in list order starting from 0.0.
    template<typename LeakRange>
    static ProjectSummary of(const Project &project, const LeakRange &leaks)
    {
        ProjectSummary s;
        s.project = project;
        for (const Leak &leak : leaks) {
            ++s.total_leak_num;
            s.total_leak_cost += leak.calculate_costs;
            s.total_leak_loss += leak.calculate_loss;
        }
        return s;
    }
};
