#pragma once

#include "utils/utils.h"

#include <QString>

#include <memory>
#include <utility>

// Small helpers shared by the files that build the leak report's blocks.
namespace report {

template <class T, class... A>
std::shared_ptr<T> make(A &&...args)
{
    return std::make_shared<T>(std::forward<A>(args)...);
}

// Year-month-day of a stored time; throws when the stamp is no whole number of seconds.
inline QString dateOf(const QString &stamp)
{
    return Utils::formatDateFromSecondFromEpoch(stamp).left(10);
}

} // namespace report
