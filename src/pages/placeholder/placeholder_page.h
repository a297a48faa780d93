#pragma once

#include <QWidget>

// A page in the frame that shows only its title; stands in for a page that is
// not built yet.
class PlaceholderPage : public QWidget
{
    Q_OBJECT

public:
    PlaceholderPage(const QString &title, const QString &selectedRoute, QWidget *parent = nullptr);
};
