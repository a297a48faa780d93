#pragma once

#include "models/unit_system.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

// Reads the "unit_system" table; nothing in the program writes it.
class UnitSystemManager
{
public:
    static QCoro::Task<std::optional<std::vector<UnitSystem>>> getAllUnitSystem();
};
