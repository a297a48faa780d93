#pragma once

#include "models/customer.h"
#include "pages/widgets/text_form_field.h"

#include <QCoro/QCoroTask>

#include <QMap>
#include <QWidget>

#include <optional>

class QPushButton;

// The "Customer Info" form of the detail page: the customer of the project
// (whose id is the project's), edited in place and written by its Save.
class CustomerSection : public QWidget
{
    Q_OBJECT

public:
    explicit CustomerSection(QWidget *parent = nullptr);

    // Shows the customer of a build. The fields take its texts on the first
    // load, and later while nobody typed in them (another computer's change
    // then shows); typed texts are kept. `version`: the stored row's.
    void load(const Customer &customer, const QString &version = {});
    // The shown customer with the texts of the form.
    Customer values() const;

    // The flow of the form's Save.
    QCoro::Task<> save();

    // A field by key: "customer.name", "customer.address1", "customer.address2",
    // "customer.zip", "customer.city", "customer.country", "customer.note".
    TextFormField *field(const QString &key) const { return m_fields.value(key); }
    QPushButton *saveButton() const { return m_save; }

Q_SIGNALS:
    // Save wrote the customer; it is the shown one until the next build.
    void saved(const Customer &customer);

private:
    void fill(const Customer &customer);
    static QStringList textsOf(const Customer &customer);
    std::optional<Customer> m_shown;
    std::optional<Customer> m_filledFrom; // the customer whose texts filled the fields
    QString m_filledVersion;
    Form m_form;
    QMap<QString, TextFormField *> m_fields;
    QPushButton *m_save = nullptr;
};
